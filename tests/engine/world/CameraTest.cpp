/*
 * Checks the camera's choice of main camera, its conversions between world and screen, its
 * visibility tests, and the order in which it runs command buffers while drawing. The fixture
 * creates cameras that look along +Z by default, and tests that depend on pixels set the screen
 * resolution first, because the aspect ratio follows from it. Screen points have their origin at
 * the bottom left and carry the distance in front of the camera as z. The drawing tests record
 * what ran in a shared trace and then compare its order.
 */
#include "engine/world/Camera.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/world/Renderer.h"
#include "engine/world/Screen.h"
#include "support/WorldTestBase.h"

namespace {

using Engine::Camera;
using Engine::CameraEvent;
using Engine::RenderCommandBuffer;
using Engine::SceneObject;
using Engine::Screen;

constexpr float kTolerance = 1e-3f;

// The label is printed on failure, since the failing line would otherwise be the same for all
// callers.
void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

class CameraTest : public WorldTest::WorldTestBase {
protected:
    Camera& MakeCamera(const std::string& name, const glm::vec3& position = glm::vec3(0.0f))
    {
        SceneObject& object = SceneObject::Create(name);
        object.GetTransform().SetPosition(position);
        return object.AddComponent<Camera>();
    }
};

// The untagged side camera is never picked as main. Disabling the component and deactivating the
// whole object both take a camera out of the choice and out of the list of all cameras.
TEST_F(CameraTest, MainCameraIsTheFirstEnabledCameraTaggedMain)
{
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera& side = MakeCamera("Side");
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera& first = MakeCamera("First");
    first.Owner().SetTag(Camera::kMainCameraTag);
    Camera& second = MakeCamera("Second");
    second.Owner().SetTag(Camera::kMainCameraTag);
    EXPECT_EQ(Camera::Main(), &first);
    first.SetEnabled(false);
    EXPECT_EQ(Camera::Main(), &second);
    second.Owner().SetActive(false);
    EXPECT_EQ(Camera::Main(), nullptr);
    EXPECT_EQ(Camera::AllCameras(), std::vector<Camera*>{&side});
}

TEST_F(CameraTest, PerspectiveWorldToScreenAndBack)
{
    Screen::SetResolution(800, 600);
    Camera& camera = MakeCamera("Camera", glm::vec3(0.0f, 0.0f, -10.0f));
    camera.SetFieldOfView(90.0f);
    // With 90 degrees and the point 10 in front, the top edge of the view is 10 up.
    struct Case {
        glm::vec3 world;
        glm::vec3 screen;
    };
    // The field of view is vertical, so the horizontal half-extent at depth 10 is 10 * aspect,
    // about 13.33, and that point lands on the right edge at 800.
    const float aspect = 800.0f / 600.0f;
    // Screen y is 300 + 300 * y / depth here. The last case is 20 in front, so a height of 10
    // reaches only 300 + 150 = 450.
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, {400.0f, 300.0f, 10.0f}},   {{0.0f, 10.0f, 0.0f}, {400.0f, 600.0f, 10.0f}},
        {{0.0f, -5.0f, 0.0f}, {400.0f, 150.0f, 10.0f}},  {{10.0f * aspect, 0.0f, 0.0f}, {800.0f, 300.0f, 10.0f}},
        {{0.0f, 10.0f, 10.0f}, {400.0f, 450.0f, 20.0f}},
    };
    for (const Case& c : cases) {
        const glm::vec3 screen = camera.WorldToScreen(c.world);
        ExpectNear(screen, c.screen, 0.01f, "to screen");
        // The round trip needs the z from WorldToScreen, because a pixel alone names a ray and not
        // a point.
        ExpectNear(camera.ScreenToWorld(screen), c.world, 0.01f, "back to world");
    }
    EXPECT_NEAR(camera.Aspect(), aspect, kTolerance);
}

