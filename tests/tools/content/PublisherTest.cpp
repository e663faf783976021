/*
 * Publishes small source folders into a CDN folder and checks the version folders, manifests and
 * reports that result. A test writes src, publishes it, changes src and publishes again, so the
 * outcome of a later call depends on what earlier ones left in cdn. Manifests are read back with
 * the launcher's parser, which ties the written format to its reader. Further tests cover refused
 * input, progress calls and the removal of abandoned staging folders, and a separate test pins how
 * versions are ordered.
 */
#include "tools/content/Publisher.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/wait.h>
#include <unistd.h>

#include "cslib/security/CMd5.h"
#include "launcher/manifest/CLRManifest.h"
#include "tests/tools/content/support/ContentTestDir.h"
#include "tools/content/StagingFolder.h"
#include "tools/content/VersionFolders.h"

namespace {

namespace fs = std::filesystem;
using namespace PelagoContent;
using CSLib::Security::CMd5;

class PublisherTest : public ContentTest::ContentTestDir {
protected:
    // Source and target are always src and cdn below Root(), so a test makes the next version by
    // editing src between calls. A null report is allowed for callers that only need the result.
    Result PublishVersion(const std::string& kind, const std::string& version, PublishReport* report = nullptr,
                          bool force = false)
    {
        PublishOptions options{kind, version, Root() / "src", Root() / "cdn"};
        options.force = force;
        return Publish(options, report);
    }

