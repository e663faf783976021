/*
 * Drives LoadDll against small packages built in code and checks how it gets from stored files to
 * the running game, or to the retry dialog. The free helpers make the contents: the module is
 * encrypted first and then signed, because the signature covers the stored form. The fixture loads
 * the start scene over such a package and hands back a loader whose StartGame the test calls
 * itself; the last two tests let the scene's own loader run instead. Tests that need a fresh scene
 * for each case call TearDown and SetUp at the top of the pass, which keeps gtest's own calls
 * around the body balanced.
 */
#include "launcher/boot/LoadDll.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/SceneObject.h"
#include "engine/host/CrashReporter.h"
#include "engine/host/HostSide.h"
#include "engine/module/ModuleLoader.h"
#include "engine/ui/UiImage.h"
#include "launcher/boot/CLRClient.h"
#include "launcher/boot/CLRConsts.h"
#include "launcher/boot/CLRUpdateString.h"
#include "launcher/boot/CLRUtil.h"
#include "launcher/boot/LoadingUI.h"
#include "launcher/crypto/AESHelper.h"
#include "launcher/crypto/CLRCodeSignature.h"
#include "launcher/version/CLRConfig.h"
#include "launcher/version/CLRUpdateMgr.h"
#include "tests/launcher/support/BootScene.h"

#ifndef LAUNCHER_TESTGAME_PATH
#error "LAUNCHER_TESTGAME_PATH is set by tests/launcher/testmodule/CMakeLists.txt"
#endif

namespace {

namespace fs = std::filesystem;
using Engine::SceneObject;
using LauncherTest::BootSceneOptions;

constexpr const char* kModule = "assembly-csharp.dll.bytes.dat";

std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}
std::string Text(const std::vector<std::uint8_t>& bytes)
{
    return {bytes.begin(), bytes.end()};
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Key and IV are fixed by default, so equal plain text gives equal stored bytes. A failed
// encryption marks the test as failed and yields an empty string, so the caller still runs on.
std::string Encrypt(const std::string& plain, std::string_view key = AESHelper::DefaultKey())
{
    const std::optional<std::vector<std::uint8_t>> cipher =
        AESHelper::Encrypt(Bytes(plain), key, AESHelper::DefaultIv());
    EXPECT_TRUE(cipher.has_value());
    return cipher ? Text(*cipher) : std::string();
}

// Generated on first use and kept for the life of the process, so the public key in the build
// settings matches the private key behind the default signatures, however many packages a test
// builds.
const CLRCodeSignature::KeyPair& SigningKeys()
{
    static const CLRCodeSignature::KeyPair keys = *CLRCodeSignature::GenerateKeyPair();
    return keys;
}
const CLRCodeSignature::KeyPair& OtherKeys()
{
    static const CLRCodeSignature::KeyPair keys = *CLRCodeSignature::GenerateKeyPair();
    return keys;
}

std::string Sign(const std::string& stored, const CLRCodeSignature::KeyPair& keys = SigningKeys())
{
    const std::optional<std::vector<std::uint8_t>> signature =
        CLRCodeSignature::Sign(Bytes(stored), keys.privateKeyPem);
    EXPECT_TRUE(signature.has_value());
    return signature ? Text(*signature) : std::string();
}

// The key text goes into the JSON unescaped, so it must hold no quote, backslash or line break.
std::string SigningSettings()
{
    return R"({"codeSigningPublicKey": ")" + SigningKeys().publicKeyText +
           R"(", "versionUrlOtherRegions": "127.0.0.1:9/vc"})";
}

// One scene with one object named "Game", the name GameEntered searches for. The success test
// reads the greeting back from that object's tag.
std::string MainBundle()
{
    const TestSupport::ZipEntries entries{
        {"bundle.json", R"({"name": "main", "scenes": ["scenes/Main.json"]})"},
        {"scenes/Main.json", R"({"name": "Main", "objects": [
            {"name": "Game", "components": [{"type": "TestGameEntry", "fields": {"greeting": "entered"}}]}]})"},
    };
    return Text(TestSupport::ZipBytes(entries));
}