TEST_F(CameraTest, TurnedCameraLooksAlongItsForwardAxis)
{
    Screen::SetResolution(100, 100);
    Camera& camera = MakeCamera("Camera");
    // Turned to look along +X.
    camera.GetTransform().SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0.0f, 1.0f, 0.0f)));
    ExpectNear(camera.WorldToScreen(glm::vec3(5.0f, 0.0f, 0.0f)), glm::vec3(50.0f, 50.0f, 5.0f), 0.01f, "ahead");
    EXPECT_LT(camera.WorldToScreen(glm::vec3(-5.0f, 0.0f, 0.0f)).z, 0.0f) << "behind has a negative depth";
    EXPECT_TRUE(camera.IsVisible(glm::vec3(5.0f, 0.0f, 0.0f)));
    // This point lay straight ahead before the turn; now it is off to the side at zero depth.
    EXPECT_FALSE(camera.IsVisible(glm::vec3(0.0f, 0.0f, 5.0f)));
}

TEST_F(CameraTest, OrthographicAndViewport)
{
    Screen::SetResolution(1000, 500);
    Camera& camera = MakeCamera("Camera", glm::vec3(0.0f, 0.0f, -1.0f));
    camera.SetOrthographic(true);
    // The size is half the view height, so the view spans -5..5 vertically, and also horizontally
    // at aspect 1.
    camera.SetOrthographicSize(5.0f);
    camera.SetViewportRect(glm::vec4(0.5f, 0.0f, 0.5f, 1.0f));  // the right half: 500 x 500
    EXPECT_NEAR(camera.Aspect(), 1.0f, kTolerance);
    // Depth does not shrink an orthographic view.
    ExpectNear(camera.WorldToScreen(glm::vec3(5.0f, 5.0f, 50.0f)), glm::vec3(1000.0f, 500.0f, 51.0f), 0.01f, "corner");
    // The left edge of the view maps to pixel 500, where the viewport starts, and not to 0. Depth
    // is 3 - (-1) = 4.
    ExpectNear(camera.WorldToScreen(glm::vec3(-5.0f, -5.0f, 3.0f)), glm::vec3(500.0f, 0.0f, 4.0f), 0.01f, "corner");
    // Pixel (750, 250) is the middle of the right-half viewport, so the ray starts on the camera's
    // axis.
    const Engine::Ray ray = camera.ScreenToRay(glm::vec2(750.0f, 250.0f));
    ExpectNear(ray.direction, glm::vec3(0.0f, 0.0f, 1.0f), kTolerance, "parallel rays");
    ExpectNear(ray.origin, glm::vec3(0.0f, 0.0f, -1.0f + camera.NearClipPlane()), kTolerance, "from the near plane");
}

TEST_F(CameraTest, ScreenRayPassesThroughTheScreenPoint)
{
    Screen::SetResolution(640, 480);
    Camera& camera = MakeCamera("Camera", glm::vec3(1.0f, 2.0f, -3.0f));
    // Off centre on both axes, so a swapped axis, a flipped y or a wrong aspect would show up.
    const glm::vec2 point(100.0f, 400.0f);
    const Engine::Ray ray = camera.ScreenToRay(point);
    // A point on the ray must project back to the pixel it came from, whatever its distance; 25 is
    // just a sample.
    const glm::vec3 screen = camera.WorldToScreen(ray.GetPoint(25.0f));
    EXPECT_NEAR(screen.x, point.x, 0.05f);
    EXPECT_NEAR(screen.y, point.y, 0.05f);
}

