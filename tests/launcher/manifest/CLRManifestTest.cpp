/*
 * Exercises the manifest reader, the manifest writer and the ordered record dictionary that both
 * work on. A manifest line holds a name, the record's third member, a digest and a size, separated
 * by tabs; tests put such text in a file or pass it as a string, parse it and compare the records.
 * Results show in three places: Ok() with its error text, the dictionary's contents and order, and
 * the error lines gathered by Log(). A bad line is skipped silently, dropped with an error line,
 * or fails the whole read and leaves no records.
 */
#include "launcher/manifest/CLRManifest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "launcher/download/CLRAssetType.h"
#include "tests/launcher/support/LauncherTestState.h"

namespace {

// Two different digests let an assertion tell which of two records for one name survived.
const std::string DIGEST_A = "0CC175B9C0F1B6A831C399E269772661";
const std::string DIGEST_B = "92EB5FFEE6AE2FEC3AD71C777531578F";

class CLRManifestTest : public LauncherTest::LauncherState {
protected:
    std::string Write(const std::string& fileName, const std::string& text)
    {
        const std::string path = P() + "/" + fileName;
        // Binary mode keeps CR and LF bytes exactly as given. The temporary stream is destroyed at
        // the end of this statement, so the file is flushed and closed before the path is
        // returned. An existing file is truncated, which the case loop below relies on when it
        // reuses one name.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // A file that cannot be opened also gives an empty string, so an empty result alone does not
    // prove that the file exists.
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(CLRManifestTest, RecordsCompareFieldByFieldAndEnumsCarryTheirNames)
{
    const CLRUpdateObject record{"a.dll", DIGEST_A, "3", 10, CLRFileState::Normal};
    CLRUpdateObject changed = record;
    EXPECT_EQ(record, changed);
    // Only the state differs now, so the inequality shows that the state takes part in
    // comparisons. The round-trip test below depends on that when it compares whole records.
    changed.fileState = CLRFileState::Update;
    EXPECT_NE(record, changed);
    EXPECT_EQ(CSLib::Utility::ParseEnum<CLRFileState>("Delete"), CLRFileState::Delete);
    EXPECT_EQ(CSLib::Utility::ParseEnum<CLRAssetType>("audio"), CLRAssetType::audio);
    EXPECT_EQ(static_cast<int>(CLRAssetType::ab), 0);
}

TEST_F(CLRManifestTest, WrittenManifestReadsBackInOrderWithEveryStateNormal)
{
    CLRAssetDictionary assets;
    // 5368709120 is 5 * 1024^3, too large for 32 bits; a size cut to 32 bits would come back as
    // 1073741824.
    assets.TryAdd({"z/last.dll", DIGEST_A, "7", 5368709120LL, CLRFileState::Update});
    assets.TryAdd({"a/first.bytes", DIGEST_B, "1.0.3", 0, CLRFileState::Delete});
    assets.TryAdd({"中文/资源.dat", DIGEST_A, "2", 42, CLRFileState::Normal});
    const std::string path = P() + "/KodexManifest.txt";
    ASSERT_TRUE(CLRManifest::WriteManifest(assets, path));

    // Columns do not follow member order: the third member comes before the digest, and the state
    // is not written. "z/last.dll" stays ahead of "a/first.bytes", so records are written in
    // insertion order, not sorted.
    EXPECT_EQ(ReadFile(path), "z/last.dll\t7\t" + DIGEST_A + "\t5368709120\n" + "a/first.bytes\t1.0.3\t" + DIGEST_B +
                                  "\t0\n" + "中文/资源.dat\t2\t" + DIGEST_A + "\t42\n");
    // The writer goes through a neighbouring ".tmp" file, which must be gone after a successful
    // write.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    const CLRManifestRead read = CLRManifest::ParseManifest(path);
    ASSERT_TRUE(read.Ok()) << read.error;
    ASSERT_EQ(read.assets.Count(), 3u);
    std::size_t index = 0;
    for (const CLRUpdateObject& record : read.assets) {
        CLRUpdateObject expected = assets.Records()[index++];
        // The text has no state column, so the reader gives Normal to records that were written as
        // Update or Delete. The other members must match exactly.
        expected.fileState = CLRFileState::Normal;
        EXPECT_EQ(record, expected);
    }
    // A rewrite replaces the whole file, even with fewer records.
    ASSERT_TRUE(CLRManifest::WriteManifest(CLRAssetDictionary(), path));
    EXPECT_EQ(ReadFile(path), "");
}

TEST_F(CLRManifestTest, LineEndingsSkippedLinesAndTheFirstOccurrence)
{
    // Three records come out of this text: "a" after the skipped byte order mark, "b" although it
    // ends in a lone CR, and "c", whose " +30 " is trimmed and read as 30. The lines with three
    // and five fields and the blank line are skipped, and the second "a" loses to the first. The
    // mark is a separate literal because the letter "a" would otherwise be read as one more digit
    // of the hex escape.
    const std::string text =
        "\xEF\xBB\xBF"
        "a\t1\t" +
        DIGEST_A + "\t10\r\n" + "b\t1\t" + DIGEST_A + "\t20\r" + "three\tfields\tonly\n" + "five\t1\t" + DIGEST_A +
        "\t5\textra\n\n" + "a\t9\t" + DIGEST_B + "\t99\n" + "c\t2\t" + DIGEST_B + "\t +30 \n";
    const CLRManifestRead read = CLRManifest::ParseManifest(Write("m.txt", text));
    ASSERT_TRUE(read.Ok()) << read.error;
    ASSERT_EQ(read.assets.Count(), 3u);
    EXPECT_EQ(read.assets.Records()[0], (CLRUpdateObject{"a", DIGEST_A, "1", 10, CLRFileState::Normal}));
    EXPECT_EQ(read.assets.Records()[1].name, "b");
    EXPECT_EQ(read.assets.Records()[2].size, 30);
    // Lines with the wrong number of fields and repeated names are normal input and leave no error
    // line.
    EXPECT_TRUE(Log().errors.empty());
}

TEST_F(CLRManifestTest, ServerCopySplitsAtLineFeedOnlyAndACarriageReturnBeforeItIsABlank)
{
    const std::string text = "a\t1\t" + DIGEST_A + "\t10\r\nb\r2\t1\t" + DIGEST_A + "\t20\r\n";
    // Unlike the file reader, this parser does not end a line at a lone CR, so "b\r2" stays one
    // name. The CR after "10" ends up in the size field and is trimmed there, which still gives
    // 10.
    const CLRManifestRead read = CLRManifest::ParseManifestText(text, "remote");
    ASSERT_TRUE(read.Ok()) << read.error;
    ASSERT_EQ(read.assets.Count(), 2u);
    EXPECT_EQ(read.assets.Records()[0].size, 10);
    EXPECT_EQ(read.assets.Records()[1].name, "b\r2");
}

TEST_F(CLRManifestTest, MissingFileIsEmptyAndUnreadableFileIsAnError)
{
    // A path with nothing at it reads as an empty manifest without error, while a folder at the
    // path counts as a failed read.
    const CLRManifestRead missing = CLRManifest::ParseManifest(P() + "/none.txt");
    EXPECT_TRUE(missing.Ok());
    EXPECT_TRUE(missing.assets.Empty());

    std::filesystem::create_directories(P() + "/folder.txt");
    const CLRManifestRead folder = CLRManifest::ParseManifest(P() + "/folder.txt");
    EXPECT_FALSE(folder.Ok());
    // The count covers both reads, so it also shows that the missing file logged nothing.
    EXPECT_EQ(Log().errors.size(), 1u);
}

TEST_F(CLRManifestTest, HostileLinesAreDroppedWithAnErrorLineOrFailTheRead)
{
    // A bad name costs only its own line, but a bad size fails the read; in this table a failed
    // read also logs an error line.
    struct Case {
        const char* what;
        // A std::string, not a char pointer, because the NUL case has a zero byte inside the name
        // and needs an explicit length.
        std::string line;
        bool failsRead;
        bool errorLine;
    };
    // 9223372036854775808 is 2^63, one more than a signed 64-bit size can hold. "empty size" still
    // has four fields, so its size is parsed and fails, whereas the extra tab in "blank size"
    // makes five fields and the line is skipped first. In "a/..b/..." no segment is exactly "..",
    // so the name is accepted.
    const Case cases[] = {
        {"parent segment", "../../etc/passwd\t1\tD\t1", false, true},
        {"inner parent segment", "a/../../b\t1\tD\t1", false, true},
        {"trailing parent segment", "a/..\t1\tD\t1", false, true},
        {"absolute", "/etc/passwd\t1\tD\t1", false, true},
        {"backslash", "a\\..\\b\t1\tD\t1", false, true},
        {"drive prefix", "C:evil\t1\tD\t1", false, true},
        {"NUL", std::string("a\0b", 3) + "\t1\tD\t1", false, true},
        {"empty name", "\t1\tD\t1", false, true},
        {"download suffix", "a.dll.clrpart\t1\tD\t1", false, true},
        {"not UTF-8", "a\xFF\xFE.dll\t1\tD\t1", false, true},
        {"overlong UTF-8", "a\xC0\xAF\t1\tD\t1", false, true},
        {"letters in size", "a\t1\tD\t12x", true, true},
        {"negative size", "a\t1\tD\t-5", true, true},
        {"size overflows", "a\t1\tD\t9223372036854775808", true, true},
        {"empty size", "a\t1\tD\t", true, true},
        {"blank size", "a\t1\tD\t \t", false, false},  // five fields: skipped
        {"missing field", "a\t1\tD", false, false},
        {"dots in a name", "a/..b/...\t1\tD\t1", false, false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        // Cleared for each case, so that the count at the end belongs to this case alone.
        Log().errors.clear();
        // The good line comes first: it must survive a dropped neighbour, and it must be gone when
        // the read fails, which shows that a failed read hands out no partial result.
        const std::string text = "keep\t1\t" + DIGEST_A + "\t1\n" + each.line + "\n";
        const CLRManifestRead local = CLRManifest::ParseManifest(Write("hostile.txt", text));
        const CLRManifestRead remote = CLRManifest::ParseManifestText(text, "remote");
        for (const CLRManifestRead* read : {&local, &remote}) {
            EXPECT_EQ(read->Ok(), !each.failsRead) << read->error;
            if (each.failsRead) {
                EXPECT_TRUE(read->assets.Empty());
            } else {
                EXPECT_TRUE(read->assets.ContainsKey("keep"));
                // Only the "dots in a name" line is valid and adds a second record. The
                // std::string makes this a comparison of text instead of pointers.
                EXPECT_EQ(read->assets.Count(), std::string(each.what) == "dots in a name" ? 2u : 1u);
            }
        }
        // The same text is parsed twice, as a file and as a string, and each read logs one line,
        // hence two.
        EXPECT_EQ(Log().errors.size(), each.errorLine ? 2u : 0u);
    }
}

TEST_F(CLRManifestTest, DuplicateLineWithABadSizeDoesNotFailBecauseTheFirstWins)
{
    // The second "a" is discarded as a duplicate before its size can matter. The same kind of size
    // on a first occurrence, such as "12x" above, fails the read.
    const std::string text = "a\t1\t" + DIGEST_A + "\t10\na\t1\t" + DIGEST_A + "\tbad\n";
    const CLRManifestRead read = CLRManifest::ParseManifestText(text, "remote");
    EXPECT_TRUE(read.Ok());
    EXPECT_EQ(read.assets.Count(), 1u);
}

TEST_F(CLRManifestTest, WriteErrorsAreReportedAndLeaveTheOldManifest)
{
    CLRAssetDictionary assets;
    assets.TryAdd({"a", DIGEST_A, "1", 1, CLRFileState::Normal});
    std::string whyNot;
    // The writer does not create missing parent folders. The failure is reported twice, through
    // the optional text argument and as one error line.
    EXPECT_FALSE(CLRManifest::WriteManifest(assets, P() + "/no/such/dir/m.txt", &whyNot));
    EXPECT_FALSE(whyNot.empty());
    EXPECT_EQ(Log().errors.size(), 1u);

    // A folder in the way of the temporary file: the old manifest stays as it was.
    const std::string path = Write("m.txt", "old\t1\t" + DIGEST_B + "\t2\n");
    std::filesystem::create_directories(path + ".tmp");
    EXPECT_FALSE(CLRManifest::WriteManifest(assets, path, &whyNot));
    // The failure happens before the target is touched, so the old bytes must still be there
    // unchanged.
    EXPECT_EQ(ReadFile(path), "old\t1\t" + DIGEST_B + "\t2\n");
}

TEST_F(CLRManifestTest, ForceManifestKeepsTheRecordsNamedInTheRemoteForceSet)
{
    CLRAssetDictionary assets;
    assets.TryAdd({"wake.ogg", DIGEST_A, "1", 1, CLRFileState::Normal});
    assets.TryAdd({"force.ogg", DIGEST_B, "2", 2, CLRFileState::Normal});
    CLRAssetDictionary forceRemote;
    forceRemote.TryAdd({"force.ogg", DIGEST_A, "9", 9, CLRFileState::Normal});
    CLRAssetDictionary force;
    force.TryAdd({"force.ogg", "OLD", "0", 0, CLRFileState::Normal});
    // The remote set only selects names; the records themselves come from the full dictionary.
    // "force.ogg" therefore ends with DIGEST_B, "2" and size 2, not the remote size 9 or the
    // earlier "OLD" entry, and "wake.ogg" is left out.
    CLRManifest::WriteForceManifest(assets, forceRemote, force);
    ASSERT_EQ(force.Count(), 1u);
    EXPECT_EQ(*force.Find("force.ogg"), assets.Records()[1]);
}

TEST(CLRAssetDictionaryTest, KeepsInsertionOrderThroughReplaceAndRemove)
{
    CLRAssetDictionary assets;
    for (const char* name : {"c", "a", "b", "d"}) {
        EXPECT_TRUE(assets.TryAdd({name, "", "", 0, CLRFileState::Normal}));
    }
    // TryAdd refuses a name that is present, while Set overwrites it in place and appends a new
    // one. From c, a, b, d the steps give c, a, b, d, e, and removing "c" leaves a, b, d, e.
    EXPECT_FALSE(assets.TryAdd({"a", "second", "", 0, CLRFileState::Normal}));
    assets.Set({"a", "replaced", "", 0, CLRFileState::Normal});
    assets.Set({"e", "", "", 0, CLRFileState::Normal});
    EXPECT_TRUE(assets.Remove("c"));
    EXPECT_FALSE(assets.Remove("c"));
    std::string order;
    for (const CLRUpdateObject& record : assets) {
        order += record.name;
    }
    EXPECT_EQ(order, "abde");
    EXPECT_EQ(assets.Find("a")->HashOrMD5, "replaced");
    // Removing "c" moves "d" from index 3 to index 2, so this lookup fails if the name index is
    // not adjusted after a removal.
    EXPECT_EQ(assets.Find("d")->name, "d");
    EXPECT_EQ(assets.Find("c"), nullptr);
}

TEST_F(CLRManifestTest, LargeFileReadsLikeOneTextAcrossItsPieces)
{
    // Several times the reader's buffer, a line longer than it, and CR LF endings throughout.
    std::string text = "\xEF\xBB\xBF";
    const std::size_t lines = 30000;
    // The name is 5 + 614400 = 614405 bytes long, so this one line has to be put together from
    // several pieces.
    const std::string longName = "long/" + std::string(600 * 1024, 'n');
    // The size equals the line's number, so a lost, doubled or wrongly split line shows as a
    // mismatch at the exact record.
    for (std::size_t index = 1; index <= lines; ++index) {
        const std::string name = index == 12345 ? longName : "dir/file" + std::to_string(index);
        text += name + "\t1\t" + DIGEST_A + "\t" + std::to_string(index) + "\r\n";
    }
    const std::string path = Write("Large.txt", text);
    const CLRManifestRead read = CLRManifest::ParseManifest(path);
    ASSERT_TRUE(read.Ok()) << read.error;
    ASSERT_EQ(read.assets.Count(), lines);
    for (std::size_t index = 1; index <= lines; ++index) {
        const CLRUpdateObject& record = read.assets.Records()[index - 1];
        ASSERT_EQ(record.size, static_cast<std::int64_t>(index));
        ASSERT_EQ(record.name, index == 12345 ? longName : "dir/file" + std::to_string(index));
        ASSERT_EQ(record.HashOrMD5, DIGEST_A);
    }

    // A bad size deep in the file names its line; a BOM there is part of the name, not skipped.
    const std::string bad = text + "\xEF\xBB\xBFlate\t1\t" + DIGEST_A + "\t5\n" + "x\t1\t" + DIGEST_A + "\t-1\n";
    const CLRManifestRead failed = CLRManifest::ParseManifest(Write("Bad.txt", bad));
    EXPECT_FALSE(failed.Ok());
    // Line numbers count from 1: 30000 good lines, then "late" as 30001 and the bad size as 30002.
    EXPECT_NE(failed.error.find("第" + std::to_string(lines + 2) + "行"), std::string::npos) << failed.error;
    // The last line here has no line feed and is still read as a record, unlike an unfinished last
    // line in the temporary journal.
    const CLRManifestRead bom =
        CLRManifest::ParseManifest(Write("Bom.txt", text + "\xEF\xBB\xBFlate\t1\t" + DIGEST_A + "\t5"));
    ASSERT_TRUE(bom.Ok()) << bom.error;
    EXPECT_NE(bom.assets.Find("\xEF\xBB\xBFlate"), nullptr);
}

TEST(CLRAssetDictionaryTest, ManyRecordsStayFoundThroughGrowthAndRemovals)
{
    CLRAssetDictionary assets;
    const int count = 1500;
    for (int index = 0; index < count; ++index) {
        ASSERT_TRUE(assets.TryAdd({"n" + std::to_string(index), "", "", index, CLRFileState::Normal}));
    }
    // Removes indices 0, 3, up to 1497, which is 500 of the 1500 records, spread over the whole
    // range.
    for (int index = 0; index < count; index += 3) {
        ASSERT_TRUE(assets.Remove("n" + std::to_string(index)));
    }
    // Sizes were given in insertion order, so strictly rising values show that the removals did
    // not reorder the remaining records.
    std::int64_t previous = -1;
    for (const CLRUpdateObject& record : assets) {
        EXPECT_GT(record.size, previous);
        EXPECT_NE(record.size % 3, 0);
        previous = record.size;
    }
    for (int index = 0; index < count; ++index) {
        const CLRUpdateObject* found = assets.Find("n" + std::to_string(index));
        if (index % 3 == 0) {
            EXPECT_EQ(found, nullptr) << index;
        } else {
            ASSERT_NE(found, nullptr) << index;
            EXPECT_EQ(found->size, index);
        }
    }
    // "n1" is still present and is refused. "n0" was removed, so it is accepted as new and goes to
    // the end instead of its old place.
    EXPECT_FALSE(assets.TryAdd({"n1", "", "", 0, CLRFileState::Normal}));
    EXPECT_TRUE(assets.TryAdd({"n0", "", "", 0, CLRFileState::Normal}));
    EXPECT_EQ(assets.Records().back().name, "n0");
}

}  // namespace
