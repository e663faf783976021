/*
 * Exercises the zip archive reader on archives that the tests build themselves, in memory or in a
 * temporary directory. A test makes the bytes with the support writer, opens them through OpenFile
 * or OpenMemory, and then checks lookups, reads and the error text left behind. Two tests change
 * the declared size inside otherwise valid bytes before opening, so the open succeeds and the
 * refusal has to come from the read.
 */
#include "engine/storage/ZipArchive.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/TestEnvironment.h"
#include "tests/support/ZipWriter.h"

using Engine::ZipArchive;

namespace {

// Turns a read result into text for comparison. A failed read gives a marker instead of an empty
// string, so it cannot be mistaken for an entry that exists but holds nothing.
std::string Text(const std::optional<std::vector<std::uint8_t>>& bytes)
{
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<absent>");
}

}  // namespace

TEST(ZipArchiveTest, NormaliseNameTable)
{
    struct Case {
        const char* input;
        std::optional<std::string> expected;
    };
    // Backslashes become slashes, and leading, doubled and "." parts are dropped. A whole ".."
    // part is refused even where it would stay inside the root, as in "assets/../app.json", while
    // "a..b" passes because its dots are only part of a name. A name ending in "/" or "/." means a
    // directory and gives no result.
    const Case cases[] = {
        {"assets/op_id.txt", "assets/op_id.txt"},
        {"assets\\Kodex\\a.bytes", "assets/Kodex/a.bytes"},
        {"/assets//op_id.txt", "assets/op_id.txt"},
        {"./assets/./op_id.txt", "assets/op_id.txt"},
        {"app.json", "app.json"},
        {"", std::nullopt},
        {"/", std::nullopt},
        {"assets/", std::nullopt},
        {"assets/.", std::nullopt},
        {"../app.json", std::nullopt},
        {"assets/../app.json", std::nullopt},
        {"a..b/c", "a..b/c"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZipArchive::NormaliseName(c.input), c.expected) << "input: " << c.input;
    }
    // The explicit length of 3 keeps the NUL inside the view. Built from the bare literal, the
    // view would end after "a" and be a valid name.
    EXPECT_EQ(ZipArchive::NormaliseName(std::string_view("a\0b", 3)), std::nullopt);
}

TEST(ZipArchiveTest, ReadsEntriesFromFileAndMemory)
{
    const TestSupport::ZipEntries entries = {{"app.json", "{\"id\":1}"},
                                             {"assets/", ""},
                                             {"assets/op_id.txt", "7"},
                                             {"assets/empty.txt", ""},
                                             {"resources/tips.txt", std::string(200000, 'x')}};
    TestSupport::TemporaryDirectory dir("zip");
    const std::string path = (dir.Path() / "app.pkg").string();
    TestSupport::WriteZip(path, entries);

    ZipArchive fromFile;
    ASSERT_TRUE(fromFile.OpenFile(path)) << fromFile.ErrorText();
    ZipArchive fromMemory;
    // Store keeps the entries uncompressed, so the shared checks below also cover reading without
    // inflating.
    ASSERT_TRUE(fromMemory.OpenMemory(TestSupport::ZipBytes(entries, TestSupport::ZipMethod::Store)))
        << fromMemory.ErrorText();

    for (const ZipArchive* zip : {&fromFile, &fromMemory}) {
        // The names come back sorted, with empty.txt ahead of op_id.txt although it was written
        // later, and the directory entry "assets/" is left out.
        EXPECT_EQ(zip->EntryNames(),
                  (std::vector<std::string>{"app.json", "assets/empty.txt", "assets/op_id.txt", "resources/tips.txt"}));
        EXPECT_TRUE(zip->Exists("assets\\op_id.txt"));
        EXPECT_FALSE(zip->Exists("assets"));
        EXPECT_FALSE(zip->Exists("assets/missing.txt"));
        EXPECT_EQ(Text(zip->ReadBytes("/assets/op_id.txt")), "7");
        EXPECT_EQ(zip->ReadText("assets/empty.txt"), std::string());
        EXPECT_EQ(zip->ReadText("resources/tips.txt"), std::string(200000, 'x'));
        EXPECT_EQ(zip->EntrySize("resources/tips.txt"), 200000u);
        // This has to come before the failing read below, which fills the error text. It also
        // shows that Exists returning false does not count as an error.
        EXPECT_EQ(zip->ErrorText(), "");

        EXPECT_EQ(zip->ReadBytes("assets/missing.txt"), std::nullopt);
        EXPECT_NE(zip->ErrorText().find("assets/missing.txt"), std::string::npos) << zip->ErrorText();
        // A failed read leaves the archive usable.
        EXPECT_EQ(zip->ReadText("app.json"), "{\"id\":1}");
    }
    EXPECT_EQ(fromFile.Path(), path);
    EXPECT_EQ(fromMemory.Path(), "");
}