std::string PrefabsBundle()
{
    const TestSupport::ZipEntries entries{
        {"bundle.json",
         R"({"name": "prefabs", "assets": [{"name": "UIRoot.prefab", "kind": "template", "entry": "ui/UIRoot.json"}]})"},
        {"ui/UIRoot.json", R"({"object": {"name": "UIRoot", "children": [{"name": "Layer"}]}})"},
    };
    return Text(TestSupport::ZipBytes(entries));
}

// The order of calls matters in the StartGame tests: module and bundle files for P are written
// first, GameLoader then opens the package and starts the screen, and StartGame comes last.
class LoadDllTest : public LauncherTest::BootScene {
protected:
    static const std::string& StoredModule()
    {
        static const std::string stored = Encrypt(ReadFile(LAUNCHER_TESTGAME_PATH));
        return stored;
    }

    // The packaged game: the encrypted module and its signature, the fixed-UI and the main bundle.
    static TestSupport::ZipEntries GameEntries()
    {
        return {
            {std::string("assets/Kodex/") + kModule, StoredModule()},
            {std::string("assets/Kodex/") + kModule + ".sig", Sign(StoredModule())},
            {"assets/Kodex/prefabs.dat", Encrypt(PrefabsBundle())},
            {"assets/Kodex/main.dat", Encrypt(MainBundle())},
        };
    }

    static TestSupport::ZipEntries Without(TestSupport::ZipEntries entries, const std::string& name)
    {
        std::erase_if(entries, [&](const auto& entry) { return entry.first == name; });
        return entries;
    }
    // Drops the old entry before adding the new one, so the zip holds one entry of that name and
    // the outcome does not depend on which duplicate a reader picks.
    static TestSupport::ZipEntries With(TestSupport::ZipEntries entries, const std::string& name,
                                        const std::string& content)
    {
        entries = Without(std::move(entries), name);
        entries.emplace_back(name, content);
        return entries;
    }

    void WriteP(const std::string& name, const std::string& content) const
    {
        const fs::path path = fs::path(P()) / "assets" / "Kodex" / name;
        fs::create_directories(path.parent_path());
        // The temporary stream closes at the end of this statement, so the content is written out
        // before the loader looks for the file.
        std::ofstream(path, std::ios::binary) << content;
    }

    // The start scene over this package, its screen started, and a loader outside the update
    // phase (disabled, on an object of another name) whose game entry the test runs itself.
    LoadDll& GameLoader(const TestSupport::ZipEntries& entries, const std::string& buildSettings = SigningSettings())
    {
        BootSceneOptions options;
        options.loader = false;
        options.entries = entries;
        options.buildSettings = buildSettings;
        LoadStartScene(options);
        LoadDll& loader = SceneObject::Create("GameLoader").AddComponent<LoadDll>();
        loader.SetEnabled(false);
        RunFrames(1);
        EXPECT_NE(LoadingUI::Instance(), nullptr);
        return loader;
    }

    static bool GameEntered() { return SceneObject::Find("Game") != nullptr; }

