/*
 * Follows scenes from zip bytes to the active scene, through asset bundles and through the
 * application package. A bundle lists its scenes and assets in bundle.json and can be found by
 * scene name once loaded; SceneLoader then loads a scene over several frames, and the returned
 * operation reports progress, waits for permission to activate and can be awaited in a routine.
 * Components write to the shared Steps() log, which shows what ran and in which order. The tests
 * drive time themselves by running frames on the PlayerLoop.
 */
#include "engine/scene/SceneLoader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/scene/AssetBundle.h"
#include "engine/scene/BuiltInTemplates.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneLoadOperation.h"
#include "engine/storage/ApplicationPackage.h"
#include "support/SceneTestSupport.h"
#include "tests/support/ZipWriter.h"

namespace {

using Engine::AssetBundle;
using Engine::PlayerLoop;
using Engine::SceneLoader;
using Engine::SceneLoadOperation;
using Engine::SceneManager;
using Engine::SceneObject;
using SceneTest::Mover;
using SceneTest::Steps;

// A type a module registers at run time, in the shared registry as a loaded module would.
class ModuleBehaviour : public Engine::Cloneable<ModuleBehaviour, Engine::Behaviour> {
public:
    int level = 0;

protected:
    // Logging the level shows that the document's fields were set before Start ran.
    void Start() override { Steps().push_back("ModuleBehaviour.Start level=" + std::to_string(level)); }
};

const char* kMainScene = R"({"name": "Main", "objects": [
    {"name": "Game", "components": [{"type": "ModuleBehaviour", "fields": {"level": 3}}]}]})";

const char* kPanelTemplate = R"({"object": {"name": "Panel", "children": [{"name": "btnOK"}]}})";

std::vector<std::uint8_t> MainBundle()
{
    // Builds the archive anew at each call. The manifest refers to the other entries by their path
    // in the zip, while assets also get a name of their own for lookup.
    return TestSupport::ZipBytes({
        {"bundle.json", R"({"name": "main", "scenes": ["scenes/Main.json", "scenes/Extra.json"],
                            "assets": [{"name": "UIRoot", "kind": "template", "entry": "ui/UIRoot.json"},
                                       {"name": "tips", "kind": "text", "entry": "tips.txt"}]})"},
        {"scenes/Main.json", kMainScene},
        {"scenes/Extra.json", R"({"objects": []})"},
        {"ui/UIRoot.json", kPanelTemplate},
        {"tips.txt", "你好"},
    });
}

class SceneLoaderTest : public ::testing::Test {
protected:
    SceneLoaderTest()
    {
        // Goes into the process-wide registry before each test. Registering a name again replaces
        // its entry, so repeating this does no harm.
        Engine::ComponentRegistry::Instance()
            .Register<ModuleBehaviour>("ModuleBehaviour")
            .Field("level", &ModuleBehaviour::level);
    }

    SceneTest::EngineReset m_reset;
};

TEST_F(SceneLoaderTest, ABundleRoundTripListsItsScenesAndAssets)
{
    std::string error;
    std::shared_ptr<AssetBundle> bundle = AssetBundle::LoadFromMemory(MainBundle(), &error);
    ASSERT_NE(bundle, nullptr) << error;
    EXPECT_EQ(bundle->Name(), "main");
    EXPECT_EQ(bundle->ScenePaths(), (std::vector<std::string>{"scenes/Main.json", "scenes/Extra.json"}));
    // Extra.json carries no name, so "Extra" has to come from the entry's file name.
    EXPECT_EQ(bundle->SceneNames(), (std::vector<std::string>{"Main", "Extra"}));
    EXPECT_EQ(bundle->AssetNames(), (std::vector<std::string>{"UIRoot", "tips"}));
    EXPECT_EQ(AssetBundle::FindBundleWithScene("Main"), bundle);

    std::optional<AssetBundle::Asset> tips = bundle->LoadAsset("tips");
    ASSERT_TRUE(tips.has_value());
    EXPECT_EQ(tips->kind, AssetBundle::AssetKind::Text);
    EXPECT_EQ(tips->text->Text(), "你好");
    const SceneObject* panel = bundle->LoadTemplate("UIRoot");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(bundle->LoadTemplate("UIRoot"), panel) << "built once and kept";
    SceneObject* copy = SceneObject::Instantiate(*panel);
    EXPECT_EQ(copy->Name(), "Panel(Clone)");
    EXPECT_NE(copy->FindChild("btnOK"), nullptr);
    EXPECT_FALSE(bundle->LoadAsset("missing").has_value());

    bundle->Unload();
    EXPECT_TRUE(AssetBundle::LoadedBundles().empty());
    // The shared pointer keeps the bundle object alive after Unload, but its assets can no longer
    // be loaded.
    EXPECT_FALSE(bundle->LoadAsset("tips").has_value());
    EXPECT_NE(SceneObject::Find("Panel(Clone)"), nullptr) << "copies outlive the bundle";
}