TEST(ZipArchiveTest, OpenFailuresGiveClearTexts)
{
    TestSupport::TemporaryDirectory dir("zip");
    // Writes a file and returns its path. The stream is a temporary that closes at the end of its
    // statement, so the content is on disk before OpenFile looks at it.
    const auto write = [&](const char* name, const std::string& content) {
        std::ofstream(dir.Path() / name, std::ios::binary) << content;
        return (dir.Path() / name).string();
    };
    std::string truncated;
    {
        const std::vector<std::uint8_t> whole = TestSupport::ZipBytes({{"a.txt", "hello"}});
        // A zip ends with a directory record of at least 22 bytes, so losing the last 10 breaks
        // that record while the start of the file still looks like an archive.
        truncated.assign(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() - 10));
    }
    struct Case {
        std::string path;
        const char* expectedStart;
    };
    // An empty path counts as not found, whereas a directory exists and therefore fails as
    // something that is not an archive.
    const Case cases[] = {
        {(dir.Path() / "missing.pkg").string(), "archive not found: "},
        {"", "archive not found: "},
        {dir.Path().string(), "not a zip archive: "},
        {write("empty.pkg", ""), "not a zip archive: "},
        {write("text.pkg", "this is plainly not an archive, just a line of text\n"), "not a zip archive: "},
        {write("cut.pkg", truncated), "not a zip archive: "},
    };
    for (const Case& c : cases) {
        ZipArchive zip;
        EXPECT_FALSE(zip.OpenFile(c.path)) << c.path;
        EXPECT_FALSE(zip.IsOpen());
        // Searching backwards from position 0 can only match at the very start, which makes this a
        // prefix test.
        EXPECT_EQ(zip.ErrorText().rfind(c.expectedStart, 0), 0u) << c.path << " -> " << zip.ErrorText();
        // After a failed open the queries must still answer, with no bytes and no names.
        EXPECT_EQ(zip.ReadBytes("a.txt"), std::nullopt);
        EXPECT_TRUE(zip.EntryNames().empty());
    }

    ZipArchive fromMemory;
    EXPECT_FALSE(fromMemory.OpenMemory({}));
    // These bytes begin with the signature of a local file header, so a matching start alone must
    // not be enough to open.
    EXPECT_FALSE(fromMemory.OpenMemory({'P', 'K', 3, 4, 0, 0}));
    EXPECT_NE(fromMemory.ErrorText().find("zip archive"), std::string::npos) << fromMemory.ErrorText();
}

TEST(ZipArchiveTest, HugeDeclaredSizeIsRefusedWithoutReading)
{
    std::vector<std::uint8_t> bytes = TestSupport::ZipBytes({{"big.bin", std::string(4096, 'a')}, {"ok.txt", "ok"}});
    // The claim is just under 4 GiB for an entry that really holds 4096 bytes. Only this entry is
    // refused; its neighbour stays readable.
    ASSERT_TRUE(TestSupport::PatchDeclaredSize(bytes, "big.bin", 0xFFFFFF00u));
    ZipArchive zip;
    ASSERT_TRUE(zip.OpenMemory(bytes)) << zip.ErrorText();
    EXPECT_EQ(zip.ReadBytes("big.bin"), std::nullopt);
    EXPECT_NE(zip.ErrorText().find("more than the limit"), std::string::npos) << zip.ErrorText();
    EXPECT_EQ(zip.ReadText("ok.txt"), "ok");
}

TEST(ZipArchiveTest, EntriesThatDisagreeWithTheirDeclaredSizeAreRefused)
{
    // Deflated data that inflates past, or stops short of, what the headers claim.
    const std::pair<std::uint32_t, const char*> cases[] = {{10u, "longer than it declares"},
                                                           {8000u, "shorter than it declares"}};
    for (const auto& [declared, expected] : cases) {
        // The content inflates to 4096 bytes, so it runs past a claim of 10 and ends before a
        // claim of 8000. Either way the read gives nothing, not a cut or partial result.
        std::vector<std::uint8_t> bytes = TestSupport::ZipBytes({{"data.bin", std::string(4096, 'a')}});
        ASSERT_TRUE(TestSupport::PatchDeclaredSize(bytes, "data.bin", declared));
        ZipArchive zip;
        ASSERT_TRUE(zip.OpenMemory(bytes)) << zip.ErrorText();
        EXPECT_EQ(zip.ReadBytes("data.bin"), std::nullopt) << "declared " << declared;
        EXPECT_NE(zip.ErrorText().find(expected), std::string::npos) << zip.ErrorText();
    }
}

TEST(ZipArchiveTest, LimitAppliesToOrdinaryEntries)
{
    ZipArchive zip;
    ASSERT_TRUE(zip.OpenMemory(TestSupport::ZipBytes({{"a.bin", std::string(1001, 'z')}, {"b.bin", "small"}})));
    // The limit may change after opening and is inclusive: 1001 bytes are refused at 1000 and
    // accepted at 1001.
    zip.SetMaxEntrySize(1000);
    EXPECT_EQ(zip.ReadBytes("a.bin"), std::nullopt);
    EXPECT_EQ(zip.ReadText("b.bin"), "small");
    zip.SetMaxEntrySize(1001);
    EXPECT_EQ(zip.ReadText("a.bin"), std::string(1001, 'z'));
}

TEST(ZipArchiveTest, HostileEntryNamesAreNotListed)
{
    ZipArchive zip;
    ASSERT_TRUE(
        zip.OpenMemory(TestSupport::ZipBytes({{"../escape.txt", "x"}, {"a/../../b.txt", "y"}, {"fine.txt", "z"}})));
    // Entries whose names fail the ".." rule are dropped one by one, so the archive still opens
    // and lists the rest.
    EXPECT_EQ(zip.EntryNames(), std::vector<std::string>{"fine.txt"});
    EXPECT_FALSE(zip.Exists("../escape.txt"));
}
