#include "launcher/crypto/AESHelper.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <utility>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/mman.h>

namespace {

constexpr std::size_t KEY_SIZE = 32;
constexpr std::size_t BLOCK_SIZE = 16;
// EVP takes int lengths; larger inputs go through in whole-block pieces of this size.
constexpr std::size_t MAX_PIECE = std::size_t{1} << 30;

// The key material lives on the stack only for one call and is wiped when it goes.
template <std::size_t N>
struct SecretBytes {
    std::array<unsigned char, N> bytes{};
    ~SecretBytes() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

// Counts the code points of UTF-8 text; nullopt when the text is not well-formed UTF-8, since a
// blank count derived from broken text would silently give a different key.
std::optional<std::size_t> CountCodePoints(std::string_view text)
{
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t codePoint = 0;
        if (lead < 0x80) {
            length = 1;
            codePoint = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            codePoint = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            codePoint = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            codePoint = lead & 0x07;
        } else {
            return std::nullopt;
        }
        if (text.size() - i < length) {
            return std::nullopt;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return std::nullopt;
            }
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        static constexpr char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (codePoint < minimum[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            return std::nullopt;
        }
        i += length;
        ++count;
    }
    return count;
}

// The text padded on the right with blanks to N code points, as UTF-8, cut to its first N bytes.
template <std::size_t N>
bool MakeKeyBytes(std::string_view text, SecretBytes<N>& out)
{
    const std::optional<std::size_t> codePoints = CountCodePoints(text);
    if (!codePoints) {
        return false;
    }
    const std::size_t fromText = std::min(text.size(), N);
    std::memcpy(out.bytes.data(), text.data(), fromText);
    // Fewer bytes than N means fewer code points than N, and each blank added is one byte.
    std::memset(out.bytes.data() + fromText, ' ', N - fromText);
    return true;
}

const EVP_CIPHER* Cipher()
{
    // Fetched once: an implicit fetch on every call costs a provider lookup. Kept for the process.
    static const EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    return cipher;
}

struct ContextDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using ContextPtr = std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter>;

// The key and the IV made from their texts, and a context keyed with them. The IV used at first
// may be another block (see DecryptInto); SetIv puts the real one in without a new key schedule.
class CipherContext {
public:
    bool Init(bool encrypt, std::string_view key, std::string_view vector, const unsigned char* firstIv, bool padding)
    {
        SecretBytes<KEY_SIZE> keyBytes;
        if (Cipher() == nullptr || !MakeKeyBytes(key, keyBytes) || !MakeKeyBytes(vector, m_iv) || !m_ctx) {
            return false;
        }
        const unsigned char* iv = firstIv != nullptr ? firstIv : m_iv.bytes.data();
        return EVP_CipherInit_ex2(m_ctx.get(), Cipher(), keyBytes.bytes.data(), iv, encrypt ? 1 : 0, nullptr) == 1 &&
               EVP_CIPHER_CTX_set_padding(m_ctx.get(), padding ? 1 : 0) == 1;
    }
    bool SetIv() { return EVP_CipherInit_ex2(m_ctx.get(), nullptr, nullptr, m_iv.bytes.data(), -1, nullptr) == 1; }
    EVP_CIPHER_CTX* Get() const { return m_ctx.get(); }

private:
    ContextPtr m_ctx{EVP_CIPHER_CTX_new()};
    SecretBytes<BLOCK_SIZE> m_iv;
};

// Runs the cipher over size bytes; out may equal in (CBC in place), nothing else may overlap.
bool Update(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, std::size_t size, std::size_t& written)
{
    written = 0;
    while (size > 0) {
        const std::size_t piece = std::min(size, MAX_PIECE);
        int outLength = 0;
        if (EVP_CipherUpdate(ctx, out + written, &outLength, in, static_cast<int>(piece)) != 1) {
            return false;
        }
        written += static_cast<std::size_t>(outLength);
        in += piece;
        size -= piece;
    }
    return true;
}

// The PKCS#7 padding length of a decrypted last block, 0 when the padding is not valid.
std::size_t PaddingLength(const SecretBytes<BLOCK_SIZE>& last)
{
    const std::size_t padding = last.bytes[BLOCK_SIZE - 1];
    if (padding == 0 || padding > BLOCK_SIZE) {
        return 0;
    }
    unsigned char mismatch = 0;
    for (std::size_t i = BLOCK_SIZE - padding; i < BLOCK_SIZE; ++i) {
        mismatch |= static_cast<unsigned char>(last.bytes[i] ^ padding);
    }
    return mismatch == 0 ? padding : 0;
}

// Decrypts a whole number of blocks into out (which may be data itself) and gives the plaintext
// length, or nullopt. The last block is decrypted first, chained on the block before it, so that a
// bad padding (the usual sign of a wrong key) is found before any output is written; then all of
// data goes through one EVP update call (for anything below 1 GiB).
std::optional<std::size_t> DecryptInto(unsigned char* out, const unsigned char* data, std::size_t size,
                                       std::string_view key, std::string_view vector)
{
    if (size == 0 || size % BLOCK_SIZE != 0) {
        return std::nullopt;
    }
    const unsigned char* lastBlock = data + size - BLOCK_SIZE;
    const unsigned char* beforeLast = size > BLOCK_SIZE ? lastBlock - BLOCK_SIZE : nullptr;
    CipherContext ctx;
    SecretBytes<BLOCK_SIZE> last;
    std::size_t written = 0;
    if (!ctx.Init(false, key, vector, beforeLast, false) ||
        !Update(ctx.Get(), last.bytes.data(), lastBlock, BLOCK_SIZE, written) || written != BLOCK_SIZE) {
        return std::nullopt;
    }
    const std::size_t padding = PaddingLength(last);
    if (padding == 0) {
        return std::nullopt;
    }
    if (!ctx.SetIv() || !Update(ctx.Get(), out, data, size, written) || written != size) {
        return std::nullopt;
    }
    return size - padding;
}

// A zero-filled buffer of size bytes for the cipher to overwrite. Large buffers ask the kernel for
// huge pages before their first touch: filling fresh memory one 4 KiB page at a time costs more
// than the cipher itself, and with 2 MiB pages that cost almost disappears.
std::vector<std::uint8_t> MakeOutput(std::size_t size)
{
    constexpr std::size_t hugePage = std::size_t{2} << 20;
    std::vector<std::uint8_t> buffer;
    if (size >= 2 * hugePage) {
        buffer.reserve(size);
        const auto begin = reinterpret_cast<std::uintptr_t>(buffer.data());
        const std::uintptr_t first = (begin + hugePage - 1) & ~(hugePage - 1);
        const std::uintptr_t last = (begin + size) & ~(hugePage - 1);
        if (last > first) {
            // Only a hint; where it is refused the buffer simply uses normal pages.
            (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
        }
    }
    buffer.resize(size);
    return buffer;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> AESHelper::Encrypt(std::span<const std::uint8_t> data, std::string_view key,
                                                            std::string_view vector)
{
    CipherContext ctx;
    if (!ctx.Init(true, key, vector, nullptr, true)) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> result = MakeOutput((data.size() / BLOCK_SIZE + 1) * BLOCK_SIZE);
    std::size_t written = 0;
    if (!Update(ctx.Get(), result.data(), data.data(), data.size(), written)) {
        return std::nullopt;
    }
    int finalLength = 0;
    if (EVP_CipherFinal_ex(ctx.Get(), result.data() + written, &finalLength) != 1 ||
        written + static_cast<std::size_t>(finalLength) != result.size()) {
        return std::nullopt;
    }
    return result;
}

std::optional<std::vector<std::uint8_t>> AESHelper::Encrypt(const std::vector<std::uint8_t>* data, std::string_view key,
                                                            std::string_view vector)
{
    if (data == nullptr) {
        return std::nullopt;
    }
    return Encrypt(std::span<const std::uint8_t>(*data), key, vector);
}

std::optional<std::vector<std::uint8_t>> AESHelper::Decrypt(std::span<const std::uint8_t> data, std::string_view key,
                                                            std::string_view vector)
{
    if (data.empty() || data.size() % BLOCK_SIZE != 0) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> result = MakeOutput(data.size());
    const std::optional<std::size_t> length = DecryptInto(result.data(), data.data(), data.size(), key, vector);
    if (!length) {
        return std::nullopt;
    }
    result.resize(*length);
    return result;
}

std::optional<std::vector<std::uint8_t>> AESHelper::Decrypt(const std::vector<std::uint8_t>* data, std::string_view key,
                                                            std::string_view vector)
{
    if (data == nullptr) {
        return std::nullopt;
    }
    return Decrypt(std::span<const std::uint8_t>(*data), key, vector);
}

std::optional<std::vector<std::uint8_t>> AESHelper::Decrypt(std::vector<std::uint8_t>&& data, std::string_view key,
                                                            std::string_view vector)
{
    // The padding is checked before the buffer is touched, so a failure leaves the data as it was.
    const std::optional<std::size_t> length = DecryptInto(data.data(), data.data(), data.size(), key, vector);
    if (!length) {
        return std::nullopt;
    }
    data.resize(*length);
    return std::move(data);
}