TEST_F(SceneLoaderTest, BytesThatAreNoBundleGiveAnError)
{
    // From the outside in: bytes that are no complete zip, a zip without a manifest, a manifest
    // that isn't an object, then bad contents. For ../a.json the archive does hold a.json, so a
    // loader that simply dropped the dots would wrongly accept it. The last manifest uses the
    // asset name "a" twice.
    const std::vector<std::vector<std::uint8_t>> cases = {
        {},
        {'P', 'K', 3, 4},
        TestSupport::ZipBytes({{"other.txt", "x"}}),
        TestSupport::ZipBytes({{"bundle.json", "[]"}}),
        TestSupport::ZipBytes({{"bundle.json", R"({"scenes": ["missing.json"]})"}}),
        TestSupport::ZipBytes({{"bundle.json", R"({"scenes": ["../a.json"]})"}, {"a.json", "{}"}}),
        TestSupport::ZipBytes(
            {{"bundle.json", R"({"assets": [{"name": "a", "kind": "movie", "entry": "a"}]})"}, {"a", "x"}}),
        TestSupport::ZipBytes(
            {{"bundle.json", R"({"assets": [{"name": "a", "kind": "text"}, {"name": "a", "kind": "text"}]})"},
             {"a", "x"}}),
    };
    for (std::size_t index = 0; index < cases.size(); ++index) {
        SCOPED_TRACE(index);
        std::string error;
        EXPECT_EQ(AssetBundle::LoadFromMemory(cases[index], &error), nullptr);
        EXPECT_FALSE(error.empty());
    }
    // A failed load must not leave a half-read bundle in the list of loaded ones.
    EXPECT_TRUE(AssetBundle::LoadedBundles().empty());
}

TEST_F(SceneLoaderTest, ASceneFromABundleInstantiatesAModuleTypeAndReplacesTheSceneWithSurvivors)
{
    // Client is marked to outlive the scene change and LoadingScreen is not, so the two show which
    // objects a load removes.
    SceneObject& client = SceneObject::Create("Client");
    client.SurviveSceneLoads();
    SceneObject::Create("LoadingScreen");
    // The returned pointer is dropped at once; the list of loaded bundles keeps the bundle alive
    // for the load below.
    ASSERT_NE(AssetBundle::LoadFromMemory(MainBundle()), nullptr);

    std::shared_ptr<SceneLoadOperation> load =
        SceneLoader::LoadSceneAsync(AssetBundle::LoadedBundles().front()->ScenePaths().front());
    // Has to be set before frames run, or the load could activate the scene within the loop.
    load->SetAllowSceneActivation(false);
    std::vector<float> progress;
    for (int frame = 0; frame < 5; ++frame) {
        PlayerLoop::Instance().RunFrame();
        progress.push_back(load->Progress());
    }
    EXPECT_EQ(progress, (std::vector<float>{0.3f, 0.9f, 0.9f, 0.9f, 0.9f}))
        << "held at 0.9 until activation is allowed";
    EXPECT_FALSE(load->IsDone());
    EXPECT_NE(SceneObject::Find("LoadingScreen"), nullptr);

    load->SetAllowSceneActivation(true);
    // One frame is enough once activation is allowed, because reading had already finished at 0.9.
    PlayerLoop::Instance().RunFrame();
    EXPECT_TRUE(load->IsDone());
    EXPECT_FALSE(load->Failed());
    EXPECT_FLOAT_EQ(load->Progress(), 1.0f);
    EXPECT_EQ(SceneManager::Instance().ActiveScene().Name(), "Main");
    EXPECT_EQ(SceneObject::Find("LoadingScreen"), nullptr);
    // Compares addresses: the survivor is the same object, not a copy moved into the new scene.
    EXPECT_EQ(SceneObject::Find("Client"), &client);
    // Runs another frame before looking for Start; the single log entry then shows that it ran
    // once.
    PlayerLoop::Instance().RunFrame();
    EXPECT_EQ(Steps(), (std::vector<std::string>{"ModuleBehaviour.Start level=3"}));
}

