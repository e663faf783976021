/*
 * Replaces scenes in several ways and checks which objects live, which die and in what order their
 * lifecycle steps run. Probe components append to one shared step record, and the fixture's base
 * resets the player loop and clears that record before and after each test. A load asked for
 * between frames is complete when LoadScene returns, while one asked for inside a frame waits for
 * that frame's end, so the tests differ in where they run a frame.
 */
#include "engine/core/SceneManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/ObjectRef.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"
#include "support/Probe.h"

namespace {

using Engine::ObjectRef;
using Engine::PlayerLoop;
using Engine::Scene;
using Engine::SceneManager;
using Engine::SceneObject;
using EngineTest::Probe;
using EngineTest::Steps;
using Strings = std::vector<std::string>;

class SceneManagerTest : public ::testing::Test, public EngineTest::EngineTestBase {
protected:
    SceneManager& m_scenes = SceneManager::Instance();
};

TEST_F(SceneManagerTest, ReplacingTheSceneDestroysItsObjectsExceptTheSurvivors)
{
    SceneObject& client = SceneObject::Create("Client");
    Probe& clientProbe = client.AddComponent<Probe>("client", false);
    client.CreateChild("Part");
    client.Child(0)->SurviveSceneLoads();  // a child: its root survives with it
    SceneObject& screen = SceneObject::Create("Screen");
    screen.AddComponent<Probe>("screen", false);
    ObjectRef<SceneObject> screenRef = screen;
    // Runs the first Start of both probes, so that after the clear below the record holds only
    // what the load itself causes.
    PlayerLoop::Instance().RunFrame();
    Steps().clear();

    std::string loadedName;
    m_scenes.SceneLoaded() +=
        CSLib::Utility::Delegate<Scene&>([&loadedName](Scene& scene) { loadedName = scene.Name(); });
    m_scenes.LoadScene("Main", [](Scene& scene) {
        scene.CreateObject("Game").AddComponent<Probe>("game", false);
        // The record is empty here also because the old scene has not been torn down yet: the
        // builder runs before the first OnDisable.
        EXPECT_TRUE(Steps().empty()) << "nothing runs while the scene is built";
    });

    EXPECT_EQ(m_scenes.ActiveScene().Name(), "Main");
    EXPECT_EQ(loadedName, "Main");
    EXPECT_FALSE(screenRef);
    ASSERT_NE(SceneObject::Find("Client"), nullptr);
    EXPECT_NE(SceneObject::Find("Client/Part"), nullptr);
    EXPECT_TRUE(clientProbe.IsActiveAndEnabled());
    EXPECT_EQ(client.GetScene(), &m_scenes.SurvivorScene());
    // The old scene is torn down in full before the new objects are created. The probes were added
    // with false, which drops only the per-frame steps from the record.
    const Strings expected = {"screen.OnDisable", "screen.OnDestroy", "game.OnCreate", "game.OnEnable"};
    EXPECT_EQ(Steps(), expected) << "the survivor is neither disabled nor created again";

    // Start is not part of the load; it waits for the first frame after it.
    PlayerLoop::Instance().RunFrame();
    EXPECT_EQ(Steps().back(), "game.Start");
}

TEST_F(SceneManagerTest, ALoadAskedForInAFrameHappensAtItsEnd)
{
    Probe& probe = SceneObject::Create("Old").AddComponent<Probe>("old");
    // Record writes "old.Update" before it runs this action, so "(asked)" comes right after it.
    probe.On("Update", [](Probe&) {
        SceneManager::Instance().LoadScene("Skipped", [](Scene& scene) { scene.CreateObject("Skipped"); });
        SceneManager::Instance().LoadScene(
            "Next", [](Scene& scene) { scene.CreateObject("New").AddComponent<Probe>("new", false); });
        Steps().push_back("(asked)");
    });
    PlayerLoop::Instance().RunFrame();
    // The old object still gets the rest of its frame, LateUpdate and OnGui, before it is torn
    // down. There is no "new.Start", since that belongs to the next frame.
    const Strings expected = {"old.OnCreate",  "old.OnEnable",   "old.Start",   "old.Update",
                              "(asked)",       "old.LateUpdate", "old.OnGui",   "old.OnDisable",
                              "old.OnDestroy", "new.OnCreate",   "new.OnEnable"};
    EXPECT_EQ(Steps(), expected);
    EXPECT_EQ(m_scenes.ActiveScene().Name(), "Next") << "the later request replaces the earlier one";
    EXPECT_EQ(SceneObject::Find("Skipped"), nullptr);
    EXPECT_FALSE(m_scenes.HasPendingLoad());
}

TEST_F(SceneManagerTest, ABuilderThatFailsLeavesTheActiveScene)
{
    SceneObject::Create("Stays");
    // The exception must stay inside LoadScene; if it escaped, the test would end here as failed.
    m_scenes.LoadScene("Broken", [](Scene&) { throw std::runtime_error("bad document"); });
    m_scenes.LoadScene(std::unique_ptr<Scene>());
    EXPECT_EQ(m_scenes.ActiveScene().Name(), "Untitled");
    EXPECT_NE(SceneObject::Find("Stays"), nullptr);
}

TEST_F(SceneManagerTest, AnAlreadyBuiltSceneCanBeLoaded)
{
    auto scene = std::make_unique<Scene>("Built");
    SceneObject& root = scene->CreateObject("Root");
    root.SetActive(false);
    root.AddComponent<Probe>("root", false);
    m_scenes.LoadScene(std::move(scene));
    EXPECT_TRUE(Steps().empty()) << "an inactive object is not created by the load";
    // Taken from the root list because SceneObject::Find skips inactive objects.
    SceneObject* found = m_scenes.ActiveScene().RootObjects().front();
    found->SetActive(true);
    EXPECT_EQ(Steps(), (Strings{"root.OnCreate", "root.OnEnable"}));
}

}  // namespace
