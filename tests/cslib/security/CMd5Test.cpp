/*
 * Checks upper-case hexadecimal MD5 text of strings, files and incrementally fed streams, against
 * fixed digests and against each other. The string tests call CMd5 directly. The file tests run in
 * a fixture that installs its own CDebugOut as the shared default and records each displayed
 * message, so a test can check the returned text together with what was logged. Failures are
 * expected as empty text, never as a digest of something else.
 */
#include "cslib/security/CMd5.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cslib/utility/CDebugOut.h"
#include "tests/support/TestEnvironment.h"

namespace {

using CSLib::Security::CMd5;
using CSLib::Utility::CDebugOut;
using CSLib::Utility::Value;

TEST(CMd5Test, StringDigestsMatchReferenceVectors)
{
    struct Case {
        std::string text;
        const char* digest;
    };
    const Case cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
        // UTF-8 bytes of two Chinese characters.
        {"\xE4\xB8\xAD\xE6\x96\x87", "A7BAC2239FCDCB3A067903D8077C4A07"},
        // An embedded NUL is part of the data, not an end.
        {std::string("a\0b", 3), "70350F6027BCE3713F6B76473084309B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CMd5::EncodeString(c.text), c.digest);
        // The pointer form must agree with the value form for the same text, including the empty
        // string, which has a real digest.
        EXPECT_EQ(CMd5::EncodeString(&c.text), c.digest);
    }
}

// An absent string differs from an empty one: null gives "", while the empty string gives the
// digest D41D8CD9... checked above.
TEST(CMd5Test, AbsentStringGivesEmptyText)
{
    const std::string* absent = nullptr;
    EXPECT_EQ(CMd5::EncodeString(absent), "");
    // A bare nullptr must resolve to the same overload as the typed null pointer above, not to one
    // that builds a string from it.
    EXPECT_EQ(CMd5::EncodeString(nullptr), "");
    EXPECT_EQ(CMd5::EncodeString(absent, "GB2312"), "");
}

TEST(CMd5Test, DigestsBytesOfTheNamedEncoding)
{
    const std::string chinese = "\xE4\xB8\xAD\xE6\x96\x87";
    EXPECT_EQ(CMd5::EncodeString(chinese, "GB2312"), "BCCE109775E8E1972E9F5FCDA3E12895");  // D6 D0 CE C4
    // The encoding name is matched without regard to case.
    EXPECT_EQ(CMd5::EncodeString(&chinese, "gb2312"), "BCCE109775E8E1972E9F5FCDA3E12895");
    // The digested bytes are 61 00 62 00 63 00, with no byte-order mark in front.
    EXPECT_EQ(CMd5::EncodeString("abc", "UTF-16LE"), "CE1473CF80C6B3FDA8E3DFC006ADC315");
    EXPECT_EQ(CMd5::EncodeString(chinese, "UTF-8"), CMd5::EncodeString(chinese));
    // No digest of other bytes stands in for text the encoding cannot hold.
    EXPECT_EQ(CMd5::EncodeString(chinese, "ASCII"), "");
    EXPECT_EQ(CMd5::EncodeString("abc", "no-such-encoding"), "");
}

// Captures what reaches the core debug output, in a private log folder, and restores the previous
// default output afterwards.
class CMd5FileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A new output looks after the log folder beside the working directory; keep that inside
        // the test's own folder.
        const std::filesystem::path previousCwd = std::filesystem::current_path();
        std::filesystem::create_directory(m_dir / "work");
        std::filesystem::current_path(m_dir / "work");
        auto output = std::make_shared<CDebugOut>();
        std::filesystem::current_path(previousCwd);
        // Turned off before the output becomes the default, so logged errors reach the callback
        // without also going to a file.
        output->SetWriteFile(false);
        output->SetDisplayLog(CDebugOut::DDisplayMsg(this, [this](bool, CDebugOut::LEVEL level, const std::string&,
                                                                  const Value& format, const std::vector<Value>& args) {
            // The values are turned into text at once and kept as copies. A message without
            // arguments is stored with an empty first argument, which avoids indexing an empty
            // vector.
            m_messages.push_back({level, format.ToString(), args.empty() ? "" : args[0].ToString()});
        }));
        CDebugOut::SetDefault(output);
    }

    // The callback captured this fixture's address, so the output has to stop being the default
    // before m_messages is destroyed. GoogleTest runs TearDown ahead of the destructor.
    void TearDown() override { CDebugOut::SetDefault(nullptr); }

    // Binary mode keeps each byte as given, and opening truncates an earlier file of the same
    // name. The stream closes on return, so the caller finds the complete content on disk.
    std::string WriteFile(const std::string& name, const std::string& content)
    {
        const std::filesystem::path path = m_dir / name;
        std::ofstream out(path, std::ios::binary);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        return path.string();
    }

    struct Message {
        CDebugOut::LEVEL level;
        std::string format;
        std::string firstArgument;
    };

    // Must stay declared before m_dir, which is initialised from it; members are built in
    // declaration order.
    TestSupport::TemporaryDirectory m_temp{"cmd5test"};
    const std::filesystem::path m_dir = m_temp.Path();
    std::vector<Message> m_messages;
};

TEST_F(CMd5FileTest, FileDigestEqualsStringDigestAcrossReadBlocks)
{
    constexpr std::size_t block = std::size_t{1} << 20;
    // The sizes sit on and beside 1 MiB boundaries: 0, 1, 1048575, 1048576, 1048577 and 3145745
    // bytes.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, block - 1, block, block + 1, 3 * block + 17}) {
        SCOPED_TRACE(size);
        std::string content(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            // The low byte of i * 131 repeats every 256 bytes; adding i / 4096 makes neighbouring
            // 4 KiB stretches differ. Byte 0 is 0, for example, while byte 4096 is 1.
            content[i] = static_cast<char>((i * 131 + i / 4096) & 0xFF);
        }
        const std::string path = WriteFile("data.bin", content);
        EXPECT_EQ(CMd5::EncodeFile(path), CMd5::EncodeString(content));

        // Fed in uneven pieces, the stream gives the same text, and starts afresh after Final.
        CSLib::Security::CMd5Stream stream;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(content.data());
        // Piece sizes run 1, 4, 13, 40, 121 and so on. The modulo keeps them at 70001 or less, and
        // the + 1 keeps them above zero so the loop always advances.
        for (std::size_t at = 0, piece = 1; at < size; at += piece, piece = piece * 3 % 70001 + 1) {
            ASSERT_TRUE(stream.Update(std::span<const std::uint8_t>(bytes + at, std::min(piece, size - at))));
        }
        EXPECT_EQ(stream.Final(), CMd5::EncodeString(content));
        // A second Final without new data must give the digest of nothing, which proves that the
        // first one reset the state.
        EXPECT_EQ(stream.Final(), CMd5::EncodeString(""));
    }
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(CMd5FileTest, UnreadableFileGivesEmptyTextAndOneErrorLine)
{
    struct Case {
        const char* what;
        std::string path;
    };
    const Case cases[] = {
        {"missing file", (m_dir / "missing.bin").string()},
        {"empty name", ""},
        {"a folder", m_dir.string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_messages.clear();
        EXPECT_EQ(CMd5::EncodeFile(c.path), "");
        // This has to be an ASSERT, because the next lines index the first message.
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(m_messages[0].level, CDebugOut::LEVEL::ERROR);
        EXPECT_EQ(m_messages[0].firstArgument, c.path);
    }
}

}  // namespace
