/*
 * Checks that a zip package opens only with a usable app.json, and that files are then read from
 * its assets folder alone. The tests build small archives from entry lists, on disk where a path
 * or address matters and in memory otherwise. PackageFileReader is tried both on a package handed
 * to it and on the process-wide current one, which a test has to set and clear itself.
 */
#include "engine/storage/ApplicationPackage.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/storage/PackageFileReader.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/ZipWriter.h"

using Engine::ApplicationPackage;
using Engine::PackageFileReader;

namespace {

// The settings cover text, number, boolean and array, because each kind is expected back as text.
// The blank inside the endpoints array matters: the value is expected back without it.
const char* const kDescriptor = R"({
  "applicationId": "com.example.lizard",
  "version": "1.2.3+45",
  "startScene": "scenes/Start.scene.json",
  "buildSettings": {"serverCdn": "https://cdn1.example.test", "retries": 3, "beta": false,
                    "endpoints": ["a", "b"]}
})";

// The entries are chosen for their edge cases: a byte-order mark, an empty file, a folder entry
// and a file beside the content root. main.dat starts with a zero byte, so its length of 3 is
// passed explicitly; without it the string would end before its first byte.
TestSupport::ZipEntries ValidPackage()
{
    return {{"app.json", kDescriptor},
            {"scenes/Start.scene.json", "{}"},
            {"assets/op_id.txt", "7"},
            {"assets/game_region.txt", "\xEF\xBB\xBF TW \n"},
            {"assets/empty.txt", ""},
            {"assets/Kodex/", ""},
            {"assets/Kodex/main.dat", std::string("\x00\x01\x02", 3)},
            {"secret.txt", "outside the content root"}};
}

// Uses EXPECT_TRUE because the ASSERT macros return without a value and so can't be used in a
// function that returns one. After a failed open the caller still gets a package, but a closed
// one.
std::shared_ptr<ApplicationPackage> OpenValid()
{
    auto package = std::make_shared<ApplicationPackage>();
    EXPECT_TRUE(package->OpenMemory(TestSupport::ZipBytes(ValidPackage()))) << package->ErrorText();
    return package;
}

}  // namespace

TEST(ApplicationPackageTest, ValidPackageExposesItsDescriptor)
{
    TestSupport::TemporaryDirectory dir("package");
    const std::string path = (dir.Path() / "app.pkg").string();
    TestSupport::WriteZip(path, ValidPackage());

    ApplicationPackage package;
    ASSERT_TRUE(package.Open(path)) << package.ErrorText();
    EXPECT_TRUE(package.IsOpen());
    EXPECT_EQ(package.ErrorText(), "");
    EXPECT_EQ(package.Path(), path);
    EXPECT_EQ(package.ApplicationId(), "com.example.lizard");
    EXPECT_EQ(package.VersionText(), "1.2.3+45");
    EXPECT_EQ(package.StartScene(), "scenes/Start.scene.json");
    // The address is built from the path given to Open, which is why this test needs a real file.
    EXPECT_EQ(package.ContentRootUrl(), "jar:file://" + path + "!/assets/");

    EXPECT_EQ(package.BuildSetting("serverCdn"), "https://cdn1.example.test");
    EXPECT_EQ(package.BuildSetting("retries"), "3");
    EXPECT_EQ(package.BuildSetting("beta"), "false");
    // Text settings come back without quotes, the other kinds as compact JSON.
    EXPECT_EQ(package.BuildSetting("endpoints"), R"(["a","b"])");
    EXPECT_EQ(package.BuildSetting("missing"), std::nullopt);
    EXPECT_EQ(package.BuildSettingOr("missing", "fallback"), "fallback");
    EXPECT_EQ(package.BuildSettingKeys(), (std::vector<std::string>{"beta", "endpoints", "retries", "serverCdn"}));

    // These are JSON pointers: indexes count from zero, so 1 is "b" and 9 is past the end. Text
    // without a leading slash is no pointer and gives no value instead of an error.
    EXPECT_EQ(package.DescriptorValue("/buildSettings/endpoints/1"), "b");
    EXPECT_EQ(package.DescriptorValue("/version"), "1.2.3+45");
    EXPECT_EQ(package.DescriptorValue("/buildSettings/endpoints/9"), std::nullopt);
    EXPECT_EQ(package.DescriptorValue("not a pointer"), std::nullopt);
    EXPECT_NE(package.DescriptorText().find("com.example.lizard"), std::string::npos);
}

