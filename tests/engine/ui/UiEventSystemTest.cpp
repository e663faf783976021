/*
 * Checks how the event system turns injected pointer, wheel and navigation input into calls on
 * receivers. A test places hit areas with recorders, moves and presses the pointer, then compares
 * the recorded strings, so the order of events matters as much as their presence. Pointer events
 * start from a raycast against the hit areas, while move, submit and cancel go to the selected
 * object and need no hit area. Each recorder has its own log, so the order between two objects is
 * not checked.
 */
#include "engine/ui/UiEventSystem.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiEventReceivers.h"
#include "engine/ui/UiRaycaster.h"
#include "engine/ui/UiRectPoints.h"
#include "engine/world/Camera.h"
#include "engine/world/Screen.h"
#include "tests/engine/ui/support/PointerInput.h"

namespace {

using Engine::Camera;
using Engine::SceneObject;
using namespace Engine::UI;

// A hit area: its object's transform with a local rectangle, seen through an optional camera.
class HitArea : public Engine::Cloneable<HitArea, Engine::Behaviour>, public UiRaycastTarget {
public:
    // In the object's local space, with a corner at the object's position. At position (50, 50)
    // the default covers 50 to 150 on both axes.
    glm::vec4 m_rect{0.0f, 0.0f, 100.0f, 100.0f};
    // Null stands for a screen-space area, where local units are pixels. The area does not own the
    // camera.
    Camera* m_camera = nullptr;
    bool AcceptsRaycast() const override { return true; }
    const Engine::Transform& RaycastRect() const override { return GetTransform(); }
    glm::vec4 RaycastLocalRect() const override { return m_rect; }
    const Camera* RaycastCamera() const override { return m_camera; }
};

// Writes down every event it receives; drags are followed in its local space, as a scroll view
// does, and dropped when the pointer cannot be converted.
class Recorder : public Engine::Cloneable<Recorder, Engine::Behaviour>,
                 public PointerEnterReceiver,
                 public PointerExitReceiver,
                 public PointerDownReceiver,
                 public PointerUpReceiver,
                 public PointerClickReceiver,
                 public PotentialDragReceiver,
                 public DragBeginReceiver,
                 public DragReceiver,
                 public DragEndReceiver,
                 public ScrollWheelReceiver {
public:
    // Entries read as object name, colon, event, such as "a:enter"; buttons other than the left
    // one add a suffix.
    std::vector<std::string> m_log;
    // Holds converted points only, so it can be shorter than the number of drag events received.
    std::vector<glm::vec2> m_dragPoints;
    // When set, the recorder lifts the drag threshold as the press is announced, before any
    // movement.
    bool m_clearThreshold = false;

    void OnPointerEntered(PointerEvent&) override { m_log.push_back(Owner().Name() + ":enter"); }
    void OnPointerExited(PointerEvent&) override { m_log.push_back(Owner().Name() + ":exit"); }
    void OnPointerPressed(PointerEvent& event) override { m_log.push_back(Owner().Name() + ":down" + Button(event)); }
    void OnPointerReleased(PointerEvent& event) override { m_log.push_back(Owner().Name() + ":up" + Button(event)); }
    void OnPointerClicked(PointerEvent&) override { m_log.push_back(Owner().Name() + ":click"); }
    // The potential-drag call comes straight after the press, which makes it the moment to change
    // the threshold setting on the event.
    void OnPotentialDrag(PointerEvent& event) override
    {
        m_log.push_back(Owner().Name() + ":potential");
        if (m_clearThreshold) {
            event.useDragThreshold = false;
        }
    }
    void OnDragBegan(PointerEvent&) override { m_log.push_back(Owner().Name() + ":begin"); }
    void OnDragMoved(PointerEvent& event) override
    {
        // Converts with the camera stored at the press, so the drag keeps one frame of reference
        // even when the pointer is no longer over the area.
        const std::optional<glm::vec2> local =
            UiRectPoints::ScreenPointToLocalPoint(GetTransform(), event.position, event.pressCamera.Get());
        // No value means the pointer could not be placed on the area's plane. The event is logged
        // but adds no point, and later drag events are handled as usual.
        if (!local) {
            m_log.push_back(Owner().Name() + ":drag-dropped");
            return;
        }
        m_log.push_back(Owner().Name() + ":drag");
        m_dragPoints.push_back(*local);
    }
    void OnDragEnded(PointerEvent&) override { m_log.push_back(Owner().Name() + ":end"); }
    void OnScrollWheel(PointerEvent& event) override
    {
        // The cast cuts off fractions, so tests use whole scroll amounts: -3 is logged as
        // "scroll-3".
        m_log.push_back(Owner().Name() + ":scroll" + std::to_string(static_cast<int>(event.scrollDelta.y)));
    }

private:
    // The left button gets no suffix, which keeps the common logs short; others show their enum
    // value in brackets, and the button test builds its expected text the same way.
    static std::string Button(const PointerEvent& event)
    {
        return event.button == PointerButton::Left ? "" : "(" + std::to_string(static_cast<int>(event.button)) + ")";
    }
};

// Supplies a fresh event system per test. Areas are made on demand, because the number, overlap
// and nesting of areas is what most tests vary.
class UiEventSystemTest : public ::testing::Test, protected Testing::PointerInput {
protected:
    UiEventSystemTest()
    {
        Engine::PlayerLoop::Instance().Reset();
        Engine::PlayerLoop::Instance().SetMode(Engine::ClockMode::Virtual);
        m_events = &SceneObject::Create("EventSystem").AddComponent<UiEventSystem>();
    }
    // Screen resolution is global state that the camera test changes, so it is restored here for
    // the tests that follow.
    ~UiEventSystemTest() override
    {
        Engine::PlayerLoop::Instance().Reset();
        Engine::Screen::ResetResolution();
    }