    // A parse error is reported with EXPECT because ASSERT cannot be used in a function that
    // returns a value. The caller then goes on with whatever records were read.
    CLRAssetDictionary ManifestOf(const std::string& kind, const std::string& version)
    {
        const fs::path path = VersionFolders::ManifestOf(Root() / "cdn" / kind, version);
        CLRManifestRead read = CLRManifest::ParseManifestText(Read(path), path.string());
        EXPECT_TRUE(read.Ok()) << read.error;
        return read.assets;
    }
};

// Version 2 covers each fate a file can have: main.dat changes, new.bin is added, gone.txt is
// removed and sub/code.dll stays as it was.
TEST_F(PublisherTest, SecondVersionHoldsOnlyChangedAndAddedFilesAndCarriesVersionsForward)
{
    Write("src/Main.DAT", "main v1");
    Write("src/Sub/Code.dll", "code");
    Write("src/gone.txt", "removed in v2");
    PublishReport first;
    ASSERT_TRUE(PublishVersion("Kodex", "1", &first).Ok());
    EXPECT_FALSE(first.baseVersion);
    EXPECT_EQ(first.copied.size(), 3u);
    // Names of kind Kodex are published in lower case, folders included: Sub/Code.dll becomes
    // sub/code.dll.
    EXPECT_EQ(FilesIn(Root() / "cdn/Kodex/version_1"),
              (std::vector<std::string>{"ResourceManifest_hash.txt", "gone.txt", "main.dat", "sub/code.dll"}));

    Write("src/Main.DAT", "main v2");
    Write("src/new.bin", "added");
    fs::remove(Root() / "src/gone.txt");
    PublishReport second;
    ASSERT_TRUE(PublishVersion("Kodex", "2", &second).Ok());
    EXPECT_EQ(second.baseVersion, "1");
    EXPECT_EQ(second.copied, (std::vector<std::string>{"main.dat", "new.bin"}));
    EXPECT_EQ(second.unchanged, 1u);
    EXPECT_EQ(second.removed, std::vector<std::string>{"gone.txt"});
    // The unchanged sub/code.dll is not copied again. A client finds it through the manifest,
    // whose record still names version 1.
    EXPECT_EQ(FilesIn(Root() / "cdn/Kodex/version_2"),
              (std::vector<std::string>{"ResourceManifest_hash.txt", "main.dat", "new.bin"}));
    EXPECT_EQ(Read(Root() / "cdn/Kodex/version_2/main.dat"), "main v2");

    const CLRAssetDictionary manifest = ManifestOf("Kodex", "2");
    struct Expected {
        const char* name;
        const char* version;
        const char* content;
    };
    const Expected expected[] = {
        {"main.dat", "2", "main v2"}, {"new.bin", "2", "added"}, {"sub/code.dll", "1", "code"}};
    // Together with the lookups below, the exact count proves that gone.txt has no record left.
    // ASSERT guards the loop.
    ASSERT_EQ(manifest.Count(), std::size(expected));
    for (const Expected& each : expected) {
        const CLRUpdateObject* record = manifest.Find(each.name);
        ASSERT_NE(record, nullptr) << each.name;
        EXPECT_EQ(record->version, each.version) << each.name;
        EXPECT_EQ(record->HashOrMD5, CMd5::EncodeString(each.content)) << each.name;
        EXPECT_EQ(record->size, static_cast<std::int64_t>(std::string(each.content).size())) << each.name;
        // Digests are written in upper-case hex, so no character from a to f may occur.
        const std::string& digest = record->HashOrMD5;
        EXPECT_TRUE(std::none_of(digest.begin(), digest.end(), [](char c) { return c >= 'a' && c <= 'z'; }));
    }
}

// Kinds other than Kodex keep their capitals, as UI/Logo.ab shows. The versions 9, 10 and 30 are
// chosen so that sorting as text, with 9 after 10, or taking the newest as base would give a wrong
// result.
TEST_F(PublisherTest, OtherKindsKeepTheirNamesAndTheBaseIsTheHighestVersionBelow)
{
    Write("src/UI/Logo.ab", "logo");
    for (const char* version : {"9", "10", "30"}) {
        ASSERT_TRUE(PublishVersion("AssetBundles", version).Ok()) << version;
    }
    EXPECT_EQ(FilesIn(Root() / "cdn/AssetBundles/version_9"),
              (std::vector<std::string>{"ResourceManifest_hash.txt", "UI/Logo.ab"}));
    // 10 above 9 as numbers, and 30 is no base for 11; below 30, 11 is a rollback and needs force.
    Write("src/UI/Logo.ab", "logo 11");
    PublishReport report;
    ASSERT_TRUE(PublishVersion("AssetBundles", "11", &report, true).Ok());
    EXPECT_EQ(report.baseVersion, "10");

    // The fifth field names the base version. Left out, it would be 11, the highest below 12;
    // given as 9 it wins over that choice.
    PublishOptions explicitBase{"AssetBundles", "12", Root() / "src", Root() / "cdn", std::string("9")};
    // Version 30 is still the highest published, so 12 and 13 are rollbacks and need force even
    // with a base given.
    explicitBase.force = true;
    ASSERT_TRUE(Publish(explicitBase, &report).Ok());
    EXPECT_EQ(report.baseVersion, "9");
    explicitBase.version = "13";
    // Version 8 was never published, so there is no manifest to compare with. An explicit base
    // that is missing is an error, not a fall back to another version.
    explicitBase.baseVersion = "8";
    const Result missing = Publish(explicitBase);
    EXPECT_NE(missing.error.find("base version 8 has no manifest"), std::string::npos) << missing.error;
}

TEST_F(PublisherTest, ExistingVersionFolderIsKeptUnlessTheContentIsTheSameOrForced)
{
    Write("src/a.txt", "one");
    ASSERT_TRUE(PublishVersion("Kodex", "1").Ok());
    PublishReport again;
    ASSERT_TRUE(PublishVersion("Kodex", "1", &again).Ok());
    // The same content again counts as success and is marked in the report, so repeating a publish
    // needs no force.
    EXPECT_TRUE(again.alreadyPublished);

    // One file changed and one added: either would make version 1 differ from what is published,
    // and the refusal must leave the old bytes in place.
    Write("src/a.txt", "two");
    Write("src/b.txt", "new");
    const Result refused = PublishVersion("Kodex", "1");
    EXPECT_NE(refused.error.find("--force"), std::string::npos) << refused.error;
    EXPECT_EQ(Read(Root() / "cdn/Kodex/version_1/a.txt"), "one");

    fs::remove(Root() / "src/b.txt");
    ASSERT_TRUE(PublishVersion("Kodex", "1", nullptr, true).Ok());
    EXPECT_EQ(Read(Root() / "cdn/Kodex/version_1/a.txt"), "two");
    // Listing the whole kind folder, not just the version, shows that replacing it left neither a
    // staging folder nor a copy of the old version behind.
    EXPECT_EQ(FilesIn(Root() / "cdn/Kodex"),
              (std::vector<std::string>{"version_1/ResourceManifest_hash.txt", "version_1/a.txt"}));
}

TEST_F(PublisherTest, UnsafeInputIsRefusedWithAClearErrorAndNothingIsWritten)
{
    Write("src/ok.txt", "fine");
    // The arrange function may be empty, for cases where the kind, the version or the CDN path is
    // already the fault.
    struct Case {
        const char* what;
        std::string kind;
        std::string version;
        std::function<void()> arrange;
        const char* message;
    };
    // The long version has 19 digits, one more than the limit of 18. Version 01 is refused
    // although it is a number, because it would name a second folder for version 1.
    const Case cases[] = {
        {"version leaving the kind folder", "Kodex", "../x", {}, "must be a whole number"},
        {"version with a slash", "Kodex", "1/2", {}, "must be a whole number"},
        {"dot-dot version", "Kodex", "..", {}, "must be a whole number"},
        {"empty version", "Kodex", "", {}, "must be a whole number"},
        {"version not a number", "Kodex", "abc", {}, "must be a whole number"},
        {"negative version", "Kodex", "-1", {}, "must be a whole number"},
        {"version after a blank", "Kodex", " 1", {}, "must be a whole number"},
        {"fractional version", "Kodex", "1.5", {}, "must be a whole number"},
        {"full-width digit", "Kodex", "\xEF\xBC\x92", {}, "must be a whole number"},
        {"leading zero, a second folder for 1", "Kodex", "01", {}, "without leading zeros"},
        {"more digits than a version has", "Kodex", "1234567890123456789", {}, "at most 18 digits"},
        {"CDN folder inside the source", "Kodex", "1", {}, "lies inside --source"},
        {"kind with a slash", "a/b", "1", {}, "must be one folder name"},
        {"backslash in a name", "Kodex", "1", [&] { Write("src/evil\\..\\x", "x"); }, "could leave its folder"},
        {"part-file suffix", "Kodex", "1", [&] { Write("src/a.clrpart", "x"); }, "could leave its folder"},
        {"tab in a name", "Kodex", "1", [&] { Write("src/a\tb", "x"); }, "control character"},
        {"symbolic link out of the source", "Kodex", "1",
         [&] { fs::create_symlink(Write("outside.txt", "secret"), Root() / "src/link.txt"); }, "symbolic link out of"},
        {"names equal in lower case", "Kodex", "1", [&] { Write("src/OK.txt", "x"); }, "same name in lower case"},
        {"a file named as the manifest", "Kodex", "1", [&] { Write("src/ResourceManifest_hash.txt", "x"); },
         "name of the manifest"},
    };
    for (const Case& each : cases) {
        // The source is rebuilt for each case, so a bad file from one case cannot cause the
        // refusal of the next. A link is removed as a link, and its target outside src stays.
        fs::remove_all(Root() / "src");
        Write("src/ok.txt", "fine");
        // Calling an empty std::function throws, hence the test.
        if (each.arrange) {
            each.arrange();
        }
        PublishOptions options{each.kind, each.version, Root() / "src", Root() / "cdn"};
        // The case is picked by the start of its description, so renaming it would silently give
        // it the ordinary CDN folder. The path goes out of src and back in, so a plain comparison
        // with the source as a prefix of the text is not what is tested.
        if (std::string_view(each.what).starts_with("CDN folder")) {
            options.cdn = Root() / "src/../src/cdn";
        }
        const Result result = Publish(options);
        EXPECT_NE(result.error.find(each.message), std::string::npos) << each.what << ": " << result.error;
        // Even the target folder must not exist yet: a check has to refuse the input before the
        // publisher creates anything. The second path is the target of the nested CDN case.
        EXPECT_FALSE(fs::exists(Root() / "cdn")) << each.what;
        EXPECT_FALSE(fs::exists(Root() / "src/cdn")) << each.what;
    }
}

TEST_F(PublisherTest, UnchangedFileMissingFromItsVersionFolderIsPublishedAgain)
{
    Write("src/a.txt", "a");
    Write("src/b.txt", "b");
    ASSERT_TRUE(PublishVersion("Kodex", "1").Ok());
    // Both files have the same content as in version 1, but b.txt is gone from its folder. A
    // record pointing there would send clients to a missing file, so version 2 must carry b.txt
    // itself, while a.txt stays with version 1.
    fs::remove(Root() / "cdn/Kodex/version_1/b.txt");
    PublishReport report;
    ASSERT_TRUE(PublishVersion("Kodex", "2", &report).Ok());
    EXPECT_EQ(report.copied, std::vector<std::string>{"b.txt"});
    EXPECT_EQ(ManifestOf("Kodex", "2").Find("a.txt")->version, "1");
    EXPECT_EQ(ManifestOf("Kodex", "2").Find("b.txt")->version, "2");
}

TEST_F(PublisherTest, SymbolicLinkInsideTheSourceIsPublishedAsItsFile)
{
    Write("src/real.txt", "real");
    // The target is relative to the link's own folder, so it resolves to src/real.txt, inside the
    // source. The CDN gets a regular file with its bytes, not a link.
    fs::create_symlink("real.txt", Root() / "src/alias.txt");
    ASSERT_TRUE(PublishVersion("Tables", "1").Ok());
    EXPECT_EQ(Read(Root() / "cdn/Tables/version_1/alias.txt"), "real");
    EXPECT_FALSE(fs::is_symlink(Root() / "cdn/Tables/version_1/alias.txt"));
}

TEST_F(PublisherTest, ProgressCountsEveryFileCheckedAndEveryFileCopied)
{
    for (int index = 0; index < 5; ++index) {
        Write("src/f" + std::to_string(index), std::to_string(index));
    }
    // This first publish reports no progress; the recorded calls belong to version 2 alone.
    ASSERT_TRUE(PublishVersion("Kodex", "1").Ok());
    Write("src/f2", "changed");
    std::vector<std::string> calls;
    PublishOptions options{"Kodex", "2", Root() / "src", Root() / "cdn"};
    options.progress = [&](std::string_view stage, std::size_t done, std::size_t total) {
        calls.push_back(std::string(stage) + " " + std::to_string(done) + "/" + std::to_string(total));
    };
    ASSERT_TRUE(Publish(options).Ok());
    // All five files are checked against the base, but only f2 differs, so the copying stage
    // counts to 1 and not to 5. The count is reported after each file, starting at 1.
    EXPECT_EQ(calls, (std::vector<std::string>{"checking 1/5", "checking 2/5", "checking 3/5", "checking 4/5",
                                               "checking 5/5", "copying 1/1"}));
}

TEST_F(PublisherTest, ALowerVersionThanTheHighestPublishedNeedsForceButTheSameContentAgainDoesNot)
{
    Write("src/a.txt", "one");
    ASSERT_TRUE(PublishVersion("Kodex", "1").Ok());
    Write("src/a.txt", "two");
    ASSERT_TRUE(PublishVersion("Kodex", "10").Ok());
    PublishReport again;
    // Returns src to the content of version 1, so publishing 1 again below version 10 changes
    // nothing and is let through.
    Write("src/a.txt", "one");
    ASSERT_TRUE(PublishVersion("Kodex", "1", &again).Ok());  // a script run twice
    EXPECT_TRUE(again.alreadyPublished);

    // The content still equals version 1, but version 2 has no folder yet. It would be a new
    // version below 10, so the repeat rule does not apply and force is needed.
    const Result refused = PublishVersion("Kodex", "2");
    EXPECT_NE(refused.error.find("version 10 of Kodex is published, higher than 2; pass --force"), std::string::npos)
        << refused.error;
    EXPECT_FALSE(fs::exists(Root() / "cdn/Kodex/version_2"));
    ASSERT_TRUE(PublishVersion("Kodex", "2", nullptr, true).Ok());
    EXPECT_EQ(Read(Root() / "cdn/Kodex/version_1/a.txt"), "one");
}

// Four staging folders are set up: one of each naming form whose run has ended and one of each
// whose run is still alive. A publish must remove the first pair, report it and leave the second.
TEST_F(PublisherTest, StagingFoldersOfRunsThatDiedAreRemovedThoseOfLiveRunsKept)
{
    Write("src/a.txt", "one");
    const fs::path kindDir = Root() / "cdn/Kodex";
    // Declared outside the block because the path is needed after the StagingFolder object is
    // gone.
    fs::path dead;
    {
        // A run killed mid-copy: its folder stays, its lock goes with it.
        StagingFolder killed;
        ASSERT_TRUE(StagingFolder::Create(kindDir, "staging", killed).Ok());
        dead = killed.Path();
        // Write takes a path below Root(), so the absolute staging path is made relative first.
        Write(dead.lexically_relative(Root()) / "big.bin", "half a copy");
    }
    // The form earlier runs left, with the id of a process that has ended.
    pid_t child = ::fork();
    // The child leaves through _exit, so it runs none of the exit handlers or buffer flushes it
    // inherited from the test process. The wait that follows reaps it; until then its id would
    // still belong to a zombie and could pass for a live process.
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    const fs::path earlier = kindDir / (".version_3.staging-" + std::to_string(child) + "-0");
    fs::create_directories(earlier);
    // This object stays in scope to the end of the test, so its folder belongs to a live run
    // throughout the publish below.
    StagingFolder live;
    ASSERT_TRUE(StagingFolder::Create(kindDir, "staging", live).Ok());
    // The test's own process id is certain to be alive while the publish looks at this folder.
    const fs::path earlierLive = kindDir / (".version_4.staging-" + std::to_string(::getpid()) + "-0");
    fs::create_directories(earlierLive);

    PublishReport report;
    ASSERT_TRUE(PublishVersion("Kodex", "1", &report).Ok());
    // The order in which folders are found in a directory is not fixed, so both lists are sorted
    // before they are compared.
    std::sort(report.leftovers.begin(), report.leftovers.end());
    std::vector<fs::path> expected{dead, earlier};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(report.leftovers, expected);
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_FALSE(fs::exists(earlier));
    EXPECT_TRUE(fs::is_directory(live.Path()));
    EXPECT_TRUE(fs::is_directory(earlierLive));
    EXPECT_EQ(Read(kindDir / "version_1/a.txt"), "one");
    // Folder names stay short whatever the version.
    EXPECT_LT(live.Path().filename().string().size(), 32u);
}

// Parts between dots compare as numbers: 1.2 comes before 1.10 because 2 is less than 10, and 010
// equals 10. When one version runs out of parts the longer one is higher, as with 1.2 and 1.2.1.
// Where the numbers do not decide, the text does, so 1a comes before 1b.
TEST(VersionFoldersTest, VersionsOrderByNumberThenText)
{
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    const Case cases[] = {{"9", "10", -1},      {"10", "10", 0}, {"010", "10", 0}, {"1.2", "1.10", -1},
                          {"1.2", "1.2.1", -1}, {"2", "1.9", 1}, {"b", "a", 1},    {"1a", "1b", -1}};
    for (const Case& each : cases) {
        EXPECT_EQ(VersionFolders::Compare(each.a, each.b), each.order) << each.a << " vs " << each.b;
        // Swapping the arguments must flip the sign, or sorting by this comparison would depend on
        // the input order. Both checks also expect exactly -1, 0 or 1, not just a sign.
        EXPECT_EQ(VersionFolders::Compare(each.b, each.a), -each.order) << each.b << " vs " << each.a;
    }
}

}  // namespace
