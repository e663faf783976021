/*
 * Checks how a singleton component comes into being, is found again, rejects rivals and ends with
 * the application. Small component types derived from one recording template append their
 * lifecycle steps to a shared list, and the tests compare that list with the order they expect.
 * Frames are run by hand, which separates what happens inside a call from what waits for the next
 * frame or its end.
 */
#include "udlib/utility/CMonoSingleton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/ObjectRef.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"

namespace {

using Engine::PlayerLoop;
using Engine::SceneObject;

// One list for all the recording types, so the relative order of steps across objects is visible.
// The fixture clears it before each test.
std::vector<std::string>& Steps()
{
    static std::vector<std::string> steps;
    return steps;
}

// Records its steps with the name of its object.
template <typename Self>
class Recording : public Engine::Cloneable<Self, UDLib::Utility::CMonoSingleton<Self>> {
public:
    // The this-> is needed because the base class depends on Self, and unqualified names are not
    // looked up there.
    void Init() override { Steps().push_back(this->Owner().Name() + ".Init"); }

protected:
    void OnEnable() override { Steps().push_back(this->Owner().Name() + ".OnEnable"); }
    void Start() override { Steps().push_back(this->Owner().Name() + ".Start"); }
    // Folds consecutive updates of one object into a single entry, so expected lists do not depend
    // on the number of frames run. Two frames of First give one "First.Update".
    void Update() override
    {
        if (Steps().empty() || Steps().back() != this->Owner().Name() + ".Update") {
            Steps().push_back(this->Owner().Name() + ".Update");
        }
    }
};

// One type per test, since each T has its own static fields for the whole process.
class MbMade : public Recording<MbMade> {};
class MbPlaced : public Recording<MbPlaced> {};
class MbTwice : public Recording<MbTwice> {};
class MbQuitting : public Recording<MbQuitting> {};
class MbCloned : public Recording<MbCloned> {};

// The step list and the player loop are process-wide, so each test starts from a reset loop and an
// empty list.
class CMonoSingletonTest : public ::testing::Test {
protected:
    CMonoSingletonTest()
    {
        PlayerLoop::Instance().Reset();
        PlayerLoop::Instance().SetMode(Engine::ClockMode::Virtual);
        Steps().clear();
    }
    ~CMonoSingletonTest() override { PlayerLoop::Instance().Reset(); }
};

TEST_F(CMonoSingletonTest, InstanceMakesOneSurvivingObjectNamedAfterTheTypeAndKeepsAnsweringIt)
{
    // With no instance anywhere, the call itself creates the object and runs Init and then
    // OnEnable. Start and Update appear only after a frame.
    MbMade* made = MbMade::Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Owner().Name(), "MbMade");
    EXPECT_EQ(made->Owner().GetScene(), &Engine::SceneManager::Instance().SurvivorScene());
    EXPECT_EQ(Steps(), (std::vector<std::string>{"MbMade.Init", "MbMade.OnEnable"}));
    EXPECT_EQ(MbMade::Instance(), made);

    // The load replaces the active scene; the singleton's object is in the survivor scene and is
    // not part of it.
    Engine::SceneManager::Instance().LoadScene("Next", [](Engine::Scene& scene) { scene.CreateObject("Other"); });
    PlayerLoop::Instance().RunFrame();
    EXPECT_EQ(MbMade::Instance(), made) << "survives a scene load";
    EXPECT_EQ(Steps(), (std::vector<std::string>{"MbMade.Init", "MbMade.OnEnable", "MbMade.Start", "MbMade.Update"}));

    made->Owner().DestroyImmediate();
    MbMade* again = MbMade::Instance();
    ASSERT_NE(again, nullptr);
    // Counts root objects instead of comparing pointers, because the new component may be given
    // the address of the destroyed one.
    EXPECT_EQ(Engine::SceneManager::Instance().SurvivorScene().RootCount(), 1u)
        << "a fresh one replaces the destroyed one";
}

