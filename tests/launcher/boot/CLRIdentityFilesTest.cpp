/*
 * Drives the identity lookups against real files on disk and packages put together in the test,
 * and compares the text that comes back. A value is looked for in the persistent file, then in the
 * package's assets entry, then in its resources entry, and last comes a built-in default; game
 * version and region leave out the persistent step. The tests write files through WriteP and set
 * package entries through OpenPackage before they call a lookup.
 */
#include "launcher/boot/CLRIdentityFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/launcher/support/LauncherTestState.h"

namespace {

class CLRIdentityFilesTest : public LauncherTest::LauncherState {
protected:
    void WriteP(const std::string& name, const std::string& bytes)
    {
        // Binary mode keeps the bytes as given, which matters for the rows with line ends, a
        // byte-order mark or ill-formed text. The stream closes on return, so the bytes are on
        // disk before the lookup.
        std::ofstream out(P() + "/" + name, std::ios::binary);
        out << bytes;
    }
};

TEST_F(CLRIdentityFilesTest, LookupOrder)
{
    struct Case {
        const char* name;
        std::optional<std::string> persistent;
        std::optional<std::string> packaged;
        std::optional<std::string> resource;
        std::string expected;
    };
    // Blank text in the first two places passes the search on, but a blank resource ends it with
    // "", while an absent one gives "3091". The literals are split after hex escapes because such
    // an escape takes in all the hex digits that follow: "\xBF7004" would be read as one oversized
    // character.
    const Case cases[] = {
        {"nothing anywhere", {}, {}, {}, "3091"},
        {"P wins", " 7001 \n", "7002", "7003", "7001"},
        {"blank P is ignored", " \t\r\n", "7002", "7003", "7002"},
        {"empty package falls to the resource", {}, "   ", " 7003 ", "7003"},
        {"empty resource is an answer", {}, {}, "  ", ""},
        {"byte-order mark dropped",
         "\xEF\xBB\xBF"
         "7004",
         {},
         {},
         "7004"},
        {"ideographic spaces trimmed",
         "\xE3\x80\x80"
         "7005"
         "\xE3\x80\x80",
         {},
         {},
         "7005"},
        {"ill-formed bytes replaced", "70\xFF", {}, {}, "70\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the file of the row before, which would otherwise win in rows that have no
        // persistent value.
        std::filesystem::remove(P() + "/op_game_id.txt");
        TestSupport::ZipEntries entries;
        if (c.packaged) {
            entries.emplace_back("assets/op_game_id.txt", *c.packaged);
        }
        if (c.resource) {
            entries.emplace_back("resources/op_game_id.txt", *c.resource);
        }
        OpenPackage(entries);
        if (c.persistent) {
            WriteP("op_game_id.txt", *c.persistent);
        }
        EXPECT_EQ(CLRIdentityFiles::GetOpGameId(), c.expected);
    }
}

TEST_F(CLRIdentityFilesTest, DefaultsWithoutAnyPackage)
{
    EXPECT_EQ(CLRIdentityFiles::GetOpGameId(), "3091");
    EXPECT_EQ(CLRIdentityFiles::GetOpId(), "2150");
    EXPECT_EQ(CLRIdentityFiles::GetSuffix(), "");
    EXPECT_EQ(CLRIdentityFiles::GetGameVersion(), "");
    EXPECT_EQ(CLRIdentityFiles::LoadGameRegion(), "CN");
    EXPECT_EQ(CLRIdentityFiles::getPlatformName(), "android");
}

TEST_F(CLRIdentityFilesTest, AnEmptyResourceIsNotTheDefault)
{
    OpenPackage({{"resources/op_id.txt", ""}, {"assets/suffix.txt", "_beta\n"}});
    EXPECT_EQ(CLRIdentityFiles::GetOpId(), "");
    EXPECT_EQ(CLRIdentityFiles::GetSuffix(), "_beta");
}

TEST_F(CLRIdentityFilesTest, UnreadablePersistentFilesGiveTheDefault)
{
    // The package holds a usable "7", so the "2150" below shows that a bad persistent file ends
    // the search instead of passing it on.
    OpenPackage({{"assets/op_id.txt", "7"}});
    WriteP("op_id.txt", std::string(CLRIdentityFiles::kMaxFileBytes + 1, '1'));
    EXPECT_EQ(CLRIdentityFiles::GetOpId(), "2150");
    // The file has to go first, since no directory can be created at a path that a regular file
    // holds.
    std::filesystem::remove(P() + "/op_id.txt");
    std::filesystem::create_directories(P() + "/op_id.txt");
    EXPECT_EQ(CLRIdentityFiles::GetOpId(), "2150");
    EXPECT_EQ(Log().errors, (std::vector<std::string>{
                                "identity file op_id.txt: unreadable or larger than 64 KiB: " + P() + "/op_id.txt",
                                "identity file op_id.txt: not a regular file: " + P() + "/op_id.txt",
                            }));
    // This remove also deletes an empty directory. With the path free again, the search reaches
    // the package's "7".
    std::filesystem::remove(P() + "/op_id.txt");
    EXPECT_EQ(CLRIdentityFiles::GetOpId(), "7");
}

TEST_F(CLRIdentityFilesTest, NamesThatLeaveThePersistentDirectoryGiveTheDefault)
{
    WriteP("id.txt", "inside");
    EXPECT_EQ(CLRIdentityFiles::getText("id.txt", "d"), "inside");
    EXPECT_EQ(CLRIdentityFiles::getText("../P/id.txt", "d"), "d");
    // This spells out the path of the file just written, and the result is still the fallback.
    EXPECT_EQ(CLRIdentityFiles::getText(P() + "/id.txt", "d"), "d");
}

TEST_F(CLRIdentityFilesTest, GameVersionNeverReadsThePersistentCopy)
{
    WriteP("game_ver.txt", "9.9.9+99");
    OpenPackage({{"resources/game_ver.txt", " 1.2.0+10 "}});
    EXPECT_EQ(CLRIdentityFiles::GetGameVersion(), "1.2.0+10");
    OpenPackage({{"assets/game_ver.txt", "1.3.0+11"}, {"resources/game_ver.txt", "1.2.0+10"}});
    EXPECT_EQ(CLRIdentityFiles::GetGameVersion(), "1.3.0+11");
}

TEST_F(CLRIdentityFilesTest, Region)
{
    WriteP("game_region.txt", "JP");  // never consulted
    OpenPackage({{"assets/game_region.txt", "  TW \r\n"}});
    EXPECT_EQ(CLRIdentityFiles::LoadGameRegion(), "TW");
    OpenPackage({{"assets/game_region.txt", ""}});
    EXPECT_EQ(CLRIdentityFiles::LoadGameRegion(), "CN");
    OpenPackage({{"assets/game_region.txt", " "}, {"resources/game_region.txt", " KR "}});
    EXPECT_EQ(CLRIdentityFiles::LoadGameRegion(), "KR");
}

}  // namespace
