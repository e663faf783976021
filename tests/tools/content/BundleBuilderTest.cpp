/*
 * Checks BuildBundle by packing a small content folder and loading the result through the engine's
 * own AssetBundle. Each test starts from the same "main" folder, written by SetUp, and packs it to
 * a path under Root(). The last test breaks that folder or the options in one way at a time and
 * expects a matching message, untouched sources and no output file.
 */
#include "tools/content/BundleBuilder.h"

#include <gtest/gtest.h>

#include "engine/scene/AssetBundle.h"
#include "tests/tools/content/support/ContentTestDir.h"

namespace {

namespace fs = std::filesystem;
using namespace PelagoContent;

class BundleBuilderTest : public ContentTest::ContentTestDir {
protected:
    void SetUp() override
    {
        ContentTestDir::SetUp();
        WriteMain();
    }

    // Kept apart from SetUp because the refusal test deletes the folder and writes it again for
    // each case.
    void WriteMain()
    {
        Write("main/scenes/Main.json", R"({"name": "Main", "objects": [{"name": "Root"}]})");
        Write("main/scenes/Extra.json", R"({"objects": []})");
        Write("main/ui/UIRoot.json", R"({"object": {"name": "UIRoot"}})");
        Write("main/text/tips.txt", "mind the gap");
        Write("main/data/table.json", R"({"rows": [1, 2]})");
    }

    void TearDown() override
    {
        // Loaded bundles are dropped through a static call, so they would otherwise outlast this
        // fixture and could meet the next test's bundle of the same name.
        Engine::AssetBundle::UnloadAll();
        ContentTestDir::TearDown();
    }

    // Reports a failed load with the loader's own message and returns null. It uses EXPECT because
    // a fatal assertion cannot return from a function that yields a value.
    std::shared_ptr<Engine::AssetBundle> Load(const fs::path& path)
    {
        std::string error;
        std::shared_ptr<Engine::AssetBundle> bundle = Engine::AssetBundle::LoadFromMemory(Bytes(path), &error);
        EXPECT_NE(bundle, nullptr) << error;
        return bundle;
    }
};

TEST_F(BundleBuilderTest, BundleLoadsListsItsScenesAndNamesItsAssets)
{
    // Main is given before Extra, which is not alphabetical, so the ScenePaths check below also
    // proves that the given order is kept.
    ASSERT_TRUE(
        BuildBundle({Root() / "main", Root() / "out/main.dat", {"scenes/Main.json", "scenes/Extra.json"}}).Ok());
    std::shared_ptr<Engine::AssetBundle> bundle = Load(Root() / "out/main.dat");
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->Name(), "main");
    EXPECT_EQ(bundle->ScenePaths(), (std::vector<std::string>{"scenes/Main.json", "scenes/Extra.json"}));
    EXPECT_NE(bundle->ReadSceneText("Main")->find("Root"), std::string::npos);
    // The document was written as UIRoot.json but is looked up as UIRoot.prefab, while text and
    // data assets are looked up without an extension.
    EXPECT_EQ(bundle->KindOf("ui/UIRoot.prefab"), Engine::AssetBundle::AssetKind::Template);
    EXPECT_EQ(bundle->LoadText("text/tips")->Text(), "mind the gap");
    EXPECT_EQ(bundle->KindOf("data/table"), Engine::AssetBundle::AssetKind::Text);
}

TEST_F(BundleBuilderTest, WithoutSceneOptionsEverySceneDocumentIsListedAndTheBytesAreStable)
{
    BundleContents contents;
    ASSERT_TRUE(BuildBundle({Root() / "main", Root() / "a.dat", {}, "fixed"}, &contents).Ok());
    // With no scenes given, the list comes out sorted: Extra stands before Main although it was
    // written after it.
    EXPECT_EQ(contents.scenes, (std::vector<std::string>{"scenes/Extra.json", "scenes/Main.json"}));
    EXPECT_EQ(Load(Root() / "a.dat")->Name(), "fixed");
    // The same folder gives the same bytes, so an unchanged bundle is not published again.
    ASSERT_TRUE(BuildBundle({Root() / "main", Root() / "b.dat", {}, "fixed"}).Ok());
    // Both builds are given the name "fixed", so the different output file names cannot cause a
    // difference in the bytes.
    EXPECT_EQ(Bytes(Root() / "a.dat"), Bytes(Root() / "b.dat"));
}

TEST_F(BundleBuilderTest, BadFoldersAreRefusedAndNoBundleIsLeft)
{
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::vector<std::string> scenes;
        const char* message;
    };
    // Each message is a fragment to look for in the error. An empty arrange leaves the folder
    // valid, so that the scene list alone is at fault. The broken prefab text has 11 characters,
    // so its parse error is at column 12, where the input ends.
    const Case cases[] = {
        {"a scene that is not in the folder", {}, {"scenes/None.json"}, "no scene document"},
        {"a scene given twice", {}, {"scenes/Main.json", "scenes/Main.json"}, "given twice"},
        {"a template given as scene", {}, {"ui/UIRoot.json"}, "no scene document"},
        {"two files of one asset name", [this] { Write("main/text/tips.csv", "x"); }, {}, "asset name \"text/tips\""},
        {"malformed document",
         [this] { Write("main/ui/Broken.prefab", "{\"object\": "); },
         {},
         "ui/Broken.prefab is not valid JSON: parse error at line 1, column 12"},
        {"a document that is no object", [this] { Write("main/data/list.json", "[1]"); }, {}, "not an object"},
        {"the bundle inside its folder", [this] { fs::create_directories(Root() / "out"); }, {}, "lies inside"},
        {"symbolic link out of the folder",
         [this] { fs::create_symlink(Write("secret.txt", "s"), Root() / "main/text/link.txt"); },
         {},
         "symbolic link out of"},
        {"a name that could leave the folder", [this] { Write("main/a\\..\\..\\b.txt", "x"); }, {}, "could leave"},
    };
    for (const Case& each : cases) {
        // A file added by one case, such as tips.csv, would otherwise make the following cases
        // fail for the wrong reason.
        fs::remove_all(Root() / "main");
        WriteMain();
        if (each.arrange) {
            each.arrange();
        }
        const bool inside = std::string_view(each.what) == "the bundle inside its folder";
        // The path starts in "out" but resolves to a source file inside main, so comparing the
        // path text alone would miss it. That case creates "out" first because ".." can only be
        // followed through a folder that exists.
        const fs::path out = inside ? Root() / "out/../main/text/tips.txt" : Root() / "out/main.dat";
        const std::string tips = Read(Root() / "main/text/tips.txt");
        const Result result = BuildBundle({Root() / "main", out, each.scenes});
        // Shows that the source file was not overwritten, which matters most where it is also the
        // output path.
        EXPECT_EQ(Read(Root() / "main/text/tips.txt"), tips) << each.what;
        EXPECT_NE(result.error.find(each.message), std::string::npos) << each.what << ": " << result.error;
        // An empty "out" is accepted, since one case creates it and it stays for the cases after
        // it; a file in it is not.
        EXPECT_TRUE(!fs::exists(Root() / "out") || fs::is_empty(Root() / "out")) << each.what;
    }
}

}  // namespace
