/*
 * Checks in which order the engine calls the lifecycle and per-frame steps of behaviours, and what
 * enabling, activation, destruction, failure and quitting do to that order. Probes attached to
 * scene objects append lines such as "a.Start" to the shared Steps() list, hooks set with On act
 * in the middle of a step, and the tests compare the list after running frames of the PlayerLoop.
 * The loop and the list are shared by the scenarios, so both are reset before each one. Attaching
 * a probe to a live object already records steps, which is why many tests clear the list before
 * the part they examine.
 */
#include "engine/core/Behaviour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/BehaviourRegistry.h"
#include "engine/core/ObjectRef.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "support/Probe.h"

namespace {

using Engine::PlayerLoop;
using Engine::SceneObject;
using EngineTest::Probe;
using EngineTest::Steps;

using Strings = std::vector<std::string>;

// A probe that records only its lifecycle steps, not the per-frame ones.
Probe& Quiet(SceneObject& object, const std::string& label)
{
    return object.AddComponent<Probe>(label, false);
}

// A probe attached while disabled: it is created but not enabled.
Probe& Disabled(SceneObject& object, const std::string& label, bool recordFrameSteps = false)
{
    auto probe = std::make_unique<Probe>(label, recordFrameSteps);
    // This has to come before the probe is attached, because attaching to a live object runs
    // OnCreate and OnEnable at once.
    probe->SetEnabled(false);
    // The cast holds because the component handed over was made as a Probe just above.
    return static_cast<Probe&>(object.AddComponent(std::move(probe)));
}

struct Scenario {
    const char* name;
    // Builds the objects; may record steps already.
    std::function<void()> arrange;
    int frames;
    // The complete list, compared for equality: an extra step fails the scenario just as a lacking
    // one does. Steps recorded by arrange count too, unless it clears them.
    Strings expected;
};

class BehaviourTest : public ::testing::Test, public EngineTest::EngineTestBase {};

TEST_F(BehaviourTest, LifecycleScenarios)
{
    // The first scenario fixes the order within a frame that the others build on: Start, Update,
    // LateUpdate, OnGui, with FixedUpdate before Update from the second frame on.
    const Scenario scenarios[] = {
        {"created and enabled when added to a live object; started before its first update",
         [] { SceneObject::Create("A").AddComponent<Probe>("a"); },
         2,
         {"a.OnCreate", "a.OnEnable", "a.Start", "a.Update", "a.LateUpdate", "a.OnGui", "a.FixedUpdate", "a.Update",
          "a.LateUpdate", "a.OnGui"}},
        {"a disabled behaviour is still created, and starts only once enabled",
         [] {
             Probe& probe = Disabled(SceneObject::Create("A"), "a");
             probe.On("OnCreate", [](Probe&) { Steps().push_back("(created while disabled)"); });
             Probe& enabler = Quiet(SceneObject::Create("B"), "b");
             // Enabling from b's Start puts a.Start into the same frame. The second frame adds
             // nothing, which shows that neither probe starts twice.
             enabler.On("Start", [&probe](Probe&) { probe.SetEnabled(true); });
         },
         2,
         {"a.OnCreate", "b.OnCreate", "b.OnEnable", "b.Start", "a.OnEnable", "a.Start"}},
        {"creation waits for the first activation, of the object or of an ancestor",
         [] {
             SceneObject& parent = SceneObject::Create("P");
             parent.SetActive(false);
             SceneObject& child = parent.CreateChild("C");
             // The child's probe is attached first, yet p comes before c in the expected list:
             // activation follows the tree from parent to child, not the order of attachment.
             Quiet(child, "c");
             Quiet(parent, "p");
             Steps().push_back("(activate)");
             parent.SetActive(true);
         },
         1,
         {"(activate)", "p.OnCreate", "p.OnEnable", "c.OnCreate", "c.OnEnable", "p.Start", "c.Start"}},
        {"starts run in the order in which behaviours became enabled",
         [] {
             Probe& a = Disabled(SceneObject::Create("A"), "a", true);
             Probe& b = Disabled(SceneObject::Create("B"), "b", true);
             Probe& c = Disabled(SceneObject::Create("C"), "c", true);
             Steps().clear();
             // Enabled in the order c, a, b, unlike the order of creation. The expected list keeps
             // c, a, b for Start and for the per-frame steps after it as well.
             c.SetEnabled(true);
             a.SetEnabled(true);
             b.SetEnabled(true);
             // Drops the OnCreate and OnEnable lines, so that only the frame itself is compared.
             Steps().clear();
         },
         1,
         {"c.Start", "a.Start", "b.Start", "c.Update", "a.Update", "b.Update", "c.LateUpdate", "a.LateUpdate",
          "b.LateUpdate", "c.OnGui", "a.OnGui", "b.OnGui"}},
        {"a behaviour enabled by another's creation step starts after it",
         [] {
             SceneObject& screen = SceneObject::Create("Screen");
             screen.SetActive(false);
             Probe& loader = Disabled(SceneObject::Create("Loader"), "loader");
             // The loader is enabled while the screen is still being created, so loader.OnEnable
             // is recorded ahead of screen.OnEnable. The screen still starts first, so the start
             // order cannot be read off the OnEnable lines.
             Quiet(screen, "screen").On("OnCreate", [&loader](Probe&) { loader.SetEnabled(true); });
             Steps().clear();
             screen.SetActive(true);
         },
         1,
         {"screen.OnCreate", "loader.OnEnable", "screen.OnEnable", "screen.Start", "loader.Start"}},
        {"a behaviour disabled in its own creation step does not start",
         [] {
             auto probe = std::make_unique<Probe>("a", false);
             // The hook is set before attaching because OnCreate runs inside AddComponent. The
             // probe never becomes enabled, so neither OnEnable nor OnDisable is recorded.
             probe->On("OnCreate", [](Probe& self) { self.SetEnabled(false); });
             SceneObject::Create("A").AddComponent(std::move(probe));
         },
         2,
         {"a.OnCreate"}},
        {"deactivation in the middle of a frame: no more steps of that frame",
         [] {
             Probe& a = SceneObject::Create("A").AddComponent<Probe>("a");
             Probe& b = SceneObject::Create("B").AddComponent<Probe>("b");
             // One frame gets the starts out of the way, so that the measured frame holds
             // per-frame steps only.
             PlayerLoop::Instance().RunFrame();
             Steps().clear();
             // At this point b has had its FixedUpdate but not its Update. It gets OnDisable at
             // once and nothing more, while a completes the frame.
             a.On("Update", [&b](Probe&) { b.Owner().SetActive(false); });
         },
         1,
         {"a.FixedUpdate", "b.FixedUpdate", "a.Update", "b.OnDisable", "a.LateUpdate", "a.OnGui"}},
        {"activation in the middle of a frame: created and enabled at once, started in the next frame",
         [] {
             Probe& a = Quiet(SceneObject::Create("A"), "a");
             SceneObject& b = SceneObject::Create("B");
             b.SetActive(false);
             b.AddComponent<Probe>("b");
             a.On("Update", [&b](Probe&) {
                 // The hook runs in both frames; without this check the second one would record
                 // "(activate b)" again.
                 if (!b.ActiveSelf()) {
                     Steps().push_back("(activate b)");
                     // The start pass of this frame is already over, so b.Start waits for the next
                     // frame, where it comes before b.FixedUpdate.
                     b.SetActive(true);
                 }
             });
         },
         2,
         {"a.OnCreate", "a.OnEnable", "a.Start", "(activate b)", "b.OnCreate", "b.OnEnable", "b.Start", "b.FixedUpdate",
          "b.Update", "b.LateUpdate", "b.OnGui"}},
        {"a behaviour enabled by another's start starts in the same pass",
         [] {
             Probe& a = Quiet(SceneObject::Create("A"), "a");
             Probe& b = Disabled(SceneObject::Create("B"), "b");
             // Here the start pass is still running, so it also picks up b, and a single frame is
             // enough to see b.Start.
             a.On("Start", [&b](Probe&) { b.SetEnabled(true); });
         },
         1,
         {"a.OnCreate", "a.OnEnable", "b.OnCreate", "a.Start", "b.OnEnable", "b.Start"}},
        {"reactivation enables again without a second creation or start",
         [] {
             SceneObject& object = SceneObject::Create("A");
             Quiet(object, "a");
             // Start has to run before the object is switched off and on; otherwise the later
             // frame would record a first start, not the absence of a second one.
             PlayerLoop::Instance().RunFrame();
             object.SetActive(false);
             object.SetActive(true);
         },
         1,
         {"a.OnCreate", "a.OnEnable", "a.Start", "a.OnDisable", "a.OnEnable"}},
        {"deferred destroy: the frame finishes, then disable and destruction",
         [] {
             Probe& a = SceneObject::Create("A").AddComponent<Probe>("a");
             Probe& b = SceneObject::Create("B").AddComponent<Probe>("b");
             PlayerLoop::Instance().RunFrame();
             Steps().clear();
             // b still gets Update, LateUpdate and OnGui in this frame; OnDisable and OnDestroy
             // follow after the last OnGui.
             a.On("Update", [&b](Probe&) { b.Owner().Destroy(); });
         },
         1,
         {"a.FixedUpdate", "b.FixedUpdate", "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate", "a.OnGui",
          "b.OnGui", "b.OnDisable", "b.OnDestroy"}},
        {"immediate destroy: disable and destruction now, no later steps",
         [] {
             Probe& a = SceneObject::Create("A").AddComponent<Probe>("a");
             Probe& b = SceneObject::Create("B").AddComponent<Probe>("b");
             PlayerLoop::Instance().RunFrame();
             Steps().clear();
             // OnDisable and OnDestroy are recorded inside a's Update, and b.Update is never
             // reached. The scenario runs one frame only, since the hook would use the destroyed b
             // again in a second.
             a.On("Update", [&b](Probe&) { b.Owner().DestroyImmediate(); });
         },
         1,
         {"a.FixedUpdate", "b.FixedUpdate", "a.Update", "b.OnDisable", "b.OnDestroy", "a.LateUpdate", "a.OnGui"}},
        {"a behaviour that destroys its own object immediately finishes its step safely",
         [] {
             Probe& a = Quiet(SceneObject::Create("A"), "a");
             a.On("Start", [](Probe& self) { self.Owner().DestroyImmediate(); });
             // Hooks on the same step run in the order they were added, so this one reads the
             // label after OnDestroy was recorded. The probe's memory must therefore outlast the
             // step that destroyed it.
             a.On("Start", [](Probe& self) { Steps().push_back(self.m_label + " still readable"); });
         },
         2,
         {"a.OnCreate", "a.OnEnable", "a.Start", "a.OnDisable", "a.OnDestroy", "a still readable"}},
        {"a tree is disabled, then destroyed, parents before children",
         [] {
             SceneObject& parent = SceneObject::Create("P");
             Quiet(parent, "p");
             Quiet(parent.CreateChild("C"), "c");
             Steps().clear();
             // Called between frames, so both probes still start in the next one. The whole tree
             // is disabled before the first OnDestroy: p, c, then p, c again.
             parent.Destroy();
         },
         1,
         {"p.Start", "c.Start", "p.OnDisable", "c.OnDisable", "p.OnDestroy", "c.OnDestroy"}},
        {"an object never active is destroyed without destruction steps",
         [] {
             SceneObject& object = SceneObject::Create("A");
             // Without an activation OnCreate never runs, and a behaviour that was not created
             // gets no OnDisable or OnDestroy either.
             object.SetActive(false);
             Quiet(object, "a");
             object.Destroy();
         },
         1,
         {}},
        {"destroying one behaviour leaves the others of its object",
         [] {
             SceneObject& object = SceneObject::Create("A");
             Quiet(object, "a");
             Probe& b = Quiet(object, "b");
             Steps().clear();
             // Destroys the component, not its object: b leaves at the end of the first frame,
             // while a records no OnDisable or OnDestroy.
             b.Destroy();
         },
         2,
         {"a.Start", "b.Start", "b.OnDisable", "b.OnDestroy"}},
        {"quit: the frame finishes, every created behaviour gets the quit step, and the loop stops",
         [] {
             Probe& a = SceneObject::Create("A").AddComponent<Probe>("a");
             Disabled(SceneObject::Create("B"), "b");
             SceneObject& inactive = SceneObject::Create("C");
             inactive.SetActive(false);
             Quiet(inactive, "c");
             // The three requested frames shrink to one. b is disabled but was created, so it gets
             // the quit step; c was never active, so it gets none.
             a.On("Update", [](Probe&) { Engine::Application::Quit(); });
             Steps().clear();
         },
         3,
         {"a.Start", "a.Update", "a.LateUpdate", "a.OnGui", "a.OnApplicationQuit", "b.OnApplicationQuit"}},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        PlayerLoop::Instance().Reset();
        PlayerLoop::Instance().SetMode(Engine::ClockMode::Virtual);
        // The expected lists contain FixedUpdate calls, whose number depends on the fixed step, so
        // it is set anew for each scenario.
        Engine::Time::SetFixedDeltaTime(1.0f / 60.0f);
        // Cleared after the reset, so that nothing recorded up to here counts toward the scenario.
        Steps().clear();
        scenario.arrange();
        PlayerLoop::Instance().RunFrames(scenario.frames);
        EXPECT_EQ(Steps(), scenario.expected);
    }
}

TEST_F(BehaviourTest, AFailingStepIsLoggedAndTheFrameGoesOn)
{
    Probe& broken = SceneObject::Create("Broken").AddComponent<Probe>("broken", false);
    broken.On("Update", [](Probe&) { throw std::runtime_error("broken update"); });
    // An int is not a std::exception, so a loop that caught only that type would let it escape and
    // end the test.
    broken.On("Start", [](Probe&) { throw 42; });
    Probe& healthy = SceneObject::Create("Healthy").AddComponent<Probe>("healthy");
    Steps().clear();
    // Both frames count as run although the broken probe, attached ahead of the healthy one,
    // throws in them.
    EXPECT_EQ(PlayerLoop::Instance().RunFrames(2), 2);
    EXPECT_EQ(std::count(Steps().begin(), Steps().end(), "healthy.Update"), 2);
    EXPECT_FALSE(PlayerLoop::Instance().InFrame());
    (void)healthy;
}

TEST_F(BehaviourTest, QuitStopsTheLoopAfterTheQuitSteps)
{
    Probe& probe = Quiet(SceneObject::Create("A"), "a");
    probe.On("Start", [](Probe&) { Engine::Application::Quit(); });
    // The argument is an upper limit; the quit requested in Start ends the loop after the first
    // frame.
    EXPECT_EQ(PlayerLoop::Instance().RunUntilQuit(100), 1);
    EXPECT_TRUE(PlayerLoop::Instance().HasQuit());
    EXPECT_FALSE(Engine::Application::IsPlaying());
    // After quitting, a further frame is refused, so the quit step checked below stays the last
    // one recorded.
    EXPECT_FALSE(PlayerLoop::Instance().RunFrame());
    EXPECT_EQ(Steps().back(), "a.OnApplicationQuit");
}

TEST_F(BehaviourTest, ReferencesReadAbsentOnceTheTargetIsDestroyed)
{
    SceneObject& object = SceneObject::Create("A");
    Probe& probe = Quiet(object, "a");
    Engine::ObjectRef<SceneObject> objectRef = object;
    Engine::ObjectRef<Probe> probeRef = probe;
    // A reference converted to the base type must turn absent together with the one it was made
    // from.
    Engine::ObjectRef<Engine::Behaviour> asBehaviour = probeRef;

    object.Destroy();
    EXPECT_TRUE(objectRef) << "a deferred destroy keeps the object until the end of the frame";
    PlayerLoop::Instance().RunFrame();
    EXPECT_FALSE(objectRef);
    EXPECT_EQ(probeRef.Get(), nullptr);
    EXPECT_TRUE(asBehaviour.IsAbsent());

    SceneObject& other = SceneObject::Create("B");
    Probe& second = Quiet(other, "b");
    Engine::ObjectRef<Probe> secondRef = second;
    // Destroying only the component takes effect without a frame, and its object remains usable
    // for the lookup below.
    second.DestroyImmediate();
    EXPECT_FALSE(secondRef);
    EXPECT_EQ(other.GetComponent<Probe>(), nullptr);
    EXPECT_EQ(Engine::ObjectRef<Probe>(), nullptr);
}

TEST_F(BehaviourTest, TheTransformCannotBeDestroyedAlone)
{
    SceneObject& object = SceneObject::Create("A");
    object.GetTransform().DestroyImmediate();
    object.GetTransform().Destroy();
    // The frame gives the deferred Destroy its chance to act; the transform must outlive both
    // requests.
    PlayerLoop::Instance().RunFrame();
    EXPECT_FALSE(object.GetTransform().IsDestroyed());
}

TEST_F(BehaviourTest, UpdatesOnlyForStartedEnabledBehavioursOfActiveObjects)
{
    SceneObject& object = SceneObject::Create("A");
    Probe& probe = object.AddComponent<Probe>("a");
    PlayerLoop::Instance().RunFrame();
    probe.SetEnabled(false);
    Steps().clear();
    PlayerLoop::Instance().RunFrames(2);
    EXPECT_TRUE(Steps().empty());
    EXPECT_FALSE(probe.IsActiveAndEnabled());
    probe.SetEnabled(true);
    EXPECT_TRUE(probe.IsActiveAndEnabled());
    // Runs the update pass alone, so LateUpdate and OnGui are absent. There is no second a.Start
    // either, because the probe had started before it was disabled.
    PlayerLoop::Instance().Behaviours().RunUpdate();
    EXPECT_EQ(Steps(), (Strings{"a.OnEnable", "a.Update"}));
}

}  // namespace