TEST(ApplicationPackageTest, BadPackagesGiveClearErrors)
{
    TestSupport::TemporaryDirectory dir("package");
    // Returns the path it wrote, so that an archive can be made right inside the table of cases.
    const auto zipWith = [&](const char* file, const TestSupport::ZipEntries& entries) {
        const std::string path = (dir.Path() / file).string();
        TestSupport::WriteZip(path, entries);
        return path;
    };
    const std::string notZip = (dir.Path() / "notzip.pkg").string();
    // The unnamed stream closes at the end of the statement, so the text is on disk before Open
    // reads it.
    std::ofstream(notZip) << "MZ this is some other kind of file";
    // Deep enough that keeping or printing a setting's value by recursion overflows the stack.
    const std::string deepSettings = R"({"applicationId": "a", "version": "1", "buildSettings": {"deep": )" +
                                     std::string(170000, '[') + std::string(170000, ']') + "}}";

    struct Case {
        std::string path;
        const char* expected;
    };
    // Each expected text is only a part of the message. A version of 1 counts as absent because it
    // is a number, not text, and a start scene must name an entry that is in the archive.
    const Case cases[] = {
        {(dir.Path() / "missing.pkg").string(), "archive not found"},
        {notZip, "not a zip archive"},
        {zipWith("nodesc.pkg", {{"assets/op_id.txt", "7"}}), "app.json is missing"},
        {zipWith("badjson.pkg", {{"app.json", "{\"applicationId\": "}}), "app.json is not valid JSON"},
        {zipWith("array.pkg", {{"app.json", "[1, 2]"}}), "app.json is not a JSON object"},
        {zipWith("noid.pkg", {{"app.json", R"({"version": "1.0"})"}}), "no text \"applicationId\""},
        {zipWith("badid.pkg", {{"app.json", R"({"applicationId": "../x", "version": "1"})"}}),
         "\"applicationId\" must"},
        {zipWith("nover.pkg", {{"app.json", R"({"applicationId": "a", "version": 1})"}}), "no text \"version\""},
        {zipWith("settings.pkg", {{"app.json", R"({"applicationId": "a", "version": "1", "buildSettings": []})"}}),
         "\"buildSettings\" must be an object"},
        {zipWith("scene.pkg", {{"app.json", R"({"applicationId": "a", "version": "1", "startScene": "s.json"})"}}),
         "start scene \"s.json\" is not in the package"},
        {zipWith("deep.pkg", {{"app.json", deepSettings}}),
         "app.json is not valid JSON: it nests deeper than 256 levels"},
    };
    for (const Case& c : cases) {
        ApplicationPackage package;
        EXPECT_FALSE(package.Open(c.path)) << c.path;
        EXPECT_FALSE(package.IsOpen());
        EXPECT_NE(package.ErrorText().find(c.expected), std::string::npos) << c.path << " -> " << package.ErrorText();
        // A failed open must leave no half-read state: no identifier, and no files to be found
        // through a reader.
        EXPECT_EQ(package.ApplicationId(), "");
        // The package lives on the stack, so the shared pointer gets a deleter that does nothing;
        // the default one would delete a local object.
        EXPECT_FALSE(
            PackageFileReader(std::shared_ptr<const ApplicationPackage>(&package, [](auto*) {})).Exists("op_id.txt"));
    }
}

TEST(ApplicationPackageTest, ApplicationIdMustBeOneSafeFolderName)
{
    for (const char* good : {"a", "com.example.game", "Game_2-b"}) {
        EXPECT_TRUE(ApplicationPackage::IsValidApplicationId(good)) << good;
    }
    // The last name ends in a two-byte UTF-8 letter, so letters outside ASCII are refused as well.
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "a b", "spiel\xC3\xA9"}) {
        EXPECT_FALSE(ApplicationPackage::IsValidApplicationId(bad)) << bad;
    }
}

TEST(PackageFileReaderTest, ReadsUnderTheContentRootOnly)
{
    const std::shared_ptr<ApplicationPackage> package = OpenValid();
    EXPECT_EQ(package->ContentRootUrl(), "");  // in memory: no address
    const PackageFileReader reader(package);
    ASSERT_TRUE(reader.IsReady());

    struct Case {
        const char* path;
        bool exists;
        std::string text;
    };
    // Backslashes work as separators and a leading slash is ignored. The two paths with ".." name
    // entries that are in the archive, so they prove that the reader stays below assets. Since an
    // absent file also reads as empty text, the exists column is what tells it from empty.txt.
    const Case cases[] = {
        {"op_id.txt", true, "7"},
        {"game_region.txt", true, " TW \n"},  // the byte-order mark is dropped, the blanks are the caller's
        {"empty.txt", true, ""},
        {"Kodex\\main.dat", true, std::string("\x00\x01\x02", 3)},
        {"/op_id.txt", true, "7"},
        {"missing.txt", false, ""},
        {"Kodex", false, ""},
        {"", false, ""},
        {"../secret.txt", false, ""},
        {"../app.json", false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reader.Exists(c.path), c.exists) << c.path;
        EXPECT_EQ(reader.ReadAllText(c.path), c.text) << c.path;
    }
    // Three bytes of byte-order mark and five of text make 8; only ReadAllText drops the mark.
    EXPECT_EQ(reader.ReadAllBytes("game_region.txt").size(), 8u);  // bytes are kept exactly
}

TEST(PackageFileReaderTest, FollowsTheCurrentPackage)
{
    ApplicationPackage::SetCurrent(nullptr);
    PackageFileReader reader;
    EXPECT_FALSE(reader.IsReady());
    EXPECT_EQ(reader.ReadAllText("op_id.txt"), "");  // no package: empty, logged, no crash

    ApplicationPackage::SetCurrent(OpenValid());
    // A reader made while there was no package does not notice a later SetCurrent; it needs Init.
    // One constructed afterwards finds the package at once.
    EXPECT_FALSE(reader.IsReady());
    reader.Init();
    EXPECT_TRUE(reader.IsReady());
    EXPECT_EQ(reader.ReadAllText("op_id.txt"), "7");
    EXPECT_EQ(PackageFileReader().ReadAllText("op_id.txt"), "7");
    ApplicationPackage::SetCurrent(nullptr);
}
