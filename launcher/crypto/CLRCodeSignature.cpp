/*
 * Makes Ed25519 key pairs, signs byte ranges and checks signatures through OpenSSL's EVP
 * interface. Private keys travel as PEM text, public keys as base64 of the raw key, and the
 * helpers in the unnamed namespace convert both to and from OpenSSL objects. Signing parses the
 * PEM text on each call, and verifying rebuilds the public key from its text, so no state is kept
 * between calls. Failures come back as an absent result or false, with a reason written in most
 * cases when the caller passed a string for it.
 */
#include "launcher/crypto/CLRCodeSignature.h"

#include <memory>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

// These deleters let unique_ptr own the OpenSSL objects, so each early return below frees what was
// made so far.
struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

constexpr std::size_t kRawKeySize = 32;

// The reason is optional: with a null pointer the text is dropped. Success paths never call this,
// so a caller's string keeps its old content then.
void SetWhy(std::string* whyNot, std::string text)
{
    if (whyNot != nullptr) {
        *whyNot = std::move(text);
    }
}

std::string Base64(std::span<const std::uint8_t> bytes)
{
    // Four characters for each started group of three bytes: 32 bytes give 4 * (34 / 3) = 44.
    // EVP_EncodeBlock also writes a terminating zero, which lands on the string's own terminator.
    std::string text(4 * ((bytes.size() + 2) / 3), '\0');
    const int written =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(), static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(written));
    return text;
}

std::optional<std::vector<std::uint8_t>> FromBase64(const std::string& text)
{
    // Blanks and line breaks are dropped first, so a key text that was wrapped or ends in a
    // newline still decodes.
    std::string compact;
    for (char each : text) {
        if (each != ' ' && each != '\n' && each != '\r' && each != '\t') {
            compact.push_back(each);
        }
    }
    // Base64 comes in groups of four, so any other length is refused before decoding. The upper
    // bound is far above the 44 characters of a key and keeps the buffer small.
    if (compact.empty() || compact.size() % 4 != 0 || compact.size() > 1024) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(compact.size() / 4 * 3);
    const int written = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(compact.data()),
                                        static_cast<int>(compact.size()));
    if (written < 0) {
        return std::nullopt;
    }
    // EVP_DecodeBlock counts the padding as zero bytes; more than two is no base64 (and would
    // count below zero).
    std::size_t padding = 0;
    for (std::size_t index = compact.size(); index > 0 && compact[index - 1] == '='; --index) {
        ++padding;
    }
    if (padding > 2) {
        return std::nullopt;
    }
    // For a 44-character key ending in one "=", the decoder reports 33 bytes, and taking off the
    // padding leaves 32.
    bytes.resize(static_cast<std::size_t>(written) - padding);
    return bytes;
}

Pkey ReadPrivateKey(const std::string& pem)
{
    // The BIO reads the caller's text in place without copying it, so pem must outlive it; both
    // last until the return.
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) {
        return nullptr;
    }
    Pkey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    // PEM can hold other key types, such as RSA; those are refused here, so callers see one null
    // result for unreadable text and for the wrong kind.
    if (key && EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) {
        return nullptr;
    }
    return key;
}

std::optional<std::string> RawPublicText(EVP_PKEY* key)
{
    std::uint8_t raw[kRawKeySize];
    // Goes in as the buffer's capacity and comes back as the length written.
    std::size_t size = sizeof raw;
    if (EVP_PKEY_get_raw_public_key(key, raw, &size) != 1 || size != kRawKeySize) {
        return std::nullopt;
    }
    return Base64(raw);
}

}  // namespace

std::optional<CLRCodeSignature::KeyPair> CLRCodeSignature::GenerateKeyPair(std::string* whyNot)
{
    EVP_PKEY* made = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    Pkey key(made);
    if (!key) {
        SetWhy(whyNot, "the key pair could not be generated");
        return std::nullopt;
    }
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    // The null cipher means the PEM text is written unencrypted, so whoever stores it must protect
    // it.
    if (!bio || PEM_write_bio_PKCS8PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        SetWhy(whyNot, "the private key could not be written");
        return std::nullopt;
    }
    char* data = nullptr;
    // data points into the BIO's own memory, so it is copied into the result before the BIO is
    // freed at return.
    const long length = BIO_get_mem_data(bio.get(), &data);
    std::optional<std::string> publicText = RawPublicText(key.get());
    if (length <= 0 || !publicText) {
        SetWhy(whyNot, "the key pair could not be written");
        return std::nullopt;
    }
    return KeyPair{std::string(data, static_cast<std::size_t>(length)), *publicText};
}

std::optional<std::string> CLRCodeSignature::PublicKeyOf(const std::string& privateKeyPem, std::string* whyNot)
{
    Pkey key = ReadPrivateKey(privateKeyPem);
    if (!key) {
        SetWhy(whyNot, "the text is no Ed25519 private key in PEM form");
        return std::nullopt;
    }
    return RawPublicText(key.get());
}

std::optional<std::vector<std::uint8_t>> CLRCodeSignature::Sign(std::span<const std::uint8_t> bytes,
                                                                const std::string& privateKeyPem, std::string* whyNot)
{
    Pkey key = ReadPrivateKey(privateKeyPem);
    if (!key) {
        SetWhy(whyNot, "the text is no Ed25519 private key in PEM form");
        return std::nullopt;
    }
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> context(EVP_MD_CTX_new());
    std::vector<std::uint8_t> signature(kSignatureSize);
    std::size_t size = signature.size();
    // The digest argument stays null because Ed25519 does its own hashing. It also takes the whole
    // message in one call, so there is no update step for feeding it in pieces.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), signature.data(), &size, bytes.data(), bytes.size()) != 1 ||
        size != kSignatureSize) {
        SetWhy(whyNot, "signing failed");
        return std::nullopt;
    }
    return signature;
}

bool CLRCodeSignature::Verify(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> signature,
                              const std::string& publicKeyText, std::string* whyNot)
{
    // The key text is checked before the signature, so a missing or malformed key is the reason
    // reported even when the signature is wrong too.
    std::optional<std::vector<std::uint8_t>> raw = FromBase64(publicKeyText);
    if (!raw || raw->size() != kRawKeySize) {
        SetWhy(whyNot, publicKeyText.empty() ? "no code-signing public key is configured"
                                             : "the code-signing public key is not the base64 text of 32 bytes");
        return false;
    }
    if (signature.size() != kSignatureSize) {
        SetWhy(whyNot, "the signature is " + std::to_string(signature.size()) + " bytes, not " +
                           std::to_string(kSignatureSize));
        return false;
    }
    Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw->data(), raw->size()));
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> context(EVP_MD_CTX_new());
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        SetWhy(whyNot, "the code-signing public key is not usable");
        return false;
    }
    // Only 1 means a match; 0 is a mismatch and negative values are other errors, so comparing
    // with 1 refuses both.
    if (EVP_DigestVerify(context.get(), signature.data(), signature.size(), bytes.data(), bytes.size()) != 1) {
        SetWhy(whyNot, "the signature does not match the file");
        return false;
    }
    return true;
}
