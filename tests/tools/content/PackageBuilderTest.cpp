/*
 * Builds packages from small content trees with BuildPackage and checks them from the launcher's
 * side, by opening the result with the engine's own package classes. The fixture writes a complete
 * set of inputs and Options() points at them, so each test changes just what it is about.
 * Successful builds are read back for their header values, settings and files. Refused builds are
 * run from a table in one shared folder, so that loop has to undo what a case created before the
 * next one starts.
 */
#include "tools/content/PackageBuilder.h"

#include <gtest/gtest.h>

#include "engine/storage/ApplicationPackage.h"
#include "engine/storage/BuiltInResources.h"
#include "engine/storage/PackageFileReader.h"
#include "tests/tools/content/support/ContentTestDir.h"

namespace {

namespace fs = std::filesystem;
using namespace PelagoContent;

// The identity files are split on purpose: op_id.txt, op_game_id.txt and AppConfig.txt lie in the
// assets, game_ver.txt in the resources. Dropping either root therefore makes the input
// incomplete.
class PackageBuilderTest : public ContentTest::ContentTestDir {
protected:
    void SetUp() override
    {
        ContentTestDir::SetUp();
        Write("assets/op_id.txt", "2150\n");
        Write("assets/op_game_id.txt", "3091\n");
        Write("assets/AppConfig.txt", "{}");
        Write("resources/game_ver.txt", "1.2.0+5");  // the launcher takes an identity file from the resources too
        Write("assets/KodexManifest.txt", "main.dat\t1\tABC\t3\n");
        // Stored with capitals so that the first test can show the package holds the name in lower
        // case.
        Write("assets/Kodex/Main.DAT", "enc");
        Write("resources/tips.txt", "a tip");
        Write("scenes/start.json", R"({"objects": []})");
        // The number among the strings checks that a setting which is not text is still readable:
        // BuildSetting gives "3" for it.
        Write("settings.json", R"({"PublicKey": "k", "Iv": "i", "serverCdn": "cdn.example/x", "retries": 3})");
    }