TEST_F(CMonoSingletonTest, InstanceFindsAPlacedOneAlsoOnAnInactiveObjectAndInitRunsAtItsCreation)
{
    // Deactivating the holder before adding the component postpones its lifecycle, which leaves an
    // existing but not yet initialised instance.
    SceneObject& holder = SceneObject::Create("Placed");
    holder.SetActive(false);
    MbPlaced& placed = holder.AddComponent<MbPlaced>();
    EXPECT_TRUE(Steps().empty()) << "not created while its object is inactive";

    // The lookup must return this component without making another. Init still runs exactly once,
    // when the object is activated.
    EXPECT_EQ(MbPlaced::Instance(), &placed);
    holder.SetActive(true);
    EXPECT_EQ(Steps(), (std::vector<std::string>{"Placed.Init", "Placed.OnEnable"}));
    EXPECT_EQ(MbPlaced::Instance(), &placed);
    EXPECT_EQ(Engine::SceneManager::Instance().SurvivorScene().RootCount(), 0u) << "nothing was made";
}

TEST_F(CMonoSingletonTest, ASecondInstanceDestroysItselfWithoutRunningItsStepsAndTheFirstStays)
{
    MbTwice& first = SceneObject::Create("First").AddComponent<MbTwice>();
    SceneObject& other = SceneObject::Create("Second");
    other.AddComponent<MbTwice>();
    // A checked reference turns false after the destruction at the end of the frame, where a raw
    // pointer would dangle.
    Engine::ObjectRef<MbTwice> second = other.GetComponent<MbTwice>();
    ASSERT_TRUE(second);
    // Already disabled before any frame has run, which keeps OnEnable, Start and Update from
    // reaching the rival in the time it still exists.
    EXPECT_FALSE(second->Enabled());

    PlayerLoop::Instance().RunFrames(2);
    EXPECT_FALSE(second) << "destroyed at the end of the frame";
    EXPECT_FALSE(other.IsDestroyed()) << "only the component goes, its object stays";
    EXPECT_EQ(MbTwice::Instance(), &first);
    // No entry begins with "Second", so the rival did not even run Init.
    EXPECT_EQ(Steps(), (std::vector<std::string>{"First.Init", "First.OnEnable", "First.Start", "First.Update"}));

    // The first one's destruction frees the place for the next one.
    first.Owner().DestroyImmediate();
    MbTwice& third = other.AddComponent<MbTwice>();
    EXPECT_EQ(MbTwice::Instance(), &third);
    EXPECT_TRUE(third.Enabled());
}

TEST_F(CMonoSingletonTest, AnInstantiatedCopyIsASecondInstance)
{
    MbCloned* original = MbCloned::Instance();
    // Copying the object copies its singleton component too. After one frame the copy has lost
    // that component, while the original remains the instance.
    SceneObject* copy = SceneObject::Instantiate(original->Owner());
    ASSERT_NE(copy, nullptr);
    PlayerLoop::Instance().RunFrame();
    EXPECT_EQ(copy->GetComponent<MbCloned>(), nullptr);
    EXPECT_EQ(MbCloned::Instance(), original);
}

TEST_F(CMonoSingletonTest, NothingIsMadeOnceTheApplicationQuits)
{
    MbQuitting* instance = MbQuitting::Instance();
    ASSERT_NE(instance, nullptr);
    Engine::Application::Quit();
    // The quit is carried out by the frame, so the flag and the cleared instance are checked only
    // after it.
    PlayerLoop::Instance().RunFrame();
    ASSERT_TRUE(PlayerLoop::Instance().HasQuit());
    EXPECT_TRUE(MbQuitting::applicationIsQuitting);

    // Taken after the quit, so the comparison holds whatever the quit did to the survivors.
    std::size_t survivors = Engine::SceneManager::Instance().SurvivorScene().RootCount();
    EXPECT_EQ(MbQuitting::Instance(), nullptr) << "cleared at the quit and not found again";
    EXPECT_EQ(Engine::SceneManager::Instance().SurvivorScene().RootCount(), survivors);
    // The flag is static per type and would block creation for the rest of the process, for
    // example when the tests are repeated in one run.
    MbQuitting::applicationIsQuitting = false;
}

}  // namespace