    // An area at (x, y) of 100 x 100 screen pixels (screen-space canvas), with a recorder.
    Recorder& MakeArea(const std::string& name, glm::vec2 position, SceneObject* parent = nullptr)
    {
        SceneObject& object = parent != nullptr ? parent->CreateChild(name) : SceneObject::Create(name);
        object.GetTransform().SetPosition(glm::vec3(position, 0.0f));
        object.AddComponent<HitArea>();
        return object.AddComponent<Recorder>();
    }
};

using Log = std::vector<std::string>;

// The areas overlap from 50 to 100. At (75, 75) the one created later wins, at (25, 25) only the
// back one is hit, and (300, 300) gives an empty result. An inactive object drops out of the
// raycast at once.
TEST_F(UiEventSystemTest, RaycastFindsTheTopmostAreaUnderThePoint)
{
    Recorder& back = MakeArea("back", {0, 0});
    Recorder& front = MakeArea("front", {50, 50});
    auto hit = m_events->RaycastAt({75, 75});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object.Get(), &front.Owner());
    EXPECT_EQ(m_events->RaycastAt({25, 25})->object.Get(), &back.Owner());
    EXPECT_FALSE(m_events->RaycastAt({300, 300}));
    front.Owner().SetActive(false);
    EXPECT_EQ(m_events->RaycastAt({75, 75})->object.Get(), &back.Owner());
}

TEST_F(UiEventSystemTest, ClickNeedsPressAndReleaseOnTheSameReceiver)
{
    Recorder& a = MakeArea("a", {0, 0});
    Recorder& b = MakeArea("b", {200, 0});
    MoveTo({10, 10});
    Press();
    Release();
    // The potential drag is announced on the press, even though no drag follows, and the click
    // comes after the release.
    EXPECT_EQ(a.m_log, (Log{"a:enter", "a:down", "a:potential", "a:up", "a:click"}));

    a.m_log.clear();
    Press();
    MoveTo({210, 10});  // no drag (beyond the threshold, but the drag receiver is a)
    Release();
    EXPECT_EQ(b.m_log, (Log{"b:enter"}));
    // The object that was pressed keeps the gesture: a gets the drag, the release and the drag's
    // end while the pointer is over b. The exit is sent before the drag begins within the same
    // move, and no click goes to either.
    EXPECT_EQ(a.m_log, (Log{"a:down", "a:potential", "a:exit", "a:begin", "a:drag", "a:up", "a:end"}));
}

// The distance is measured from the press point and the limit itself counts: from (20, 20), an
// offset of (6, 7) is about 9.2 and (6, 8) is exactly 10. The begin and the first drag arrive in
// the same move.
TEST_F(UiEventSystemTest, DragBeginsOnlyOnceThePointerHasMovedTheThreshold)
{
    Recorder& area = MakeArea("area", {0, 0});
    m_events->SetDragThreshold(10);
    MoveTo({20, 20});
    Press();
    MoveTo({26, 27});  // 9.2 pixels away
    EXPECT_EQ(area.m_log.back(), "area:potential");
    MoveTo({26, 28});  // exactly 10
    EXPECT_EQ(area.m_log, (Log{"area:enter", "area:down", "area:potential", "area:begin", "area:drag"}));
    MoveTo({40, 40});
    Release();
    // Released over the object it pressed, but the drag made it no click.
    EXPECT_EQ(area.m_log, (Log{"area:enter", "area:down", "area:potential", "area:begin", "area:drag", "area:drag",
                               "area:up", "area:end"}));
    ASSERT_EQ(area.m_dragPoints.size(), 2u);
    // The area sits at the origin without a camera, so local points equal screen points.
    EXPECT_EQ(area.m_dragPoints[1], glm::vec2(40, 40));
}

