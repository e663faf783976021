#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Detached Ed25519 signatures over a hot-update file's bytes as stored (encrypted), so nothing
// from outside is decrypted or loaded before its origin is known. The public key is the base64
// text of its 32 raw bytes (a build setting); the private key is a PKCS#8 PEM text that only the
// content tool holds.
//
//   CLRCodeSignature::KeyPair keys = *CLRCodeSignature::GenerateKeyPair();
//   std::vector<std::uint8_t> sig = *CLRCodeSignature::Sign(fileBytes, keys.privateKeyPem);
//   bool ok = CLRCodeSignature::Verify(fileBytes, sig, keys.publicKeyText);
class CLRCodeSignature {
public:
    static constexpr std::size_t kSignatureSize = 64;
    // A game module's detached signature file: its lower-case name followed by this.
    static constexpr std::string_view kSignatureSuffix = ".sig";

    struct KeyPair {
        std::string privateKeyPem;
        std::string publicKeyText;
    };

    CLRCodeSignature() = delete;

    static std::optional<KeyPair> GenerateKeyPair(std::string* whyNot = nullptr);
    // The public key text of a private key, absent when the text is no Ed25519 private key.
    static std::optional<std::string> PublicKeyOf(const std::string& privateKeyPem, std::string* whyNot = nullptr);
    static std::optional<std::vector<std::uint8_t>> Sign(std::span<const std::uint8_t> bytes,
                                                         const std::string& privateKeyPem,
                                                         std::string* whyNot = nullptr);
    // False, with the reason, for an empty or malformed key, a signature of the wrong size, or one
    // that does not match.
    static bool Verify(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> signature,
                       const std::string& publicKeyText, std::string* whyNot = nullptr);
};
