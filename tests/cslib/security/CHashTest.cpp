#include "cslib/security/CHash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using CSLib::Security::CHash;

TEST(CHashTest, HashesUtf8Bytes)
{
    struct Case {
        std::string text;
        std::uint32_t hash;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 1677554},
        // One Chinese character is three UTF-8 bytes, each taken as 0..255, never sign-extended.
        {"\xE4\xB8\xAD", 3936985},
        // Long enough to wrap past 32 bits and to have the top bit set before it is cleared.
        {"The quick brown fox jumps over the lazy dog", 1159206503},
        {std::string(10, '\xFF'), 245431852},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CHash::GetBKDRHash(c.text), c.hash);
        EXPECT_EQ(CHash::GetBKDRHash(c.text, "UTF-8"), c.hash);
        EXPECT_LE(CHash::GetBKDRHash(c.text), 0x7FFFFFFFu);
    }
}

TEST(CHashTest, HashesBytesOfTheNamedEncoding)
{
    EXPECT_EQ(CHash::GetBKDRHash("\xE4\xB8\xAD\xE6\x96\x87", "GB2312"), 484688144u);  // D6 D0 CE C4
    EXPECT_EQ(CHash::GetBKDRHash("abc", "UTF-16LE"), 1514307218u);
    EXPECT_EQ(CHash::GetBKDRHash("abc", "utf8"), 1677554u);
    // Text the encoding cannot hold, and an unknown encoding, give the default value.
    EXPECT_EQ(CHash::GetBKDRHash("\xE4\xB8\xAD", "ASCII"), 0u);
    EXPECT_EQ(CHash::GetBKDRHash("abc", "no-such-encoding"), 0u);
}

}  // namespace