    std::vector<std::string> MetadataLines() const
    {
        // Keeps the log order, which the caller compares with the file list. The separate line
        // "LoadMetadataForAOTAssemblies" is left out because the prefix ends in "Assembly:".
        std::vector<std::string> lines;
        for (const std::string& line : InfoLines()) {
            if (line.starts_with("LoadMetadataForAOTAssembly:")) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    // The common end state of the load failures: an open dialog with retry and quit, and no
    // progress bar. The ASSERT leaves only this helper, so after a missing screen the calling test
    // still continues.
    void ExpectRetryDialog() const
    {
        LoadingUI* screen = LoadingUI::Instance();
        ASSERT_NE(screen, nullptr);
        EXPECT_TRUE(screen->IsDialogOpen());
        EXPECT_EQ(TextAt("Dialog/Msg"), CLRUpdateString::APP_LUA_DOWNLOAD_FAIL);
        EXPECT_EQ(TextAt("Dialog/Title"), CLRUpdateString::APP_DOWNLOAD_TITLE_ALERT);
        EXPECT_EQ(TextAt("Dialog/Buttons/btnOK/Label"), CLRUpdateString::APP_DOWNLOAD_BTN_RETRY);
        EXPECT_EQ(TextAt("Dialog/Buttons/btnCancel/Label"), CLRUpdateString::APP_DOWNLOAD_BTN_QUIT);
        EXPECT_FALSE(Active("Progress"));
    }
};

// The module lies in both places, so reading "downloaded module" shows that P comes before the
// package. The log line of each case tells which place the answer came from.
TEST_F(LoadDllTest, FilesAreLookedUpInLowerCaseInPThenInThePackage)
{
    OpenPackage({{std::string("assets/Kodex/") + kModule, Encrypt("packaged module")},
                 {"assets/Kodex/main.dat", Encrypt("packaged main")},
                 {"assets/Kodex/prefabs.dat", Encrypt("packaged prefabs")}});
    WriteP(kModule, Encrypt("downloaded module"));
    WriteP("prefabs.dat", Encrypt("downloaded prefabs", "another key of the right kind, 32b"));

    struct Case {
        std::string request;
        std::optional<std::string> expected;
        std::string logLine;
    };
    // "MAIN.DAT" folds to main.dat, which P does not hold, so the packaged copy is returned and
    // the log names streamingAssets. A name found in neither place is logged with AssetPack and
    // gives no value.
    const std::vector<Case> cases{
        {"Assembly-CSharp.dll.bytes.dat", "downloaded module",
         "Load " + P() + "/assets/Kodex/" + kModule + " from persistentDataPath"},
        {"MAIN.DAT", "packaged main", "ReadAllBytes Kodex/main.dat from streamingAssets"},
        // A P copy that does not decrypt is absent; the packaged copy does not stand in for it.
        {"prefabs.dat", std::nullopt, "Load " + P() + "/assets/Kodex/prefabs.dat from persistentDataPath"},
        {"missing.dat", std::nullopt, "ReadAllBytes Kodex/missing.dat from AssetPack"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        const std::optional<std::vector<std::uint8_t>> bytes = LoadDll::GetFileBytes(c.request);
        EXPECT_EQ(bytes ? std::optional<std::string>(Text(*bytes)) : std::nullopt, c.expected);
        EXPECT_TRUE(Logged(c.logLine));
    }

    // This lands one folder above Kodex, as a file that exists and is properly encrypted. The
    // refusal below therefore comes from the path check, not from a missing or damaged file.
    WriteP("../outside.dat", Encrypt("outside"));
    EXPECT_FALSE(LoadDll::GetFileBytes("../outside.dat").has_value());
    EXPECT_TRUE(ErrorContains("would leave the Kodex folder"));
}

TEST_F(LoadDllTest, AVerifiedModuleEntersTheMainSceneWhoseBehaviourRuns)
{
    LoadDll& loader = GameLoader(GameEntries());
    loader.StartGame();
    EXPECT_EQ(Object("Progress/Bar")->GetComponent<Engine::UI::UiImage>()->FillAmount(), 1.0f);
    EXPECT_TRUE(Logged("LoadMetadataForAOTAssemblies"));
    // All eleven metadata files are missing: each is logged with its failing result, in order,
    // and the game module is loaded all the same.
    const std::vector<std::string> lines = MetadataLines();
    // A wrong count stops the test here, because front() and back() below need a filled list and
    // the loop uses its index in two lists.
    ASSERT_EQ(lines.size(), 11u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i], "LoadMetadataForAOTAssembly:" + std::string(LoadDll::AOTMetaAssemblyFiles()[i]) +
                                ". mode:Superset ret:BadFormat");
    }
    EXPECT_EQ(lines.front(), "LoadMetadataForAOTAssembly:BehaviourTree.Runtime.dll. mode:Superset ret:BadFormat");
    EXPECT_EQ(lines.back(), "LoadMetadataForAOTAssembly:Assembly-CSharp-firstpass.dll. mode:Superset ret:BadFormat");
    EXPECT_TRUE(Logged("ReadAllBytes Kodex/" + std::string(kModule) + " from streamingAssets"));

    // The main scene may appear only some frames after StartGame returns, hence the wait for
    // "Game". The three further frames give its component time to set the tag.
    ASSERT_TRUE(RunUntil(GameEntered));
    RunFrames(3);
    EXPECT_TRUE(SceneObject::Find("Game")->Tag().starts_with("entered:")) << SceneObject::Find("Game")->Tag();
    EXPECT_EQ(LoadingUI::Instance(), nullptr);
    EXPECT_EQ(SceneObject::Find("Canvas"), nullptr);

    // The fixed-UI bundle outlives the change of scene. LoadFixedUI takes the asset name with its
    // extension, while LoadInstantiate takes a "FixedUI/" path without one.
    ASSERT_NE(LoadDll::LoadFixedUI("UIRoot.prefab"), nullptr);
    EXPECT_EQ(LoadDll::LoadFixedUI("Missing.prefab"), nullptr);
    SceneObject* root = CLRUtil::LoadInstantiate("FixedUI/UIRoot");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Name(), "UIRoot");
    EXPECT_NE(root->FindChild("Layer"), nullptr);
    EXPECT_EQ(CLRUtil::LoadInstantiate("ui/NoSuchTemplate"), nullptr);
    EXPECT_EQ(CLRUtil::LoadInstantiate(""), nullptr);
    EXPECT_TRUE(Logged("fullName is invalid !!"));
}