// Waits for a load in a routine, recording what it saw.
class Waiter : public Engine::Cloneable<Waiter, Engine::Behaviour> {
public:
    // The pointer is taken by value so that the coroutine frame owns a share of the operation
    // while it is suspended. A reference could dangle, as the caller passes a temporary.
    Engine::Routine Wait(std::shared_ptr<SceneLoadOperation> load)
    {
        Steps().push_back("waiting");
        co_await *load;
        // to_string turns the bool into an int, so the log reads 0 or 1.
        Steps().push_back("loaded failed=" + std::to_string(load->Failed()));
    }
};

TEST_F(SceneLoaderTest, RoutinesAwaitTheLoadAndAFailedLoadKeepsTheActiveScene)
{
    SceneObject& host = SceneObject::Create("Host");
    // The routine runs on this object, so the host must outlive the scene change for the wait to
    // finish.
    host.SurviveSceneLoads();
    Waiter& waiter = host.AddComponent<Waiter>();

    waiter.StartRoutine(waiter.Wait(SceneLoader::LoadSceneAsync("scenes/nowhere.json")));
    PlayerLoop::Instance().RunFrames(3);
    EXPECT_EQ(Steps(), (std::vector<std::string>{"waiting", "loaded failed=1"}));
    // "Untitled" is the scene that was active before the failed load.
    EXPECT_EQ(SceneManager::Instance().ActiveScene().Name(), "Untitled");

    Steps().clear();
    ASSERT_NE(AssetBundle::LoadFromMemory(MainBundle()), nullptr);
    // Loads by scene name this time, where the test above used the entry's path.
    waiter.StartRoutine(waiter.Wait(SceneLoader::LoadSceneAsync("Main")));
    PlayerLoop::Instance().RunFrames(6);
    // The waiter resumes before the new scene's components start, so code after the co_await can't
    // count on their Start having run.
    EXPECT_EQ(Steps(), (std::vector<std::string>{"waiting", "loaded failed=0", "ModuleBehaviour.Start level=3"}));
}

TEST_F(SceneLoaderTest, TheStartSceneAndTemplatesComeFromThePackage)
{
    // Boot.json has no name either, so the active scene is called after its file. "ui/Panel" leads
    // to the entry resources/ui/Panel.template.
    auto package = std::make_shared<Engine::ApplicationPackage>();
    ASSERT_TRUE(package->OpenMemory(TestSupport::ZipBytes({
        {"app.json", R"({"applicationId": "com.example.game", "version": "1.0", "startScene": "scenes/Boot.json"})"},
        {"scenes/Boot.json", R"({"objects": [{"name": "LoadDll", "active": false}, {"name": "Screen"}]})"},
        {"resources/ui/Panel.template", kPanelTemplate},
    })));
    Engine::ApplicationPackage::SetCurrent(package);

    EXPECT_EQ(SceneLoader::StartScenePath(), "scenes/Boot.json");
    ASSERT_TRUE(SceneLoader::LoadStartScene());
    EXPECT_EQ(SceneManager::Instance().ActiveScene().Name(), "Boot");
    EXPECT_NE(SceneObject::Find("Screen"), nullptr);
    EXPECT_EQ(SceneObject::Find("LoadDll"), nullptr) << "inactive, so not found by name";

    const SceneObject* panel = Engine::BuiltInTemplates::Load("ui/Panel");
    ASSERT_NE(panel, nullptr);
    // The second call gives back the same object, so callers share one template and should copy it
    // before changing anything.
    EXPECT_EQ(Engine::BuiltInTemplates::Load("ui/Panel"), panel);
    EXPECT_EQ(Engine::BuiltInTemplates::Load("ui/Missing"), nullptr);

    // The current package is process-wide, so clearing it also keeps it from reaching later tests.
    // Without one the start path falls back to a default, the load fails and Boot stays active.
    Engine::ApplicationPackage::SetCurrent(nullptr);
    EXPECT_EQ(SceneLoader::StartScenePath(), "scenes/start.json");
    EXPECT_FALSE(SceneLoader::LoadStartScene());
    EXPECT_EQ(SceneManager::Instance().ActiveScene().Name(), "Boot");
}

}  // namespace