TEST_F(CameraTest, FrustumTestOfPointsAndBounds)
{
    Screen::SetResolution(100, 100);
    Camera& camera = MakeCamera("Camera");
    camera.SetFieldOfView(90.0f);
    camera.SetClipPlanes(1.0f, 100.0f);
    struct Case {
        glm::vec3 center;
        glm::vec3 size;
        bool visible;
        const char* what;
    };
    // With 90 degrees and a square screen, the side edges at depth 10 are at x = -10 and 10. A box
    // counts as visible when part of it is inside: the one centred at 10.4 reaches in to 9.9, and
    // the one at 100.2 starts at 99.7, short of the far plane.
    const Case cases[] = {
        {{0, 0, 10}, {1, 1, 1}, true, "straight ahead"},
        {{0, 0, -10}, {1, 1, 1}, false, "behind"},
        {{0, 0, 0.5f}, {0.2f, 0.2f, 0.2f}, false, "before the near plane"},
        {{0, 0, 150}, {1, 1, 1}, false, "beyond the far plane"},
        {{0, 0, 100.2f}, {1, 1, 1}, true, "across the far plane"},
        {{30, 0, 10}, {1, 1, 1}, false, "far to the right"},
        {{10.4f, 0, 10}, {1, 1, 1}, true, "across the right edge"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(camera.IsVisible(Engine::Bounds(c.center, c.size)), c.visible) << c.what;
    }
    EXPECT_TRUE(camera.IsVisible(glm::vec3(9.9f, 0.0f, 10.0f)));
    EXPECT_FALSE(camera.IsVisible(glm::vec3(10.1f, 0.0f, 10.0f)));
}

// A refused value leaves the previous setting in place, so the checks below read the defaults. The
// calls cover both ends of the open range 0..180 for the angle, a far plane nearer than the near
// one, a near plane at zero, a negative size and a viewport with no width.
TEST_F(CameraTest, BadSettingsAreRefused)
{
    Camera& camera = MakeCamera("Camera");
    camera.SetFieldOfView(0.0f);
    camera.SetFieldOfView(180.0f);
    camera.SetClipPlanes(5.0f, 2.0f);
    camera.SetClipPlanes(0.0f, 2.0f);
    camera.SetOrthographicSize(-1.0f);
    camera.SetViewportRect(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(camera.FieldOfView(), 60.0f);
    EXPECT_EQ(camera.NearClipPlane(), 0.3f);
    EXPECT_EQ(camera.FarClipPlane(), 1000.0f);
    EXPECT_EQ(camera.OrthographicSize(), 5.0f);
    EXPECT_EQ(camera.ViewportRect(), glm::vec4(0.0f, 0.0f, 1.0f, 1.0f));
    Screen::SetResolution(0, 10);
    EXPECT_EQ(Screen::Width(), Screen::kDefaultWidth);
}

// A function-local static shared by the tests in this program, so a test that uses it clears it
// first.
std::vector<std::string>& Trace()
{
    static std::vector<std::string> trace;
    return trace;
}

// A plain function, because a plugin event is given as a function pointer and cannot capture
// anything; it reports through the trace instead.
void PluginEvent(int eventId)
{
    Trace().push_back("plugin " + std::to_string(eventId));
}

TEST_F(CameraTest, CommandBuffersRunAtTheirEventsInTheDrawingStage)
{
    Trace().clear();
    Camera& camera = MakeCamera("Camera");
    auto start = std::make_shared<RenderCommandBuffer>("Start");
    start->AddPluginEvent(&PluginEvent, 2);
    start->AddPluginEvent(nullptr, 3);  // an absent native side: recorded, does nothing
    auto end = std::make_shared<RenderCommandBuffer>("End");
    end->AddCommand("mark", [] { Trace().push_back("end"); });
    // Throws on purpose between two other commands: the one after it must still run, and the frame
    // must still finish.
    end->AddCommand("fails", [] { throw std::runtime_error("broken"); });
    // Reads the current camera, which is set only while a camera is drawing; after the frames it
    // is null again.
    end->AddCommand("after", [] { Trace().push_back("after " + std::string(Camera::Current()->Owner().Name())); });
    // Attached in the opposite order of their events: the pass order decides.
    camera.AttachCommandBuffer(CameraEvent::AfterImageEffects, end);
    camera.AttachCommandBuffer(CameraEvent::BeforeForwardOpaque, start);
    EXPECT_EQ(start->CommandNames(), (std::vector<std::string>{"PluginEvent 2", "PluginEvent 3"}));

    ASSERT_EQ(Engine::PlayerLoop::Instance().RunFrames(2), 2);
    // The same three entries appear once per frame, as the buffers stay attached and are replayed.
    // The null plugin event and the throwing command leave no entry.
    EXPECT_EQ(Trace(),
              (std::vector<std::string>{"plugin 2", "end", "after Camera", "plugin 2", "end", "after Camera"}));
    EXPECT_EQ(camera.RenderCount(), 2u);
    EXPECT_EQ(Camera::Current(), nullptr);

    camera.DetachCommandBuffer(CameraEvent::BeforeForwardOpaque, end);  // not attached there: no change
    EXPECT_EQ(camera.CommandBufferCount(), 2u);
    camera.DetachCommandBuffer(CameraEvent::AfterImageEffects, end);
    camera.DetachCommandBuffers(CameraEvent::BeforeForwardOpaque);
    EXPECT_EQ(camera.CommandBufferCount(), 0u);
    Trace().clear();
    Engine::PlayerLoop::Instance().RunFrame();
    EXPECT_TRUE(Trace().empty());
    // Pins the numeric values of the events, so inserting or reordering enumerators fails here.
    EXPECT_EQ(static_cast<int>(CameraEvent::BeforeForwardOpaque), 10);
    EXPECT_EQ(static_cast<int>(CameraEvent::AfterImageEffects), 19);
}

// The cameras are created in the opposite order of their depths, so creation order would give Late
// before Early and fail the check.
TEST_F(CameraTest, DisabledCamerasDoNotDrawAndCamerasDrawByDepth)
{
    Trace().clear();
    Camera& late = MakeCamera("Late");
    late.SetDepth(1.0f);
    Camera& early = MakeCamera("Early");
    early.SetDepth(-1.0f);
    Camera& off = MakeCamera("Off");
    for (Camera* camera : {&late, &early, &off}) {
        auto buffer = std::make_shared<RenderCommandBuffer>();
        // Captures the camera pointer by value, since the loop variable is gone by the time the
        // command runs.
        buffer->AddCommand("name", [camera] { Trace().push_back(camera->Owner().Name()); });
        camera->AttachCommandBuffer(CameraEvent::BeforeRendering, buffer);
    }
    off.SetEnabled(false);
    Engine::PlayerLoop::Instance().RunFrame();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"Early", "Late"}));
}

