#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// AES-256-CBC with PKCS#7 padding for the hot-update files: the content tool encrypts with it,
// the loader decrypts with it. Every failure (absent data, a length that is not a whole number of
// blocks, a padding check that fails, as with a wrong key) gives an absent result and logs nothing,
// so a caller can never mistake garbage for plaintext.
//
//   auto cipher = AESHelper::Encrypt(bytes, key, iv);          // key and IV from the build settings
//   auto plain = AESHelper::Decrypt(std::move(*cipher), key, iv);  // decrypts in place, no copy
//
// The key text is padded on the right with blanks to 32 characters (code points) and its first
// 32 UTF-8 bytes are the key; the IV text likewise with 16. The texts are used as characters,
// never decoded (a Base64-looking key is not Base64-decoded).
class AESHelper {
public:
    // Default key and IV texts. They are only defaults: the real values are settings (the
    // package's build settings), so a build that ships its own keys never relies on these.
    static constexpr std::string_view PublicKey = "Qm9vdHN0cmFwS2V5LWZvci1kbGwtZGVjcnlwdGlvbiE=";
    static constexpr std::string_view Iv = "Zq7Lm2Rt9Wx4Kp8V";
    static constexpr std::string_view DefaultKey() { return PublicKey; }
    static constexpr std::string_view DefaultIv() { return Iv; }

    // Ciphertext of all of data: 16 * (n / 16 + 1) bytes for n bytes of data.
    static std::optional<std::vector<std::uint8_t>> Encrypt(std::span<const std::uint8_t> data, std::string_view key,
                                                            std::string_view vector);
    // An absent data (null) gives an absent result.
    static std::optional<std::vector<std::uint8_t>> Encrypt(const std::vector<std::uint8_t>* data, std::string_view key,
                                                            std::string_view vector);

    // Plaintext of data, or absent when data is not a whole number of blocks or its padding is wrong.
    static std::optional<std::vector<std::uint8_t>> Decrypt(std::span<const std::uint8_t> data, std::string_view key,
                                                            std::string_view vector);
    static std::optional<std::vector<std::uint8_t>> Decrypt(const std::vector<std::uint8_t>* data, std::string_view key,
                                                            std::string_view vector);
    // Decrypts in the buffer it is given and returns it shrunk to the plaintext, so a large file
    // read into memory is not copied a second time.
    static std::optional<std::vector<std::uint8_t>> Decrypt(std::vector<std::uint8_t>&& data, std::string_view key,
                                                            std::string_view vector);
};
