/*
 * Runs scene switches through the loading scene on a virtual clock and checks what the loading
 * screen was told on the way. A recording screen component writes the tips and progress values it
 * receives into one static record, because the engine creates that component itself and the test
 * has no pointer to hand it. The fixture puts the engine singletons and the static switch
 * parameters back to a known state, builds a package in memory, and steps frames until the wanted
 * scene is active. Expectations are then compared against the record and the active scene.
 */
#include "udlib/utility/CLoadingScene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/scene/AssetBundle.h"
#include "engine/scene/BuiltInTemplates.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneLoadOperation.h"
#include "engine/scene/SceneLoader.h"
#include "engine/storage/ApplicationPackage.h"
#include "tests/support/ZipWriter.h"
#include "udlib/utility/CLoadingUpdate.h"

namespace {

using Engine::PlayerLoop;
using Engine::SceneManager;
using Engine::SceneObject;
using UDLib::Utility::CLoadingScene;

// What the screen saw during one switch. The phase starts as Reading, not WaitingForActivation, so
// a run in which 50 is never shown fails the phase check instead of passing by default.
struct ScreenRecord {
    std::vector<std::string> tips;
    std::vector<int> values;
    // The load's phase when the screen showed 50, and the scene active when it showed 100.
    Engine::SceneLoadOperation::Phase phaseAtHalf = Engine::SceneLoadOperation::Phase::Reading;
    std::string sceneAtFull;
};

// A function-local static outlives both the screen component and the scene it sits in, so the
// values can still be read after the target scene has replaced the loading scene.
ScreenRecord& Record()
{
    static ScreenRecord record;
    return record;
}

// Plays the sample game's loading screen, registered under the name its scene document uses.
class RecordingScreen : public Engine::Cloneable<RecordingScreen, UDLib::Utility::CLoadingUpdate> {
public:
    void UpdateLoadingTip(const std::string& strTip) override { Record().tips.push_back(strTip); }
    // Samples the engine at the moment of the call, since neither the load's phase at 50 nor the
    // active scene at 100 can be recovered once the switch is over.
    void UpdateLoadingValue(int iProgress) override
    {
        Record().values.push_back(iProgress);
        if (iProgress == 50) {
            // Both the holder and its load may be absent, in which case the recorded phase keeps
            // its initial value.
            SceneObject* holder = SceneObject::Find("LoadingScene");
            CLoadingScene* switcher = holder != nullptr ? holder->GetComponent<CLoadingScene>() : nullptr;
            if (switcher != nullptr && switcher->m_async) {
                Record().phaseAtHalf = switcher->m_async->CurrentPhase();
            }
        }
        if (iProgress == 100) {
            Record().sceneAtFull = SceneManager::Instance().ActiveScene().Name();
        }
    }
};

// Reads the real sample document rather than a copy, so the test follows changes made to it. The
// path climbs three folders from this source file (utility, udlib, tests) to the folder that holds
// demo. An unreadable file is caught by the assertion in OpenPackage.
std::string LoadingSceneDocument()
{
    std::filesystem::path file =
        std::filesystem::path(__FILE__).parent_path() / "../../../demo/package/scenes/Loading01.json";
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Serves as the content of both Target and Extra. Its one object, Arrived, shows that the target's
// content was built, while the scene name tells the two apart.
const char* kTargetScene = R"({"objects": [{"name": "Arrived"}]})";

// Resets the engine on both sides of a test, so that neither an earlier suite nor a later one
// shares loads, bundles or the current package with it.
class CLoadingSceneTest : public ::testing::Test {
protected:
    CLoadingSceneTest()
    {
        ResetEngine();
        PlayerLoop::Instance().SetMode(Engine::ClockMode::Virtual);
        // The constructor runs for each test, but the static initializer registers the type only
        // once per process.
        static const bool registered = [] {
            Engine::ComponentRegistry::Instance().Register<RecordingScreen>("DemoLoadingScreen");
            return true;
        }();
        (void)registered;
        // The record and the three switch parameters are static and would otherwise carry over
        // from the previous test.
        Record() = ScreenRecord{};
        CLoadingScene::m_TargetSceneName.clear();
        CLoadingScene::m_LoadingSceneBg.clear();
        CLoadingScene::m_LoadingSceneTip.clear();
    }
    ~CLoadingSceneTest() override { ResetEngine(); }

    // Pending loads are cancelled first, before the bundles and the package they may be reading
    // from are taken away.
    static void ResetEngine()
    {
        Engine::SceneLoader::CancelAll();
        Engine::AssetBundle::UnloadAll();
        Engine::BuiltInTemplates::Clear();
        Engine::ApplicationPackage::SetCurrent(nullptr);
        PlayerLoop::Instance().Reset();
    }

    // Returns void because gtest's ASSERT macros need it. The package is made current only after
    // it opened successfully.
    void OpenPackage()
    {
        std::string loading = LoadingSceneDocument();
        ASSERT_FALSE(loading.empty()) << "the sample package's Loading01.json is readable";
        auto package = std::make_shared<Engine::ApplicationPackage>();
        ASSERT_TRUE(package->OpenMemory(TestSupport::ZipBytes({
            {"app.json", R"({"applicationId": "com.example.game", "version": "1.0"})"},
            {"scenes/Loading01.json", loading},
            {"scenes/Target.json", kTargetScene},
        })));
        Engine::ApplicationPackage::SetCurrent(package);
    }

    // Runs frames until the active scene is `name`; false when it is not within `maxFrames`.
    static bool RunUntilScene(const std::string& name, int maxFrames)
    {
        // The name is checked before each frame and once more after the last, so a scene that
        // becomes active in the final frame still counts.
        for (int frame = 0; frame < maxFrames; ++frame) {
            if (SceneManager::Instance().ActiveScene().Name() == name) {
                return true;
            }
            PlayerLoop::Instance().RunFrame();
        }
        return SceneManager::Instance().ActiveScene().Name() == name;
    }
};

TEST_F(CLoadingSceneTest, ASwitchGoesThroughLoading01AndReportsEveryWholePercentInOrder)
{
    // Holds 101 values, 0 to 100 with both ends included. Comparing whole vectors makes a skipped,
    // repeated or misplaced percentage fail.
    std::vector<int> everyPercent;
    for (int percent = 0; percent <= 100; ++percent) {
        everyPercent.push_back(percent);
    }
    // The target named as a package path, by its name alone, and as a scene of a loaded bundle.
    const std::vector<std::string> targets = {"scenes/Target.json", "Target", "Extra"};
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        // The fixture's constructor covers only the first target, so each later one needs its own
        // reset, clock mode and empty record.
        ResetEngine();
        PlayerLoop::Instance().SetMode(Engine::ClockMode::Virtual);
        Record() = ScreenRecord{};
        OpenPackage();
        ASSERT_NE(Engine::AssetBundle::LoadFromMemory(TestSupport::ZipBytes({
                      {"bundle.json", R"({"name": "extra", "scenes": ["scenes/Extra.json"]})"},
                      {"scenes/Extra.json", kTargetScene},
                  })),
                  nullptr);
        // Stands for the scene being left; its disappearance below shows that the old scene was
        // really unloaded.
        SceneObject::Create("Menu");

        EXPECT_TRUE(CLoadingScene::AsncyLoadScene(target, "bg/forest", "正在进入森林"));
        EXPECT_EQ(CLoadingScene::m_TargetSceneName, target);
        EXPECT_EQ(CLoadingScene::m_LoadingSceneBg, "bg/forest");
        EXPECT_EQ(CLoadingScene::m_LoadingSceneTip, "正在进入森林");
        EXPECT_EQ(SceneManager::Instance().ActiveScene().Name(), "Loading01") << "between frames the switch is at once";
        EXPECT_EQ(SceneObject::Find("Menu"), nullptr);

        // The path "scenes/Target.json" and the bare name "Target" both end in a scene called
        // Target, without folder or extension.
        const std::string expectedScene = target == "Extra" ? "Extra" : "Target";
        ASSERT_TRUE(RunUntilScene(expectedScene, 400));
        EXPECT_NE(SceneObject::Find("Arrived"), nullptr);
        EXPECT_EQ(SceneObject::Find("LoadingScene"), nullptr);
        // One entry means the tip is set once per switch and not again with each progress value.
        EXPECT_EQ(Record().tips, (std::vector<std::string>{"正在进入森林"}));
        EXPECT_EQ(Record().values, everyPercent);
        EXPECT_EQ(Record().phaseAtHalf, Engine::SceneLoadOperation::Phase::WaitingForActivation)
            << "the target is built long before the screen reaches 100, and waits";
        EXPECT_EQ(Record().sceneAtFull, "Loading01") << "the target is activated only after 100 was shown";
    }
}

TEST_F(CLoadingSceneTest, AMissingTargetLeavesTheLoadingSceneAndAMissingLoadingSceneIsReported)
{
    // The fixture cleared the current package, so Loading01 cannot be found and the scene with
    // Menu has to stay.
    SceneObject::Create("Menu");
    EXPECT_FALSE(CLoadingScene::AsncyLoadScene("Target", "bg", "tip")) << "there is no package with Loading01";
    EXPECT_EQ(CLoadingScene::m_TargetSceneName, "Target") << "the texts are kept either way";
    EXPECT_NE(SceneObject::Find("Menu"), nullptr);

    OpenPackage();
    // The result tells only whether the loading scene could be entered. A target that does not
    // exist still gives true, and the screen then stays at its first value, 0.
    EXPECT_TRUE(CLoadingScene::AsncyLoadScene("Nowhere", "", "tip"));
    PlayerLoop::Instance().RunFrames(20);
    EXPECT_EQ(SceneManager::Instance().ActiveScene().Name(), "Loading01");
    EXPECT_EQ(Record().values, (std::vector<int>{0}));
}

// The scene is built in code with the switcher alone, so progress must not depend on a screen
// being there to show it.
TEST_F(CLoadingSceneTest, ALoadingSceneWithoutAScreenStillReachesTheTarget)
{
    OpenPackage();
    SceneManager::Instance().LoadScene(
        "Loading", [](Engine::Scene& scene) { scene.CreateObject("LoadingScene").AddComponent<CLoadingScene>(); });
    // Set after the component was added but before the first frame, so this relies on the name
    // being read no earlier than that frame.
    CLoadingScene::m_TargetSceneName = "Target";
    EXPECT_TRUE(RunUntilScene("Target", 400));
    EXPECT_TRUE(Record().values.empty());
}

}  // namespace