TEST_F(CameraTest, CullingCountsVisibleRenderersOnMaskedLayers)
{
    Screen::SetResolution(100, 100);
    Camera& camera = MakeCamera("Camera");
    // Puts a renderer on its own object at a position and layer, and returns it so a test can
    // switch it off.
    auto place = [](const char* name, const glm::vec3& position, int layer) {
        SceneObject& object = SceneObject::Create(name);
        object.GetTransform().SetPosition(position);
        object.SetLayer(layer);
        return &object.AddComponent<Engine::Renderer>();
    };
    place("Ahead", glm::vec3(0, 0, 10), 0);
    place("Behind", glm::vec3(0, 0, -10), 0);
    place("AheadUi", glm::vec3(0, 0, 10), 5);
    Engine::Renderer* hidden = place("Hidden", glm::vec3(1, 0, 10), 0);
    hidden->SetEnabled(false);
    camera.Render();
    // Ahead and AheadUi count, as the default mask covers layers 0 and 5. Behind is outside the
    // view and Hidden is disabled.
    EXPECT_EQ(camera.VisibleRendererCount(), 2u);
    camera.SetCullingMask(Engine::Layers::ToMask(5));
    camera.Render();
    // The count is taken afresh at each render rather than added up, so only AheadUi on layer 5
    // remains.
    EXPECT_EQ(camera.VisibleRendererCount(), 1u);
}

}  // namespace
