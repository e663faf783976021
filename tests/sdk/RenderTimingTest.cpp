/*
 * Checks RenderTiming, a component that brackets part of a camera's rendering with two command
 * buffers, on a platform where its timing is unsupported. CreateCmd attaches the pair to the main
 * camera and clears firstFlag; ChangeQueryPass takes the pair off, stores new camera events and
 * sets the flag again, so CreateCmd has to follow before anything is attached. Enabling an
 * unsupported probe switches it straight off, so the tests that need CreateCmd to work use a probe
 * on an inactive object. The player loop and the console log are process-wide, and the fixture
 * resets or detaches from them around each test.
 */
#include "sdk/RenderTiming.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/ConsoleLog.h"
#include "engine/core/ObjectRef.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/world/Camera.h"

namespace {

using Engine::Camera;
using Engine::CameraEvent;
using Engine::PlayerLoop;

// Gives each test a fresh player loop on a virtual clock and collects the text of the console
// lines written meanwhile.
class RenderTimingTest : public ::testing::Test {
protected:
    RenderTimingTest()
    {
        PlayerLoop::Instance().Reset();
        PlayerLoop::Instance().SetMode(Engine::ClockMode::Virtual);
        // Members are initialised before the constructor body runs, so m_capture is complete when
        // it is subscribed here.
        Engine::ConsoleLog::MessageLogged() += m_capture;
    }
    ~RenderTimingTest() override
    {
        PlayerLoop::Instance().Reset();
        // The log event outlives the fixture. A handler left subscribed would write into a
        // destroyed m_lines at the next log line.
        Engine::ConsoleLog::MessageLogged() -= m_capture;
    }

    // The tag is what makes the camera findable as the main one; the object's name plays no part
    // in that.
    static Camera& CreateMainCamera(const std::string& name = "Main Camera")
    {
        Engine::SceneObject& object = Engine::SceneObject::Create(name);
        object.SetTag(Camera::kMainCameraTag);
        return object.AddComponent<Camera>();
    }

    // A probe whose enabled flag is on while its object is inactive: enabling never ran, so the
    // probe has not switched itself off, and CreateCmd goes ahead as for an enabled probe.
    static RenderTiming& CreateEnabledProbe()
    {
        Engine::SceneObject& object = Engine::SceneObject::Create("RenderTiming");
        RenderTiming& probe = object.AddComponent<RenderTiming>();
        // Has to come before SetEnabled: on an active object the enabling code would run at once
        // and switch the probe off again.
        object.SetActive(false);
        probe.SetEnabled(true);
        return probe;
    }