TEST_F(UiEventSystemTest, APotentialDragReceiverCanSwitchTheThresholdOff)
{
    Recorder& area = MakeArea("area", {0, 0});
    area.m_clearThreshold = true;
    MoveTo({20, 20});
    Press();
    // One pixel is enough once the receiver has cleared the threshold.
    MoveTo({21, 20});
    EXPECT_EQ(area.m_log, (Log{"area:enter", "area:down", "area:potential", "area:begin", "area:drag"}));
    // The switch lasts one press only.
    Release();
    area.m_clearThreshold = false;
    area.m_log.clear();
    Press();
    // Again one pixel from the press at (21, 20), but this time the threshold holds. There is no
    // enter in the log because the pointer stayed inside the area.
    MoveTo({22, 20});
    EXPECT_EQ(area.m_log, (Log{"area:down", "area:potential"}));
}

// The pointer travels from (20, 20) to (80, 80), about 85 pixels, so the missing drag comes from
// the button and not from the threshold. It stays inside the area, which keeps enter and exit out
// of the log.
TEST_F(UiEventSystemTest, OnlyTheLeftButtonClicksAndDrags)
{
    Recorder& area = MakeArea("area", {0, 0});
    MoveTo({20, 20});
    for (PointerButton button : {PointerButton::Right, PointerButton::Middle}) {
        // Drops the enter from the first move, and on the second pass the previous button's
        // entries.
        area.m_log.clear();
        MoveTo({20, 20});
        Press(button);
        MoveTo({80, 80});
        Release(button);
        const std::string suffix = "(" + std::to_string(static_cast<int>(button)) + ")";
        EXPECT_EQ(area.m_log, (Log{"area:down" + suffix, "area:up" + suffix})) << suffix;
    }
}

TEST_F(UiEventSystemTest, AFailedConversionDropsOnlyThatDragEvent)
{
    Engine::Screen::SetResolution(200, 200);
    SceneObject& cameraObject = SceneObject::Create("Camera");
    cameraObject.GetTransform().SetPosition(glm::vec3(0.0f, 0.0f, -10.0f));
    Camera& camera = cameraObject.AddComponent<Camera>();
    camera.SetOrthographic(true);
    // The size is half the visible height, so 200 units fill 200 pixels. The area at -50 then
    // covers screen pixels 50 to 150.
    camera.SetOrthographicSize(100.0f);  // one world unit per pixel, screen centre at the origin
    Recorder& area = MakeArea("area", {-50, -50});
    area.Owner().GetComponent<HitArea>()->m_camera = &camera;

    MoveTo({100, 100});
    Press();
    // The press takes its camera from the area that was hit; the later conversions depend on it.
    EXPECT_EQ(m_events->PointerData(PointerButton::Left).pressCamera.Get(), &camera);
    MoveTo({120, 100});
    // Edge-on to the camera: its rays run parallel to the area's plane.
    area.GetTransform().SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0.0f, 1.0f, 0.0f)));
    MoveTo({130, 100});
    // Turns the area back to face the camera, since the quaternion's first argument is w and this
    // is the identity.
    area.GetTransform().SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    MoveTo({140, 100});
    Release();
    // Edge-on, the ray cast misses it too: the pointer leaves and comes back, and the drag goes on.
    EXPECT_EQ(area.m_log, (Log{"area:enter", "area:down", "area:potential", "area:begin", "area:drag", "area:exit",
                               "area:drag-dropped", "area:enter", "area:drag", "area:up", "area:end"}));
    ASSERT_EQ(area.m_dragPoints.size(), 2u);
    // Screen x 120 is world x 20, and 20 + 50 = 70 in the area. Likewise 140 gives 90; the point
    // at 130, which would have been 80, is the one dropped.
    EXPECT_NEAR(area.m_dragPoints[0].x, 70.0f, 1e-3f);
    EXPECT_NEAR(area.m_dragPoints[1].x, 90.0f, 1e-3f);
}