TEST_F(LoadDllTest, AModuleWhoseSignatureFailsIsNotLoadedAndTheUserIsAskedToRetryOrQuit)
{
    const std::string entry = std::string("assets/Kodex/") + kModule;
    struct Case {
        std::string name;
        TestSupport::ZipEntries entries;
        std::string persistentSignature;  // with a P copy of the module when not empty
        std::string buildSettings;
        std::string reason;
    };
    // The plain-bytes case uses the right key, but signs the module before encryption, so only the
    // choice of bytes is wrong. With no public key in the settings even a correct signature is
    // refused: leaving the key out does not switch the check off. In the last case P holds the
    // same module bytes as the package, with a bad signature beside them; the good packaged
    // signature is not tried as a second choice.
    const std::vector<Case> cases{
        {"no signature", Without(GameEntries(), entry + ".sig"), "", SigningSettings(), "is missing"},
        {"signed by another key", With(GameEntries(), entry + ".sig", Sign(StoredModule(), OtherKeys())), "",
         SigningSettings(), "does not verify"},
        {"signature of the plain bytes", With(GameEntries(), entry + ".sig", Sign(ReadFile(LAUNCHER_TESTGAME_PATH))),
         "", SigningSettings(), "does not verify"},
        {"no key in the build settings", GameEntries(), "", "{}", "does not verify"},
        {"a P copy with a bad signature, the packaged copy good", GameEntries(), Sign(StoredModule(), OtherKeys()),
         SigningSettings(), "does not verify"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restarts the fixture, so that an error line or a quit request from the previous case
        // cannot satisfy this one's checks.
        TearDown();
        SetUp();
        if (!c.persistentSignature.empty()) {
            WriteP(kModule, StoredModule());
            WriteP(std::string(kModule) + ".sig", c.persistentSignature);
        }
        LoadDll& loader = GameLoader(c.entries, c.buildSettings);
        // Modules loaded earlier in the same process may still be counted, so the comparison is
        // with this number and not with zero.
        const std::size_t modulesBefore = Engine::ModuleLoader::LoadedModules().size();
        loader.StartGame();
        EXPECT_EQ(Engine::ModuleLoader::LoadedModules().size(), modulesBefore);
        EXPECT_TRUE(ErrorContains(kModule) && ErrorContains(c.reason));
        ExpectRetryDialog();
        RunFrames(5);
        EXPECT_FALSE(GameEntered());
        EXPECT_EQ(LoadDll::fixeduiAB, nullptr);

        Press("btnCancel");
        EXPECT_TRUE(Engine::Application::IsQuitRequested());
    }
}

// Killed after the module was saved in P but before its signature, then rolled back to the
// packaged version: P holds the packaged bytes again and the signature is only in the package.
TEST_F(LoadDllTest, TheSignatureIsLookedUpLikeTheModuleAndVerifiedOverTheBytesLoaded)
{
    struct Case {
        std::string name;
        std::string persistentModule;
        bool enters;
    };
    // In the first row the bytes in P equal the packaged ones, so the packaged signature fits
    // them. In the second the file decrypts, but its stored bytes differ and the same signature
    // fails: what is verified is the copy being loaded, not the packaged one.
    const std::vector<Case> cases{
        {"the packaged bytes in P, the signature only in the package", StoredModule(), true},
        {"other bytes in P, the signature only in the package", Encrypt("another module"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        WriteP(kModule, c.persistentModule);
        LoadDll& loader = GameLoader(GameEntries());
        loader.StartGame();
        EXPECT_EQ(RunUntil(GameEntered, 50), c.enters);
        if (!c.enters) {
            EXPECT_TRUE(ErrorContains("does not verify"));
            ExpectRetryDialog();
        }
    }
}

// The same bytes would fail every retry: a file that fails at load leaves P and the local
// manifest, the recorded version is cleared, and "重试" runs the update check again.
TEST_F(LoadDllTest, AFileThatFailsAtLoadIsForgottenAndRetryRunsTheUpdateCheck)
{
    const std::string sig = std::string(kModule) + ".sig";
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, std::string>> persistent;
        // A module and its signature are forgotten as a pair, even when just one of them is at
        // fault.
        std::vector<std::string> forgotten;
    };
    // The rows fail at different stages. "not encrypted" is 13 bytes, no multiple of the 16-byte
    // cipher block, so it cannot decrypt although its signature is valid. "not a zip" decrypts but
    // is no bundle. The package holds good copies throughout, yet a bad copy in P still ends in
    // the dialog.
    const std::vector<Case> cases{
        {"module with a bad signature",
         {{kModule, StoredModule()}, {sig, Sign(StoredModule(), OtherKeys())}},
         {kModule, sig}},
        {"module that does not decrypt", {{kModule, "not encrypted"}, {sig, Sign("not encrypted")}}, {kModule, sig}},
        {"damaged fixed-UI bundle", {{"prefabs.dat", Encrypt("not a zip")}}, {"prefabs.dat"}},
        {"damaged main bundle", {{"main.dat", Encrypt("not a zip")}}, {"main.dat"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        std::string manifest;
        for (const auto& [name, content] : c.persistent) {
            WriteP(name, content);
            manifest += name + "\t2\tABCDEF\t" + std::to_string(content.size()) + "\n";
        }
        // A row for a file that does not fail. It must survive, which shows that rows are removed
        // one by one and the manifest is not wiped.
        manifest += "kept.dat\t2\tABCDEF\t3\n";
        LoadDll& loader = GameLoader(GameEntries());
        std::ofstream(CLRConsts::PersistKodexManifestPath(), std::ios::binary) << manifest;
        // Recorded before StartGame; otherwise the search for "ABCDEF" at the end would succeed
        // without the loader having cleared anything.
        CLRConfig::LocalAppConfigData().CSVersion = "2";
        CLRConfig::LocalAppConfigData().CSMD5 = "ABCDEF";
        ASSERT_TRUE(CLRConfig::RefreshLocalAppConfig());

        loader.StartGame();
        ExpectRetryDialog();
        const std::string kept = ReadFile(CLRConsts::PersistKodexManifestPath());
        for (const std::string& name : c.forgotten) {
            EXPECT_FALSE(fs::exists(fs::path(P()) / "assets" / "Kodex" / name)) << name;
            // The tab is needed: the module's name is also the start of its signature's name, so a
            // search without it would match the ".sig" row too.
            EXPECT_EQ(kept.find(name + "\t"), std::string::npos) << name;
        }
        EXPECT_NE(kept.find("kept.dat\t"), std::string::npos);
        EXPECT_TRUE(ErrorContains("从P和本地清单移除"));
        const std::string recorded = ReadFile(CLRConsts::PersistAppConfigPath());
        EXPECT_EQ(recorded.find("\"ABCDEF\""), std::string::npos) << recorded;

        // The click itself closes the dialog and creates the update manager. The frames that
        // follow let the update check reach its reading of the local AppConfig.txt.
        Press("btnOK");
        EXPECT_FALSE(LoadingUI::Instance()->IsDialogOpen());
        ASSERT_NE(loader.clrUpdateMgr, nullptr);
        RunFrames(3);
        EXPECT_TRUE(Logged("版控加载> 读取本地AppConfig.txt ： " + CLRConsts::PersistAppConfigPath()));
        EXPECT_FALSE(Engine::Application::IsQuitRequested());
    }
}

TEST_F(LoadDllTest, AModuleOrBundleThatDoesNotLoadAsksToRetryOrQuit)
{
    // Encrypted here and signed below like a real module, so it passes both checks and the refusal
    // comes from the module loader.
    const std::string notAModule = Encrypt("signed, but no shared object");
    struct Case {
        std::string name;
        TestSupport::ZipEntries entries;
        std::string error;
    };
    // The nested With replaces module and signature together. With the old signature left in
    // place, the first case would stop at verification and not reach "NotSharedObject".
    const std::vector<Case> cases{
        {"module refused by the loader",
         With(With(GameEntries(), std::string("assets/Kodex/") + kModule, notAModule),
              std::string("assets/Kodex/") + kModule + ".sig", Sign(notAModule)),
         "NotSharedObject"},
        {"fixed-UI bundle not a bundle", With(GameEntries(), "assets/Kodex/prefabs.dat", Encrypt("not a zip")),
         "the fixed-UI bundle prefabs.dat is not loaded"},
        {"fixed-UI bundle missing", Without(GameEntries(), "assets/Kodex/prefabs.dat"), "no readable copy"},
        {"main bundle missing", Without(GameEntries(), "assets/Kodex/main.dat"), "加载Main场景失败"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        LoadDll& loader = GameLoader(c.entries);
        loader.StartGame();
        EXPECT_TRUE(ErrorContains(c.error));
        ExpectRetryDialog();
        RunFrames(5);
        EXPECT_FALSE(GameEntered());
        EXPECT_NE(LoadingUI::Instance(), nullptr);
    }
}

// The scene's own loader runs here, so the gate is part of its start. A refusal and a failed host
// call end alike: the question is put once in two frames, no update manager is created and quit is
// requested. The "TW" test below covers a region that is not asked.
TEST_F(LoadDllTest, ThePrivacyGateAsksOnlyInCNAndEndsTheClientWhenNotPassed)
{
    struct Case {
        std::string name;
        std::optional<bool> answer;  // absent: the host call fails
        std::string error;
    };
    const std::vector<Case> cases{
        {"refused", false, ""},
        {"no answer", std::nullopt, "did not answer isPAPassed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Engine::HostSide::Instance().Activity().SetPrivacyAccepted(c.answer);
        LoadStartScene(Options("CN"));
        RunFrames(2);
        EXPECT_EQ(Engine::HostSide::Instance().Activity().PrivacyQueries(), 1);
        EXPECT_TRUE(Logged("没有同意隐私协议！！！"));
        EXPECT_TRUE(c.error.empty() || ErrorContains(c.error));
        EXPECT_TRUE(Engine::Application::IsQuitRequested());
        ASSERT_NE(Loader(), nullptr);
        EXPECT_EQ(Loader()->clrUpdateMgr, nullptr);
    }
}

// Follows the scene's loader from its start through the update phase into the game, with the same
// package and key as the successful StartGame test.
TEST_F(LoadDllTest, PastTheGateTheUpdateManagerRunsAndItsCompletionEntersTheGame)
{
    BootSceneOptions options = Options("TW");
    options.entries = GameEntries();
    options.buildSettings = SigningSettings();
    LoadStartScene(options);
    RunFrames(1);
    ASSERT_NE(Loader(), nullptr);
    EXPECT_EQ(Engine::HostSide::Instance().Activity().PrivacyQueries(), 0);
    EXPECT_TRUE(Engine::CrashReporter::IsInstalled());
    ASSERT_NE(Loader()->clrUpdateMgr, nullptr);
    RunFrames(2);
    ASSERT_NE(Loader()->clrUpdateMgr, nullptr);

    // The manager raises its completion once its work is over; its routines end first here.
    CLRClient::Instance()->StopAllRoutines();
    // Raises the completion by hand instead of waiting for a real update. The loader lets go of
    // its manager during this call, so a pointer fetched earlier must not be used afterwards.
    Loader()->clrUpdateMgr->onComplete();
    EXPECT_EQ(Loader()->clrUpdateMgr, nullptr);
    EXPECT_TRUE(Logged("Kodex更新结束！ 开始游戏"));
    ASSERT_TRUE(RunUntil(GameEntered));
}

}  // namespace
