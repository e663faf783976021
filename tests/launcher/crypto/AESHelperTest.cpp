#include "launcher/crypto/AESHelper.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::uint8_t> Bytes(std::string_view text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::vector<std::uint8_t> Pattern(std::size_t size)
{
    std::vector<std::uint8_t> data(size);
    for (std::size_t i = 0; i < size; ++i) {
        data[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    return data;
}

TEST(AESHelperTest, RoundTripsEveryLengthAroundBlockEdges)
{
    for (const std::size_t size : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 4096u + 5u, 65536u}) {
        SCOPED_TRACE(size);
        const std::vector<std::uint8_t> plain = Pattern(size);
        const auto cipher = AESHelper::Encrypt(plain, AESHelper::DefaultKey(), AESHelper::DefaultIv());
        ASSERT_TRUE(cipher.has_value());
        EXPECT_EQ(cipher->size(), 16 * (size / 16 + 1));

        const auto copied = AESHelper::Decrypt(*cipher, AESHelper::DefaultKey(), AESHelper::DefaultIv());
        ASSERT_TRUE(copied.has_value());
        EXPECT_EQ(*copied, plain);

        std::vector<std::uint8_t> buffer = *cipher;
        const auto inPlace = AESHelper::Decrypt(std::move(buffer), AESHelper::DefaultKey(), AESHelper::DefaultIv());
        ASSERT_TRUE(inPlace.has_value());
        EXPECT_EQ(*inPlace, plain);
    }
}

// Ciphertexts made with the command-line cipher tool, key and IV given as the hex of the padded texts.
TEST(AESHelperTest, MatchesKnownCiphertexts)
{
    struct Case {
        std::string_view key;
        std::string_view iv;
        std::string_view plain;
        std::vector<std::uint8_t> cipher;
    };
    const Case cases[] = {
        // Only the first 32 characters of the default key are used, as plain ASCII.
        {AESHelper::PublicKey,
         AESHelper::Iv,
         "The quick brown fox jumps over the lazy dog",
         {0x43, 0x1f, 0x2f, 0xa5, 0x51, 0x0b, 0xf8, 0x2d, 0x2d, 0x92, 0x33, 0x82, 0x75, 0xdc, 0xad, 0x76,
          0x29, 0x47, 0x60, 0x11, 0xeb, 0x39, 0x1c, 0xab, 0x6f, 0xc8, 0x1a, 0x50, 0x65, 0xc3, 0x4e, 0x67,
          0x6c, 0x39, 0x36, 0xa7, 0x3f, 0x27, 0x2b, 0xa6, 0x9a, 0x4d, 0xc3, 0xd1, 0xed, 0x4b, 0x2e, 0x3e}},
        // Short key and IV padded with blanks; empty plaintext is one block of padding.
        {"short key",
         "iv",
         "",
         {0xb6, 0xe5, 0x1f, 0x91, 0x05, 0xbe, 0x4b, 0x1c, 0x9f, 0xeb, 0x77, 0x00, 0xac, 0xc5, 0x2f, 0x54}},
        // Two Chinese characters are two of the 32 characters but six of the 32 key bytes.
        {"\xE5\xAF\x86\xE9\x92\xA5",
         AESHelper::Iv,
         "abc",
         {0x75, 0xb6, 0x6d, 0xf5, 0x8f, 0x6b, 0xab, 0xb6, 0x4e, 0x4e, 0x04, 0x90, 0x5d, 0x4d, 0xec, 0x34}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        const auto cipher = AESHelper::Encrypt(Bytes(c.plain), c.key, c.iv);
        ASSERT_TRUE(cipher.has_value());
        EXPECT_EQ(*cipher, c.cipher);
        const auto plain = AESHelper::Decrypt(c.cipher, c.key, c.iv);
        ASSERT_TRUE(plain.has_value());
        EXPECT_EQ(*plain, Bytes(c.plain));
    }
}

TEST(AESHelperTest, ShortKeyEqualsKeyWithExplicitBlanks)
{
    const std::vector<std::uint8_t> plain = Pattern(100);
    const auto padded = AESHelper::Encrypt(plain, "abc", "x");
    const auto explicitBlanks = AESHelper::Encrypt(plain, "abc" + std::string(29, ' '), "x" + std::string(15, ' '));
    ASSERT_TRUE(padded.has_value());
    ASSERT_TRUE(explicitBlanks.has_value());
    EXPECT_EQ(*padded, *explicitBlanks);

    // Characters past the 32nd do not count.
    const auto longer = AESHelper::Encrypt(plain, std::string(AESHelper::PublicKey.substr(0, 32)) + "tail", "x");
    const auto first32 = AESHelper::Encrypt(plain, AESHelper::PublicKey, "x");
    ASSERT_TRUE(longer.has_value());
    EXPECT_EQ(*longer, *first32);
}

TEST(AESHelperTest, BadInputGivesAbsent)
{
    const std::vector<std::uint8_t> plain = Pattern(40);
    const std::vector<std::uint8_t> cipher = *AESHelper::Encrypt(plain, "key", "iv");
    const std::vector<std::uint8_t> truncated(cipher.begin(), cipher.end() - 1);
    const std::vector<std::uint8_t> lastBlockCut(cipher.begin(), cipher.end() - 16);

    EXPECT_FALSE(AESHelper::Decrypt(std::vector<std::uint8_t>{}, "key", "iv").has_value());
    EXPECT_FALSE(AESHelper::Decrypt(truncated, "key", "iv").has_value());
    // Cutting a whole block leaves plaintext bytes as the "padding", which does not check out here.
    EXPECT_FALSE(AESHelper::Decrypt(lastBlockCut, "key", "iv").has_value());

    const std::vector<std::uint8_t>* absent = nullptr;
    EXPECT_FALSE(AESHelper::Encrypt(absent, "key", "iv").has_value());
    EXPECT_FALSE(AESHelper::Decrypt(absent, "key", "iv").has_value());

    // Not well-formed UTF-8 cannot be counted in characters, so it makes no key.
    EXPECT_FALSE(AESHelper::Encrypt(plain, "\xC3", "iv").has_value());
    EXPECT_FALSE(AESHelper::Decrypt(cipher, "key", "\xFF").has_value());
}

TEST(AESHelperTest, WrongKeyGivesAbsentWhenPaddingFails)
{
    const std::vector<std::uint8_t> plain = Pattern(4096 + 5);
    const std::vector<std::uint8_t> cipher = *AESHelper::Encrypt(plain, "right key", "iv");
    // A wrong key passes the padding check by chance for about one key in 256; count the failures
    // over many keys rather than betting on one.
    int absent = 0;
    int wrongButAccepted = 0;
    for (int i = 0; i < 64; ++i) {
        const auto result = AESHelper::Decrypt(cipher, "wrong key " + std::to_string(i), "iv");
        if (!result) {
            ++absent;
        } else if (*result != plain) {
            ++wrongButAccepted;
        }
    }
    EXPECT_GE(absent, 56);
    EXPECT_EQ(absent + wrongButAccepted, 64);
}

TEST(AESHelperTest, FailedInPlaceDecryptLeavesBufferIntact)
{
    const std::vector<std::uint8_t> cipher = *AESHelper::Encrypt(Pattern(50), "right key", "iv");
    std::string wrongKey;
    for (int i = 0; wrongKey.empty(); ++i) {
        if (!AESHelper::Decrypt(cipher, "wrong key " + std::to_string(i), "iv")) {
            wrongKey = "wrong key " + std::to_string(i);
        }
    }
    std::vector<std::uint8_t> buffer = cipher;
    EXPECT_FALSE(AESHelper::Decrypt(std::move(buffer), wrongKey, "iv").has_value());
    EXPECT_EQ(buffer, cipher);  // the failure path hands nothing over and keeps the bytes
}

}  // namespace