// The child covers 100 to 200 inside the panel's 0 to 300. Moving onto a child does not count as
// leaving its parent, so the panel sees one enter and one exit for the whole path, and coming back
// from the child gives it no second enter.
TEST_F(UiEventSystemTest, EnterAndExitFollowTheHierarchy)
{
    Recorder& panel = MakeArea("panel", {0, 0});
    panel.Owner().GetComponent<HitArea>()->m_rect = glm::vec4(0, 0, 300, 300);
    Recorder& child = MakeArea("child", {100, 100}, &panel.Owner());
    MoveTo({10, 10});
    MoveTo({150, 150});
    MoveTo({20, 20});
    MoveTo({500, 500});
    EXPECT_EQ(panel.m_log, (Log{"panel:enter", "panel:exit"}));
    EXPECT_EQ(child.m_log, (Log{"child:enter", "child:exit"}));
}

TEST_F(UiEventSystemTest, ScrollBubblesToTheNearestReceiverAndMovesGoToTheSelection)
{
    Recorder& panel = MakeArea("panel", {0, 0});
    // The label can be hit but has no scroll receiver, so the event has to climb to the panel.
    SceneObject& label = panel.Owner().CreateChild("label");
    label.AddComponent<HitArea>();
    MoveTo({10, 10});
    m_events->InjectScroll({0, -3});
    Frame();
    EXPECT_EQ(panel.m_log.back(), "panel:scroll-3");

    SceneObject& leftObject = SceneObject::Create("left");
    UiButton& left = leftObject.AddComponent<UiButton>();
    SceneObject& rightObject = SceneObject::Create("right");
    rightObject.GetTransform().SetPosition(glm::vec3(300, 0, 0));
    UiButton& right = rightObject.AddComponent<UiButton>();
    // The buttons have no hit areas; navigation works from their positions, 300 units apart along
    // x.
    m_events->SetSelectedObject(&leftObject);
    EXPECT_EQ(left.CurrentSelectionState(), SelectionState::Selected);
    m_events->InjectMove(MoveDirection::Right);
    Frame();
    EXPECT_EQ(m_events->SelectedObject(), &rightObject);
    EXPECT_FALSE(left.HasSelection());
    EXPECT_TRUE(right.HasSelection());
    m_events->InjectMove(MoveDirection::Right);  // nothing further right
    Frame();
    // With no neighbour that way the selection stays where it is instead of being cleared.
    EXPECT_EQ(m_events->SelectedObject(), &rightObject);
}

TEST_F(UiEventSystemTest, AButtonClicksOnlyWhileInteractable)
{
    SceneObject& object = SceneObject::Create("ok");
    object.AddComponent<HitArea>();
    UiButton& button = object.AddComponent<UiButton>();
    int clicks = 0;
    button.OnClick().Add(CSLib::Utility::Delegate<>([&clicks] { ++clicks; }));
    MoveTo({50, 50});
    Press();
    EXPECT_EQ(button.CurrentSelectionState(), SelectionState::Pressed);
    // Pressing a button also selects it, without a separate call.
    EXPECT_EQ(m_events->SelectedObject(), &object);
    Release();
    EXPECT_EQ(clicks, 1);
    button.SetInteractable(false);
    // Losing interactability clears the selection immediately, before another frame runs. The
    // pointer is still over the button, so the next press shows that the state alone blocks the
    // click.
    EXPECT_EQ(m_events->SelectedObject(), nullptr);
    Press();
    Release();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button.CurrentSelectionState(), SelectionState::Disabled);
}

TEST_F(UiEventSystemTest, SubmitPressesTheSelectedButtonAndCancelReachesItsReceiver)
{
    // Sits on the same object as the button, which shows that submit and cancel find different
    // receivers on one selected object.
    struct CancelRecorder : Engine::Cloneable<CancelRecorder, Engine::Behaviour>, CancelReceiver {
        int cancels = 0;
        void OnCancelled(UiEvent&) override { ++cancels; }
    };
    SceneObject& object = SceneObject::Create("ok");
    UiButton& button = object.AddComponent<UiButton>();
    CancelRecorder& recorder = object.AddComponent<CancelRecorder>();
    int clicks = 0;
    button.OnClick().Add(CSLib::Utility::Delegate<>([&clicks] { ++clicks; }));
    m_events->InjectSubmit();  // nothing selected: nothing happens
    Frame();
    EXPECT_EQ(clicks, 0);
    m_events->SetSelectedObject(&object);
    m_events->InjectSubmit();
    // Both are injected before one frame, and both must be delivered in it.
    m_events->InjectCancel();
    Frame();
    // One click, not two: the submit sent while nothing was selected was not kept for later.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(recorder.cancels, 1);
}

}  // namespace