    // The fields are set by position, so their order must follow PackageOptions: output,
    // application id, version, build settings, assets, resources, scenes. Each call returns a
    // fresh value that a test can change freely.
    PackageOptions Options() const
    {
        return PackageOptions{Root() / "out/app.pkg", "com.example.game",   "1.2.0+5",        Root() / "settings.json",
                              Root() / "assets",      Root() / "resources", Root() / "scenes"};
    }
};

TEST_F(PackageBuilderTest, PackageOpensAndItsFilesReadThroughThePackageReader)
{
    ASSERT_TRUE(BuildPackage(Options()).Ok());
    // Shared ownership is needed because the file reader and the built-in resources below are both
    // constructed from this same pointer.
    auto package = std::make_shared<Engine::ApplicationPackage>();
    ASSERT_TRUE(package->Open((Root() / "out/app.pkg").string())) << package->ErrorText();
    EXPECT_EQ(package->ApplicationId(), "com.example.game");
    EXPECT_EQ(package->VersionText(), "1.2.0+5");
    EXPECT_EQ(package->StartScene(), "scenes/start.json");
    EXPECT_EQ(package->BuildSetting("PublicKey"), "k");
    EXPECT_EQ(package->BuildSetting("retries"), "3");

    Engine::PackageFileReader reader(package);
    EXPECT_EQ(reader.ReadAllText("op_id.txt"), "2150\n");
    EXPECT_EQ(reader.ReadAllText("KodexManifest.txt"), "main.dat\t1\tABC\t3\n");
    EXPECT_TRUE(reader.Exists("Kodex/main.dat"));  // the loader looks hot-update files up in lower case
    EXPECT_FALSE(reader.Exists("Kodex/Main.DAT"));
    // Built-in resources are asked for by name without the extension: "tips" finds
    // resources/tips.txt.
    EXPECT_EQ(Engine::BuiltInResources(package).LoadText("tips")->Text(), "a tip");
}

TEST_F(PackageBuilderTest, WithoutScenesThereIsNoStartSceneEntry)
{
    PackageOptions options = Options();
    options.scenes.reset();
    options.resources.reset();
    // Dropping the resources also drops game_ver.txt, so it is written to the assets here;
    // otherwise the build would be refused for lacking it.
    Write("assets/game_ver.txt", "1.2.0+5");
    ASSERT_TRUE(BuildPackage(options).Ok());
    Engine::ApplicationPackage package;
    ASSERT_TRUE(package.Open((Root() / "out/app.pkg").string())) << package.ErrorText();
    EXPECT_EQ(package.StartScene(), "");
    EXPECT_FALSE(package.Archive().Exists("scenes/start.json"));
}

TEST_F(PackageBuilderTest, BuildSettingsMayBeGivenInline)
{
    PackageOptions options = Options();
    // The value differs from the one in settings.json, so reading it back proves that the inline
    // text was used and not the file.
    options.buildSettings = R"({"serverCdn": "inline.example/x"})";
    ASSERT_TRUE(BuildPackage(options).Ok());
    Engine::ApplicationPackage package;
    ASSERT_TRUE(package.Open((Root() / "out/app.pkg").string())) << package.ErrorText();
    EXPECT_EQ(package.BuildSetting("serverCdn"), "inline.example/x");
}

TEST_F(PackageBuilderTest, BadInputIsRefusedAndNoPackageIsLeft)
{
    // Each change starts from valid options and breaks one thing, either in the options or by
    // writing files below Root().
    struct Case {
        const char* what;
        std::function<void(PackageOptions&)> change;
        const char* message;
    };
    const Case cases[] = {
        {"application id naming other folders", [](PackageOptions& o) { o.appId = "../game"; }, "--app-id"},
        {"empty version", [](PackageOptions& o) { o.version.clear(); }, "--version"},
        {"build settings not an object", [this](PackageOptions& o) { o.buildSettings = Write("bad.json", "[1, 2]"); },
         "must be a JSON object"},
        {"build settings not JSON",
         [this](PackageOptions& o) { o.buildSettings = Write("bad.json", "{\n  \"serverCdn\": x\n}"); },
         "bad.json is not valid JSON: parse error at line 2, column 16"},
        {"inline build settings not JSON", [](PackageOptions& o) { o.buildSettings = "{\"a\": 1,}"; },
         "--build-settings is not valid JSON: parse error at line 1, column 9"},
        {"missing build settings", [this](PackageOptions& o) { o.buildSettings = Root() / "none.json"; },
         "the build settings"},
        {"empty assets",
         [this](PackageOptions& o) {
             // The resources still supply game_ver.txt, so the expected message lists only the
             // other three identity files.
             o.assets = Root() / "empty";
             fs::create_directories(o.assets);
         },
         "lacks op_game_id.txt, op_id.txt, AppConfig.txt: the launcher needs the identity files"},
        {"no game version anywhere", [](PackageOptions& o) { o.resources.reset(); }, "lacks game_ver.txt"},
        {"package over an asset", [this](PackageOptions& o) { o.out = Root() / "assets/AppConfig.txt"; },
         "lies inside --assets"},
        {"package inside the assets by a ..",
         [this](PackageOptions& o) { o.out = Root() / "out/../assets/Kodex/new.pkg"; }, "lies inside --assets"},
        {"package over the build settings", [this](PackageOptions& o) { o.out = Root() / "out/../settings.json"; },
         "is the input"},
        {"package over a hard link of the build settings",
         [this](PackageOptions&) {
             // Makes the default output path a second name for settings.json. The two paths have
             // nothing in common, so only a comparison of the files themselves can find that the
             // output is an input.
             fs::create_directories(Root() / "out");
             fs::create_hard_link(Root() / "settings.json", Root() / "out/app.pkg");
         },
         "is the input"},
        {"package at a folder", [this](PackageOptions& o) { o.out = Root() / "resources"; }, "is a folder"},
        {"scenes without start.json",
         [this](PackageOptions& o) {
             Write("other/Loading.json", "{}");
             o.scenes = Root() / "other";
         },
         "no start.json"},
        {"hot-update names equal in lower case", [this](PackageOptions&) { Write("assets/Kodex/main.dat", "again"); },
         "twice"},
        {"symbolic link out of the assets",
         [this](PackageOptions&) { fs::create_symlink(Write("secret.txt", "s"), Root() / "assets/link.txt"); },
         "symbolic link out of"},
    };
    for (const Case& each : cases) {
        PackageOptions options = Options();
        each.change(options);
        const Result result = BuildPackage(options);
        EXPECT_NE(result.error.find(each.message), std::string::npos) << each.what << ": " << result.error;
        // A refused build may leave no out folder or an empty one. The third form is for the
        // hard-link case, which puts app.pkg there itself before the build.
        EXPECT_TRUE(!fs::exists(Root() / "out") || fs::is_empty(Root() / "out") ||
                    FilesIn(Root() / "out") == std::vector<std::string>{"app.pkg"})
            << each.what;
        EXPECT_EQ(Read(Root() / "assets/AppConfig.txt"), "{}") << each.what;
        // The first 14 characters are enough to notice a settings file overwritten by a package,
        // which two cases aim at.
        EXPECT_EQ(Read(Root() / "settings.json").substr(0, 14), R"({"PublicKey": )") << each.what;
        // The hard link, the second main.dat and the symbolic link would each make the following
        // cases fail for the wrong reason. Removing a path that does not exist is no error, so the
        // cleanup runs after every case.
        fs::remove_all(Root() / "out");
        fs::remove(Root() / "assets/Kodex/main.dat");
        fs::remove(Root() / "assets/link.txt");
    }
}

}  // namespace