    // Texts of all log types in order of arrival, so tests look at the last entries and not at
    // fixed positions.
    std::vector<std::string> m_lines;
    Engine::ConsoleLog::Handler m_capture{
        this, [this](const std::string& text, const std::string&, Engine::LogType) { m_lines.push_back(text); }};
};

TEST_F(RenderTimingTest, TheProbeIsUnsupportedAndSwitchesItselfOff)
{
    Engine::SceneObject& object = Engine::SceneObject::Create("RenderTiming");
    RenderTiming& probe = object.AddComponent<RenderTiming>();
    EXPECT_EQ(RenderTiming::instance(), &probe);
    EXPECT_FALSE(probe.Enabled()) << "created disabled";
    EXPECT_FALSE(probe.isSupported());
    // NaN compares unequal even to itself, so EXPECT_EQ could not check this value.
    EXPECT_TRUE(std::isnan(probe.deltaTime()));
    EXPECT_TRUE(std::isnan(probe.GetTiming(2)));
    EXPECT_EQ(probe.GetStartTimingFunc(), nullptr);
    EXPECT_EQ(probe.GetEndTimingFunc(), nullptr);
    EXPECT_TRUE(probe.logTiming());
    EXPECT_TRUE(probe.firstFlag());
    EXPECT_EQ(static_cast<int>(probe.cameraEventStart()), 10);
    EXPECT_EQ(static_cast<int>(probe.cameraEventEnd()), 19);

    // The object is active here, so enabling runs, finds no support and turns the flag back off
    // before initialising or starting a routine.
    probe.SetEnabled(true);
    EXPECT_FALSE(probe.Enabled()) << "enabling an unsupported probe leaves it disabled";
    EXPECT_FALSE(probe.isInitialized());
    EXPECT_EQ(probe.RoutineCount(), 0u);

    // The reference reads as null once its component is gone, so it can be tested safely after the
    // scene load.
    const Engine::ObjectRef<RenderTiming> kept(probe);
    Engine::SceneManager::Instance().LoadScene("Next", [](Engine::Scene& scene) { scene.CreateObject("Other"); });
    // The frame lets the requested scene load take place.
    PlayerLoop::Instance().RunFrames(1);
    EXPECT_NE(kept.Get(), nullptr) << "the probe survives scene loads";

    kept->Owner().Destroy();
    // Destruction is completed by running a frame; after that the static instance pointer has to
    // be cleared, or it would dangle.
    PlayerLoop::Instance().RunFrames(1);
    EXPECT_EQ(RenderTiming::instance(), nullptr);
}

TEST_F(RenderTimingTest, CreateCmdOnADisabledProbeDoesNothing)
{
    Camera& camera = CreateMainCamera();
    RenderTiming& probe = Engine::SceneObject::Create("RenderTiming").AddComponent<RenderTiming>();
    // A main camera exists, so the disabled state alone is what stops the call.
    probe.CreateCmd();
    EXPECT_EQ(camera.CommandBufferCount(), 0u);
    EXPECT_EQ(probe.commandBufferStart2(), nullptr);
    EXPECT_TRUE(probe.firstFlag());
}

TEST_F(RenderTimingTest, CreateCmdAttachesTheTwoBuffersAndASecondCallReplacesThem)
{
    Camera& camera = CreateMainCamera();
    RenderTiming& probe = CreateEnabledProbe();

    probe.CreateCmd();
    EXPECT_FALSE(probe.firstFlag());
    // The first pair is remembered so that the second call can be shown to create new buffers and
    // not attach the old ones again.
    const auto firstStart = probe.commandBufferStart2();
    const auto firstEnd = probe.commandBufferEnd2();
    ASSERT_NE(firstStart, nullptr);
    ASSERT_NE(firstEnd, nullptr);
    EXPECT_EQ(firstStart->Name(), "StartPostProcessTiming");
    EXPECT_EQ(firstEnd->Name(), "StartPostProcessTiming");
    EXPECT_EQ(firstStart->CommandCount(), 1u);
    EXPECT_EQ(camera.AttachedCommandBuffers(CameraEvent::BeforeForwardOpaque), (std::vector{firstStart}));
    EXPECT_EQ(camera.AttachedCommandBuffers(CameraEvent::AfterImageEffects), (std::vector{firstEnd}));

    probe.CreateCmd();
    // Without removal of the old pair the count would be 4, and the camera would run the markers
    // twice in a frame.
    EXPECT_EQ(camera.CommandBufferCount(), 2u) << "the first pair was removed";
    EXPECT_NE(probe.commandBufferStart2(), firstStart);
    EXPECT_EQ(camera.AttachedCommandBuffers(CameraEvent::BeforeForwardOpaque),
              (std::vector{probe.commandBufferStart2()}));
    EXPECT_EQ(camera.AttachedCommandBuffers(CameraEvent::AfterImageEffects), (std::vector{probe.commandBufferEnd2()}));

    // The plugin events have no native side: drawing runs them as commands that do nothing.
    camera.Render();
    // These are the buffers of the second call, drawn once, so each count is exactly 1.
    EXPECT_EQ(probe.commandBufferStart2()->ExecutionCount(), 1u);
    EXPECT_EQ(probe.commandBufferEnd2()->ExecutionCount(), 1u);
}

TEST_F(RenderTimingTest, ChangeQueryPassRemovesTheBuffersAndMovesTheNextPair)
{
    Camera& camera = CreateMainCamera();
    RenderTiming& probe = CreateEnabledProbe();
    probe.CreateCmd();

    // Detaches at once but attaches nothing: the count drops from 2 to 0 and stays there until the
    // next CreateCmd.
    probe.ChangeQueryPass(CameraEvent::BeforeRendering, CameraEvent::AfterRendering);
    EXPECT_EQ(camera.CommandBufferCount(), 0u);
    EXPECT_TRUE(probe.firstFlag());
    EXPECT_EQ(probe.cameraEventStart(), CameraEvent::BeforeRendering);
    EXPECT_EQ(probe.cameraEventEnd(), CameraEvent::AfterRendering);

    probe.CreateCmd();
    EXPECT_EQ(camera.AttachedCommandBuffers(CameraEvent::BeforeRendering).size(), 1u);
    EXPECT_EQ(camera.AttachedCommandBuffers(CameraEvent::AfterRendering).size(), 1u);
    EXPECT_EQ(camera.CommandBufferCount(), 2u);

    // Buffers come off the camera they were put on, even after another camera became the main one.
    camera.SetEnabled(false);
    CreateMainCamera("Second Camera");
    camera.SetEnabled(true);
    // The probe has to remember the camera it used. Looking up the main camera again could pick
    // the second one and leave both buffers on the first.
    probe.ChangeQueryPass(CameraEvent::BeforeForwardOpaque, CameraEvent::AfterImageEffects);
    EXPECT_EQ(camera.CommandBufferCount(), 0u);
}

TEST_F(RenderTimingTest, CreateCmdWithoutAMainCameraWarnsAndAttachesNothing)
{
    RenderTiming& probe = CreateEnabledProbe();
    probe.CreateCmd();
    // The flag stays set after the failed attempt, as no pair was attached.
    EXPECT_TRUE(probe.firstFlag());
    EXPECT_EQ(probe.commandBufferStart2(), nullptr);
    // Stops the test here when nothing was logged, because back() on an empty vector is undefined.
    ASSERT_FALSE(m_lines.empty());
    EXPECT_NE(m_lines.back().find("no main camera"), std::string::npos) << m_lines.back();
}

TEST_F(RenderTimingTest, DebugCallbackWritesAnEngineWarning)
{
    std::vector<Engine::LogType> types;
    // The address of the vector serves as this handler's key, separate from the fixture's own, so
    // removing it leaves m_capture subscribed.
    const Engine::ConsoleLog::Handler typeCapture(
        &types, [&types](const std::string&, const std::string&, Engine::LogType type) { types.push_back(type); });
    Engine::ConsoleLog::MessageLogged() += typeCapture;
    RenderTiming::DebugCallback("query failed");
    // A null message is accepted and logged as the bare prefix.
    RenderTiming::DebugCallback(nullptr);
    // Removed before the probe is created, so that types holds the two callback lines and nothing
    // else.
    Engine::ConsoleLog::MessageLogged() -= typeCapture;
    ASSERT_GE(m_lines.size(), 2u);
    EXPECT_EQ(m_lines[m_lines.size() - 2], "RenderTimingPlugin: query failed");
    EXPECT_EQ(m_lines.back(), "RenderTimingPlugin: ");
    EXPECT_EQ(types, (std::vector{Engine::LogType::Warning, Engine::LogType::Warning}));

    RenderTiming& probe = Engine::SceneObject::Create("RenderTiming").AddComponent<RenderTiming>();
    // Calling Init directly marks even this disabled probe as initialised, which enabling an
    // unsupported one does not do.
    probe.Init();
    EXPECT_TRUE(probe.isInitialized());
}

}  // namespace
