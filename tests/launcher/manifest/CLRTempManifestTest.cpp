/*
 * Exercises a journal of name, digest and state lines that grows by appends, and its hand-over to
 * the full manifest. When parsed, the last line for a name wins; clearing writes the given records
 * as the manifest and then deletes the journal. The journal stores neither the size nor the
 * record's third member, so these read back as 0 and an empty string. A last line without a line
 * feed counts as unfinished: parsing ignores it and the next append cuts it off.
 */
#include "launcher/manifest/CLRTempManifest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/launcher/support/LauncherTestState.h"

namespace {

const std::string DIGEST_A = "0CC175B9C0F1B6A831C399E269772661";
const std::string DIGEST_B = "92EB5FFEE6AE2FEC3AD71C777531578F";

class CLRTempManifestTest : public LauncherTest::LauncherState {
protected:
    std::string Journal() const { return P() + "/tempKodexManifest.txt"; }

    // Replaces the whole journal and bypasses the append code, so a test can set up contents that
    // an append would not produce.
    void WriteJournal(const std::string& text) { std::ofstream(Journal(), std::ios::binary) << text; }

    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(CLRTempManifestTest, AppendsReadBackWithTheLastOccurrenceWinning)
{
    const std::vector<CLRUpdateObject> first = {{"a.dll", DIGEST_A, "3", 10, CLRFileState::Update},
                                                {"b.dll", DIGEST_B, "3", 20, CLRFileState::Delete}};
    const std::vector<CLRUpdateObject> second = {{"a.dll", DIGEST_B, "4", 30, CLRFileState::Add}};
    ASSERT_TRUE(CLRTempManifest::AppendTempManifest(Journal(), first));
    ASSERT_TRUE(CLRTempManifest::AppendTempManifest(Journal(), second));
    // An empty append succeeds and leaves the bytes as they are.
    ASSERT_TRUE(CLRTempManifest::AppendTempManifest(Journal(), {}));
    // States are stored as numbers: Add is 1, Update 2 and Delete 3. Renumbering the enum would
    // change the meaning of journals already on disk.
    EXPECT_EQ(ReadFile(Journal()),
              "a.dll\t" + DIGEST_A + "\t2\nb.dll\t" + DIGEST_B + "\t3\na.dll\t" + DIGEST_B + "\t1\n");

    const CLRManifestRead read = CLRTempManifest::ParseTempManifest(Journal());
    ASSERT_TRUE(read.Ok()) << read.error;
    ASSERT_EQ(read.assets.Count(), 2u);
    // "a.dll" keeps the place of its first line but takes the digest and state of its last. This
    // is the opposite of the manifest, where the first line for a name wins.
    EXPECT_EQ(read.assets.Records()[0], (CLRUpdateObject{"a.dll", DIGEST_B, "", 0, CLRFileState::Add}));
    EXPECT_EQ(read.assets.Records()[1], (CLRUpdateObject{"b.dll", DIGEST_B, "", 0, CLRFileState::Delete}));
}

TEST_F(CLRTempManifestTest, EmptyListCreatesNoFileAndMissingJournalReadsEmpty)
{
    ASSERT_TRUE(CLRTempManifest::AppendTempManifest(Journal(), {}));
    // With nothing to record, the append must not even create the file.
    EXPECT_FALSE(std::filesystem::exists(Journal()));
    const CLRManifestRead read = CLRTempManifest::ParseTempManifest(Journal());
    EXPECT_TRUE(read.Ok());
    EXPECT_TRUE(read.assets.Empty());
}

TEST_F(CLRTempManifestTest, StatesReadByNumberOrMemberName)
{
    // The state may be a number or a member name in any letter case, as "delete" shows. The CR and
    // the blanks around "0" are trimmed before the value is read.
    WriteJournal("n\tD\t2\nm\tD\tUpdate\nd\tD\tdelete\r\nz\tD\t 0 \n");
    const CLRManifestRead read = CLRTempManifest::ParseTempManifest(Journal());
    ASSERT_TRUE(read.Ok()) << read.error;
    EXPECT_EQ(read.assets.Find("n")->fileState, CLRFileState::Update);
    EXPECT_EQ(read.assets.Find("m")->fileState, CLRFileState::Update);
    EXPECT_EQ(read.assets.Find("d")->fileState, CLRFileState::Delete);
    EXPECT_EQ(read.assets.Find("z")->fileState, CLRFileState::Normal);
}

TEST_F(CLRTempManifestTest, HostileLinesAreDroppedWithAnErrorLineOrFailTheRead)
{
    struct Case {
        const char* what;
        std::string line;
        bool failsRead;
        bool errorLine;
    };
    // Bad names drop one line, and an unreadable state fails the read. The "empty state" line is
    // closed by a line feed when it is written below, so it is a complete line with a bad value,
    // not an unfinished one that would be ignored.
    const Case cases[] = {
        {"parent segment", "../x\tD\t2", false, true},
        {"absolute", "/x\tD\t2", false, true},
        {"backslash", "a\\b\tD\t2", false, true},
        {"not UTF-8", "a\x80\tD\t2", false, true},
        {"unknown member", "a\tD\tFetched", true, true},
        {"empty state", "a\tD\t", true, true},
        {"two fields", "a\tD", false, false},
        {"four fields", "a\tD\t2\t9", false, false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        Log().errors.clear();
        WriteJournal("keep\t" + DIGEST_A + "\t2\n" + each.line + "\n");
        const CLRManifestRead read = CLRTempManifest::ParseTempManifest(Journal());
        EXPECT_EQ(read.Ok(), !each.failsRead) << read.error;
        // A failed read gives up the good "keep" record as well.
        EXPECT_EQ(read.assets.Count(), each.failsRead ? 0u : 1u);
        EXPECT_EQ(Log().errors.size(), each.errorLine ? 1u : 0u);
    }
}

TEST_F(CLRTempManifestTest, AnUnfinishedLastLineIsIgnoredAndCutBeforeTheNextAppend)
{
    // A run killed inside its append leaves "b\t<digest>\t" without a state or line feed.
    WriteJournal("a\t" + DIGEST_A + "\t2\nb\t" + DIGEST_B + "\t");
    CLRManifestRead read = CLRTempManifest::ParseTempManifest(Journal());
    ASSERT_TRUE(read.Ok()) << read.error;
    // Only "a" counts, and the cut-off line does not fail the read, although an empty state on a
    // finished line would.
    EXPECT_EQ(read.assets.Count(), 1u);
    EXPECT_FALSE(read.assets.ContainsKey("b"));

    const std::vector<CLRUpdateObject> next = {{"c", DIGEST_A, "", 0, CLRFileState::Update}};
    ASSERT_TRUE(CLRTempManifest::AppendTempManifest(Journal(), next));
    // The append first cuts the file back to just after its last line feed. Otherwise "c" would be
    // glued onto the remains of "b" and form one broken line.
    EXPECT_EQ(ReadFile(Journal()), "a\t" + DIGEST_A + "\t2\nc\t" + DIGEST_A + "\t2\n");

    // A journal that is one unfinished line is emptied by the next append.
    WriteJournal(std::string(700, 'x'));
    ASSERT_TRUE(CLRTempManifest::AppendTempManifest(Journal(), next));
    EXPECT_EQ(ReadFile(Journal()), "c\t" + DIGEST_A + "\t2\n");
}

TEST_F(CLRTempManifestTest, ClearReplacesTheLocalManifestThenDeletesTheJournal)
{
    const std::string local = P() + "/KodexManifest.txt";
    std::ofstream(local) << "old\t1\t" << DIGEST_A << "\t1\n";
    WriteJournal("new\t" + DIGEST_B + "\t2\n");
    CLRAssetDictionary present;
    present.TryAdd({"new", DIGEST_B, "2", 5, CLRFileState::Update});
    ASSERT_TRUE(CLRTempManifest::ClearTempManifest(Journal(), local, present));
    EXPECT_FALSE(std::filesystem::exists(Journal()));
    // The manifest comes from the records passed in, not from the journal: "2" and size 5 appear
    // only there. The old manifest's line is gone.
    EXPECT_EQ(ReadFile(local), "new\t2\t" + DIGEST_B + "\t5\n");

    // Without a journal, and into a folder that cannot take the manifest: the error is reported.
    std::string whyNot;
    EXPECT_FALSE(CLRTempManifest::ClearTempManifest(Journal(), P() + "/missing/KodexManifest.txt", present, &whyNot));
    EXPECT_FALSE(whyNot.empty());
}

TEST_F(CLRTempManifestTest, AFailedManifestWriteKeepsTheJournal)
{
    WriteJournal("new\t" + DIGEST_B + "\t2\n");
    CLRAssetDictionary present;
    EXPECT_FALSE(CLRTempManifest::ClearTempManifest(Journal(), P() + "/missing/m.txt", present));
    // The journal may go only after the manifest is written. Deleting it first would lose its
    // entries when that write fails.
    EXPECT_TRUE(std::filesystem::exists(Journal()));
}

TEST_F(CLRTempManifestTest, AppendFailureIsReported)
{
    // A folder at the journal's path makes both the append and the read fail; it is not treated as
    // a missing journal.
    std::filesystem::create_directories(Journal());
    const std::vector<CLRUpdateObject> next = {{"c", DIGEST_A, "", 0, CLRFileState::Update}};
    std::string whyNot;
    EXPECT_FALSE(CLRTempManifest::AppendTempManifest(Journal(), next, &whyNot));
    EXPECT_FALSE(whyNot.empty());
    EXPECT_FALSE(CLRTempManifest::ParseTempManifest(Journal()).Ok());
}

}  // namespace
