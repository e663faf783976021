/*
 * Drives a scroll rect in a small simulated scene through setters, pointer drags, wheel input and
 * linked scrollbars, and checks where its content ends up. The fixture builds the scene on a
 * virtual clock, so motion over time depends on the number of frames run. With the default
 * content, the anchored y is 200 - 400 * n for a vertical normalized position n: 1 gives -200 and
 * 0 gives 200. Value events land in m_positions and log lines in m_log, and the tests that count
 * them clear them first.
 */
#include "udlib/ui/CCUiScrollRect.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/ConsoleLog.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/CanvasRebuildRegistry.h"
#include "engine/ui/UiEventSystem.h"
#include "engine/ui/UiRect.h"
#include "tests/engine/ui/support/PointerInput.h"
#include "tests/engine/ui/support/RectHitArea.h"
#include "udlib/ui/CCUiScrollbar.h"

namespace {

using Engine::SceneObject;
using Engine::UI::CanvasRebuildRegistry;
using Engine::UI::DrivenProperty;
using Engine::UI::RectAxis;
using Engine::UI::UiRect;
using UDLib::UI::CCUiScrollbar;
using UDLib::UI::CCUiScrollRect;
using UDLib::UI::MovementType;
using UDLib::UI::ScrollbarVisibility;

// Value listener for the tests: Record keeps the notified positions in order, while Throw plays a
// listener that fails. Delegates are given the object's address, so it has to outlive the
// notifications.
class Positions {
public:
    void Record(glm::vec2 position) { m_positions.push_back(position); }
    void Throw(glm::vec2) { throw std::runtime_error("screen code broke"); }
    std::vector<glm::vec2> m_positions;
};

// A 200 x 200 scroll rect centred on screen point (100, 100) with a viewport that fills it and a
// 200 x 600 content whose top meets the viewport's top (content y from -500 to 100, view from
// -100 to 100 in the viewport's space). Only vertical movement.
class CCUiScrollRectTest : public ::testing::Test, protected Engine::UI::Testing::PointerInput {
protected:
    // Half of the 400 units by which the content is taller than the view, (600 - 200) / 2, taken
    // downwards; the bottom position is +200.
    static constexpr float kTop = -200.0f;  // content anchored y at the top position

    CCUiScrollRectTest()
    {
        // The loop and the rebuild registry are shared by the whole process, so both are reset
        // before the scene is built and again in the destructor.
        Engine::PlayerLoop::Instance().Reset();
        Engine::PlayerLoop::Instance().SetMode(Engine::ClockMode::Virtual);
        CanvasRebuildRegistry::Clear();
        m_events = &SceneObject::Create("EventSystem").AddComponent<Engine::UI::UiEventSystem>();
        SceneObject& scrollObject = SceneObject::Create("Scroll");
        m_scrollRect = &scrollObject.UseTransform<UiRect>();
        m_scrollRect->SetSizeDelta({200, 200});
        m_scrollRect->SetAnchoredPosition({100, 100});
        scrollObject.AddComponent<Engine::UI::Testing::RectHitArea>();
        SceneObject& viewportObject = scrollObject.CreateChild("Viewport");
        m_viewport = &viewportObject.UseTransform<UiRect>();
        // Anchors at the parent's corners with a size delta of 0 make the viewport fill the scroll
        // rect, and a negative size delta then shrinks it by that much.
        m_viewport->SetAnchorMin({0, 0});
        m_viewport->SetAnchorMax({1, 1});
        m_viewport->SetSizeDelta({0, 0});
        SceneObject& contentObject = viewportObject.CreateChild("Content");
        m_content = &contentObject.UseTransform<UiRect>();
        m_content->SetSizeDelta({200, 600});
        m_content->SetAnchoredPosition({0, kTop});
        m_scroll = &scrollObject.AddComponent<CCUiScrollRect>();
        m_scroll->SetViewport(m_viewport);
        m_scroll->SetContent(m_content);
        m_scroll->SetHorizontal(false);
        m_scroll->onValueChanged().Add(CSLib::Utility::Delegate<glm::vec2>(&m_positions, &Positions::Record));
        Engine::ConsoleLog::SetHandler(Engine::ConsoleLog::Handler(
            [this](const std::string& text, const std::string&, Engine::LogType) { m_log.push_back(text); }));
        Frame();  // the first frame has no elapsed time
    }
    ~CCUiScrollRectTest() override
    {
        // The handler captures this fixture, so it is cleared before the members go away.
        Engine::ConsoleLog::ClearHandler();
        Engine::PlayerLoop::Instance().Reset();
        CanvasRebuildRegistry::Clear();
    }

    float ContentY() const { return m_content->AnchoredPosition().y; }

    // A scrollbar object child of the scroll rect: a track of the given size holding a handle.
    CCUiScrollbar& MakeScrollbar(const std::string& name, glm::vec2 size, CCUiScrollbar::Direction direction)
    {
        SceneObject& object = m_scroll->Owner().CreateChild(name);
        auto& track = object.UseTransform<UiRect>();
        track.SetSizeDelta(size);
        SceneObject& handleObject = object.CreateChild("Handle");
        auto& handle = handleObject.UseTransform<UiRect>();
        handle.SetSizeDelta({0, 0});
        handleObject.AddComponent<Engine::UI::Testing::RectHitArea>();
        object.AddComponent<Engine::UI::Testing::RectHitArea>();
        auto& bar = object.AddComponent<CCUiScrollbar>();
        // 0.3 of a 200-unit track gives a 60-unit handle. The size is set before the handle is
        // attached, as attaching it draws the anchors from the current size.
        bar.SetSize(0.3f);
        bar.SetHandleRect(&handle);
        bar.SetDirection(direction);
        return bar;
    }

    // Leaves the button down, so the caller decides when to Release. The drag is measured from the
    // point 20 above the press, where it began, and not from the press itself: Drag({100, 100},
    // {100, 20}) pulls by 20 - 120 = -100.
    void Drag(glm::vec2 from, glm::vec2 to)
    {
        MoveTo(from);
        Press();
        MoveTo(from + glm::vec2(0, 20));  // past the drag threshold
        MoveTo(to);
    }

    UiRect* m_scrollRect = nullptr;
    UiRect* m_viewport = nullptr;
    UiRect* m_content = nullptr;
    CCUiScrollRect* m_scroll = nullptr;
    Positions m_positions;
    std::vector<std::string> m_log;
};

TEST_F(CCUiScrollRectTest, BoxesAndNormalizedPositions)
{
    // The content's centre is at -200 and it is 600 tall, so its lower edge is at -500. The
    // position is the distance between the lower edges over the spare height: (-100 + 500) / (600
    // - 200) = 1.
    EXPECT_NEAR(m_scroll->ViewBounds().Min().y, -100.0f, 1e-4f);
    EXPECT_NEAR(m_scroll->ContentBounds().Min().y, -500.0f, 1e-4f);
    EXPECT_NEAR(m_scroll->verticalNormalizedPosition(), 1.0f, 1e-5f);
    EXPECT_TRUE(m_scroll->vScrollingNeeded());
    EXPECT_FALSE(m_scroll->hScrollingNeeded());

    m_scroll->SetVerticalNormalizedPosition(0.0f);  // the bottom edges meet
    EXPECT_NEAR(ContentY(), 200.0f, 1e-3f);
    m_scroll->SetVerticalNormalizedPosition(0.25f);
    EXPECT_NEAR(ContentY(), 100.0f, 1e-3f);
    m_scroll->SetNormalizedPosition(glm::vec2(0.3f, 1.0f));
    EXPECT_NEAR(ContentY(), kTop, 1e-3f);
}

TEST_F(CCUiScrollRectTest, ContentSmallerThanTheViewIsWidenedAroundItsPivot)
{
    struct Case {
        float pivotX;
        float centreX;      // of the widened box
        float normalizedX;  // 1 when viewMin > contentMin, else 0
    };
    // A 100-wide content at anchored x 0 spans -100p..100(1-p): its centre 50 - 100p moves by
    // -(200 - 100)(p - 0.5), so with pivot 0.5 nothing moves.
    const Case cases[] = {
        {0.5f, 0.0f, 0.0f},
        {0.0f, 100.0f, 0.0f},
        {1.0f, -100.0f, 1.0f},
    };
    // Narrower than the 200-wide view. With pivot 0 the content spans 0..100 and the box is
    // widened to 0..200: its left edge lies right of the view's -100, so the position reads 0.
    // With pivot 1 the box is -200..0 and the position reads 1.
    m_content->SetSizeDelta({100, 600});
    for (const Case& c : cases) {
        m_content->SetPivot({c.pivotX, 0.5f});
        m_content->SetAnchoredPosition({0, kTop});
        EXPECT_EQ(m_scroll->horizontalNormalizedPosition(), c.normalizedX) << c.pivotX;
        EXPECT_NEAR(m_scroll->ContentBounds().Size().x, 200.0f, 1e-4f) << c.pivotX;
        EXPECT_NEAR(m_scroll->ContentBounds().center.x, c.centreX, 1e-4f) << c.pivotX;
    }
    EXPECT_EQ(m_content->RectWidth(), 100.0f);  // the rectangle itself is not resized
}

TEST_F(CCUiScrollRectTest, ASetWithinAHundredthLeavesContentAndVelocityAlone)
{
    m_scroll->SetMovementType(MovementType::Unrestricted);
    m_scroll->SetVelocity({0.0f, 40.0f});
    const float before = ContentY();
    // The normalized range covers 400 units, so this asks for a move of 0.005 units, too small to
    // count. The later 0.5 asks for 200 units, moves the content and clears the velocity.
    m_scroll->SetVerticalNormalizedPosition(1.0f - 0.005f / 400.0f);
    EXPECT_EQ(ContentY(), before);
    EXPECT_EQ(m_scroll->velocity().y, 40.0f);
    m_scroll->SetVerticalNormalizedPosition(0.5f);
    EXPECT_EQ(m_scroll->velocity().y, 0.0f);
}

TEST_F(CCUiScrollRectTest, DraggingPastTheEdgeShowsTheRubberBandBelowTheViewSize)
{
    Drag({100, 100}, {100, 120});
    EXPECT_TRUE(m_scroll->Dragging());
    EXPECT_NEAR(ContentY(), kTop, 1e-4f);
    MoveTo({100, 170});  // 50 up: inside the limits, the content follows exactly
    EXPECT_NEAR(ContentY(), kTop + 50.0f, 1e-3f);

    struct Case {
        float pull;  // units past the top edge
    };
    const Case cases[] = {{10.0f}, {100.0f}, {400.0f}, {5000.0f}};
    for (const Case& c : cases) {
        MoveTo({100, 120.0f - c.pull});
        // The drag began at y 120, and past the edge the content follows by less than the pull.
        // The shown distance approaches the view size of 200 without reaching it: a pull of 100
        // shows 0.275 / 1.275 * 200 = 43.1 units and a pull of 5000 shows 186.4.
        const float rubber = (1.0f - 1.0f / (c.pull * 0.55f / 200.0f + 1.0f)) * 200.0f;
        EXPECT_NEAR(ContentY(), kTop - rubber, 1e-2f) << c.pull;
        EXPECT_GT(ContentY(), kTop - 200.0f) << c.pull;
    }
    Release();
    EXPECT_FALSE(m_scroll->Dragging());
}

TEST_F(CCUiScrollRectTest, AfterReleaseBeyondAnEdgeTheContentSpringsBackAndStops)
{
    Drag({100, 100}, {100, 20});  // 100 past the top
    Release();
    float previous = ContentY();
    EXPECT_LT(previous, kTop - 1.0f);
    // Two seconds at 60 frames each. Every frame must be level with or above the one before it and
    // not past the top, which rules out both overshoot and wobble. The final velocity is exactly
    // zero, not just small, so the spring has come to rest.
    for (int i = 0; i < 120; ++i) {
        Frame();
        EXPECT_LE(ContentY(), kTop + 1e-3f) << "frame " << i;  // no overshoot
        EXPECT_GE(ContentY(), previous - 1e-4f) << "frame " << i;
        previous = ContentY();
    }
    EXPECT_NEAR(ContentY(), kTop, 0.05f);
    EXPECT_EQ(m_scroll->velocity(), glm::vec2(0.0f));
}

TEST_F(CCUiScrollRectTest, InertiaDecaysByTheDecelerationRatePerSecond)
{
    m_scroll->SetMovementType(MovementType::Unrestricted);
    m_scroll->SetVelocity({0.0f, 1000.0f});
    Frames(60);  // one second
    // The velocity is multiplied by the rate raised to the elapsed seconds, with the default rate
    // of 0.135: 1000 * 0.135 = 135 after one second.
    EXPECT_NEAR(m_scroll->velocity().y, 135.0f, 0.5f);
    // The velocity falls below 1 after about 3.45 seconds (0.135^3.45 is about 0.001), well within
    // the six seconds run by then.
    Frames(300);
    EXPECT_EQ(m_scroll->velocity().y, 0.0f);  // snapped once below 1 unit per second
    const float stopped = ContentY();
    Frame();
    EXPECT_EQ(ContentY(), stopped);
}

TEST_F(CCUiScrollRectTest, AReleasedDragCoastsOnlyWithInertia)
{
    struct Case {
        bool inertia;
        bool coasts;
    };
    const Case cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        // Unrestricted lets the second round start wherever the first one left the content,
        // without an edge interfering.
        m_scroll->SetMovementType(MovementType::Unrestricted);
        m_scroll->SetInertia(c.inertia);
        MoveTo({100, 100});
        Press();
        MoveTo({100, 120});
        // The drag starts at y 120 and ends at 220, a steady 600 units per second, which gives the
        // inertia a velocity to carry on with.
        for (int i = 0; i < 10; ++i) {
            MoveTo({100, 130.0f + 10.0f * static_cast<float>(i)});  // 10 units per 1/60 s
        }
        Release();
        const float released = ContentY();
        Frames(5);
        if (c.coasts) {
            EXPECT_GT(ContentY(), released + 5.0f);
        } else {
            EXPECT_EQ(ContentY(), released);
            EXPECT_EQ(m_scroll->velocity(), glm::vec2(0.0f));
        }
        m_scroll->StopMovement();
    }
}

TEST_F(CCUiScrollRectTest, ClampedNeverShowsContentPastItsLimits)
{
    m_scroll->SetMovementType(MovementType::Clamped);
    Drag({100, 100}, {100, 20});  // pulls the top down: held at the limit
    EXPECT_NEAR(ContentY(), kTop, 1e-3f);
    MoveTo({100, 2000});  // pushes up past the bottom
    EXPECT_NEAR(ContentY(), 200.0f, 1e-3f);
    Release();

    // Upwards while already at the upper limit: inertia has to respect the limit just as dragging
    // does.
    m_scroll->SetVelocity({0.0f, 5000.0f});
    for (int i = 0; i < 30; ++i) {
        Frame();
        EXPECT_LE(ContentY(), 200.0f + 1e-3f);
    }

    m_scroll->StopMovement();
    m_scroll->SetScrollSensitivity(30.0f);
    // The drag left the pointer at y 2000; it has to be over the scroll rect again for the wheel
    // to reach it.
    MoveTo({100, 100});
    // The wheel's y is negated and multiplied by the sensitivity: -1 asks for 30 units further up,
    // which the limit swallows, and 1 then moves 30 down to 170.
    m_events->InjectScroll({0.0f, -1.0f});
    Frame();
    EXPECT_NEAR(ContentY(), 200.0f, 1e-3f);
    m_events->InjectScroll({0.0f, 1.0f});
    Frame();
    EXPECT_NEAR(ContentY(), 170.0f, 1e-3f);
}

TEST_F(CCUiScrollRectTest, TheWheelMovesOntoTheOneEnabledAxis)
{
    struct Case {
        bool horizontal;
        bool vertical;
        glm::vec2 wheel;
        glm::vec2 moved;
    };
    const Case cases[] = {
        {false, true, {3, 1}, {0, 3}},   // x is the larger: it moves the vertical axis
        {false, true, {1, 2}, {0, -2}},  // y negated
        {true, false, {1, -2}, {2, 0}},  // y (negated) is the larger: it moves the horizontal axis
        {true, true, {1, 2}, {1, -2}},   // both: unchanged but for y's sign
    };
    m_scroll->SetMovementType(MovementType::Unrestricted);
    MoveTo({100, 100});
    for (const Case& c : cases) {
        m_scroll->SetHorizontal(c.horizontal);
        m_scroll->SetVertical(c.vertical);
        const glm::vec2 before = m_content->AnchoredPosition();
        m_events->InjectScroll(c.wheel);
        Frame();
        const glm::vec2 moved = m_content->AnchoredPosition() - before;
        EXPECT_NEAR(moved.x, c.moved.x, 1e-4f) << c.wheel.x << "," << c.wheel.y;
        EXPECT_NEAR(moved.y, c.moved.y, 1e-4f) << c.wheel.x << "," << c.wheel.y;
        // The wheel moves the content directly and leaves no velocity behind, so one case cannot
        // drift into the next.
        EXPECT_EQ(m_scroll->velocity(), glm::vec2(0.0f));
    }
}

TEST_F(CCUiScrollRectTest, TheValueEventFiresOnlyInFramesThatMovedSomething)
{
    Frames(3);
    m_positions.m_positions.clear();
    Frames(5);
    EXPECT_TRUE(m_positions.m_positions.empty());
    m_scroll->SetVerticalNormalizedPosition(0.5f);
    Frame();
    ASSERT_EQ(m_positions.m_positions.size(), 1u);
    EXPECT_NEAR(m_positions.m_positions[0].y, 0.5f, 1e-5f);
    Frames(3);
    EXPECT_EQ(m_positions.m_positions.size(), 1u);
    // With the view 180 high the position is still 0.5, as (-90 + 300) / (600 - 180) = 0.5. The
    // event fires all the same, so it depends on the boxes and not only on the normalized
    // position.
    m_viewport->SetSizeDelta({0, -20});  // only the view box changes
    Frame();
    EXPECT_EQ(m_positions.m_positions.size(), 2u);
}

TEST_F(CCUiScrollRectTest, AThrowingValueListenerIsLoggedOnceAndTheViewSettles)
{
    Positions broken;
    m_scroll->onValueChanged().Add(CSLib::Utility::Delegate<glm::vec2>(&broken, &Positions::Throw));
    m_log.clear();
    m_scroll->SetVerticalNormalizedPosition(0.5f);
    Frames(4);
    // The change is recorded as seen even though a listener failed, so it is not raised again.
    EXPECT_EQ(m_log.size(), 1u);
    EXPECT_NE(m_log[0].find("screen code broke"), std::string::npos);
}

TEST_F(CCUiScrollRectTest, AbsurdInputFromGameCodeIsRefusedWithAnErrorLine)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float before = ContentY();
    m_log.clear();
    m_scroll->SetVerticalNormalizedPosition(nan);
    m_scroll->SetNormalizedPosition(0.5f, static_cast<RectAxis>(7));
    m_scroll->SetVelocity({nan, 0.0f});
    m_scroll->SetElasticity(-1.0f);
    m_scroll->SetDecelerationRate(std::numeric_limits<float>::infinity());
    m_scroll->SetScrollSensitivity(nan);
    m_scroll->SetMovementType(static_cast<MovementType>(5));
    m_scroll->SetVerticalScrollbarSpacing(nan);
    // One line for each of the eight calls above. A refused call keeps the earlier setting, so the
    // getters still return the defaults.
    EXPECT_EQ(m_log.size(), 8u);
    EXPECT_EQ(m_scroll->elasticity(), 0.1f);
    EXPECT_EQ(m_scroll->decelerationRate(), 0.135f);
    EXPECT_EQ(m_scroll->scrollSensitivity(), 1.0f);
    EXPECT_EQ(m_scroll->movementType(), MovementType::Elastic);
    Frames(3);
    EXPECT_EQ(ContentY(), before);

    // A content of no size, or one given a size that is not a number, neither moves nor crashes.
    m_content->SetSizeDelta({0, 0});
    Frames(3);
    m_content->SetSizeDelta({nan, nan});
    m_scroll->SetVerticalNormalizedPosition(0.5f);
    Frames(3);
    EXPECT_TRUE(std::isfinite(m_scroll->velocity().y));
}

TEST_F(CCUiScrollRectTest, AScrollbarFollowsThePositionAndMovesTheContent)
{
    CCUiScrollbar& bar = MakeScrollbar("Vertical", {20, 200}, CCUiScrollbar::Direction::BottomToTop);
    m_scroll->SetVerticalScrollbar(&bar);
    m_scroll->SetVerticalNormalizedPosition(0.5f);
    Frame();
    EXPECT_NEAR(bar.value(), 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(bar.size(), 0.3f);  // the scroll rect leaves the handle's size alone

    // Setting the bar moves the content at once, with no frame in between; the other way, from
    // content to bar, is checked after a Frame.
    bar.SetValue(0.0f);
    EXPECT_NEAR(ContentY(), 200.0f, 1e-3f);

    // A pull past the bottom edge reads below 0; the bar shows 0 without snapping the content.
    m_scroll->SetVerticalNormalizedPosition(-0.1f);
    const float pulled = ContentY();
    // 200 - 400 * -0.1 = 240, which is 40 units past the bottom position.
    EXPECT_NEAR(pulled, 240.0f, 1e-3f);
    Frame();
    EXPECT_EQ(bar.value(), 0.0f);
    EXPECT_GT(ContentY(), 200.0f + 1.0f);
    EXPECT_LT(ContentY(), pulled);  // springing back

    // Dragging the handle through the event system scrolls the content: the handle is 60 of
    // the 200-unit track at value 0 (screen y 0..60), 140 units to move in.
    Frames(60);
    MoveTo({100, 30});
    Press();
    // 70 units up out of the 140 the handle can move: 0.5.
    MoveTo({100, 100});
    Release();
    EXPECT_NEAR(bar.value(), 0.5f, 1e-4f);
    EXPECT_NEAR(m_scroll->verticalNormalizedPosition(), 0.5f, 1e-4f);

    // A replaced scrollbar no longer drives the scroll rect.
    m_scroll->SetVerticalScrollbar(nullptr);
    const float settled = ContentY();
    bar.SetValue(1.0f);
    EXPECT_EQ(ContentY(), settled);
}

TEST_F(CCUiScrollRectTest, ItListensToItsScrollbarsOnceAndOnlyWhileEnabled)
{
    CCUiScrollbar& bar = MakeScrollbar("Vertical", {20, 200}, CCUiScrollbar::Direction::BottomToTop);
    m_scroll->SetEnabled(false);
    // Linked while disabled: no listener may be added until the scroll rect is enabled.
    m_scroll->SetVerticalScrollbar(&bar);
    EXPECT_EQ(bar.onValueChanged().Count(), 0u);
    m_scroll->SetEnabled(true);
    EXPECT_EQ(bar.onValueChanged().Count(), 1u);
    m_scroll->SetEnabled(false);
    EXPECT_EQ(bar.onValueChanged().Count(), 0u);
    EXPECT_FALSE(m_scroll->IsActive());
    m_scroll->SetEnabled(true);
    // Destroys only the component: the bar and its object stay, and m_scroll must not be used
    // after this.
    m_scroll->DestroyImmediate();
    EXPECT_EQ(bar.onValueChanged().Count(), 0u);
    bar.SetValue(0.5f);  // nobody is called
}

TEST_F(CCUiScrollRectTest, ScrollbarVisibilityModes)
{
    CCUiScrollbar& vertical = MakeScrollbar("Vertical", {20, 200}, CCUiScrollbar::Direction::BottomToTop);
    CCUiScrollbar& horizontal = MakeScrollbar("Horizontal", {200, 20}, CCUiScrollbar::Direction::LeftToRight);
    m_scroll->SetVerticalScrollbar(&vertical);
    m_scroll->SetHorizontalScrollbar(&horizontal);
    Frame();
    // Permanent: shown exactly when the axis may move.
    EXPECT_TRUE(vertical.Owner().ActiveSelf());
    EXPECT_FALSE(horizontal.Owner().ActiveSelf());

    // AutoHide: shown while the content needs scrolling on the axis.
    m_scroll->SetVerticalScrollbarVisibility(ScrollbarVisibility::AutoHide);
    m_scroll->SetHorizontalScrollbarVisibility(ScrollbarVisibility::AutoHide);
    // Enabling the axis is not enough in this mode: the content is 200 wide, exactly as wide as
    // the view, so there is nothing to scroll.
    m_scroll->SetHorizontal(true);
    Frame();
    EXPECT_TRUE(vertical.Owner().ActiveSelf());
    EXPECT_FALSE(horizontal.Owner().ActiveSelf());
    // Swaps the two cases: 400 is wider than the view and 150 is lower than it, both of its sides
    // being 200.
    m_content->SetSizeDelta({400, 150});
    Frame();
    EXPECT_FALSE(vertical.Owner().ActiveSelf());
    EXPECT_TRUE(horizontal.Owner().ActiveSelf());
}

TEST_F(CCUiScrollRectTest, AnExpandingScrollbarTakesItsRoomFromTheViewport)
{
    CCUiScrollbar& vertical = MakeScrollbar("Vertical", {20, 200}, CCUiScrollbar::Direction::BottomToTop);
    m_scroll->SetVerticalScrollbar(&vertical);
    m_scroll->SetVerticalScrollbarSpacing(5.0f);
    m_scroll->SetVerticalScrollbarVisibility(ScrollbarVisibility::AutoHideAndExpandViewport);
    Frame();
    EXPECT_TRUE(vertical.Owner().ActiveSelf());
    // The bar's width of 20 plus the spacing of 5 come off the viewport, leaving 200 - 25 = 175.
    EXPECT_NEAR(m_viewport->SizeDelta().x, -25.0f, 1e-4f);
    EXPECT_NEAR(m_viewport->RectWidth(), 175.0f, 1e-4f);
    EXPECT_TRUE(Has(m_scroll->Tracker().PropertiesOf(*m_viewport), DrivenProperty::SizeDeltaX));

    // Nothing to scroll: hidden, and the viewport fills the scroll rect again.
    m_content->SetSizeDelta({200, 150});
    m_scroll->SetVerticalScrollbarSpacing(5.0f);  // asks for a layout pass
    Frame();
    EXPECT_FALSE(vertical.Owner().ActiveSelf());
    EXPECT_EQ(m_viewport->SizeDelta().x, 0.0f);

    // A scrollbar that is not a direct child of the scroll rect hides and shows but never expands.
    m_content->SetSizeDelta({200, 600});
    vertical.Owner().SetParent(&m_viewport->Owner(), false);
    m_scroll->SetVerticalScrollbarVisibility(ScrollbarVisibility::AutoHideAndExpandViewport);  // caches again
    Frame();
    EXPECT_TRUE(vertical.Owner().ActiveSelf());
    EXPECT_EQ(m_viewport->SizeDelta().x, 0.0f);
}

TEST_F(CCUiScrollRectTest, BothExpandingScrollbarsShareTheCorner)
{
    m_scroll->SetHorizontal(true);
    m_content->SetSizeDelta({400, 600});
    CCUiScrollbar& vertical = MakeScrollbar("Vertical", {20, 200}, CCUiScrollbar::Direction::BottomToTop);
    CCUiScrollbar& horizontal = MakeScrollbar("Horizontal", {200, 10}, CCUiScrollbar::Direction::LeftToRight);
    m_scroll->SetVerticalScrollbar(&vertical);
    m_scroll->SetHorizontalScrollbar(&horizontal);
    m_scroll->SetVerticalScrollbarVisibility(ScrollbarVisibility::AutoHideAndExpandViewport);
    m_scroll->SetHorizontalScrollbarVisibility(ScrollbarVisibility::AutoHideAndExpandViewport);
    Frame();
    // 20 is the vertical bar's width and 10 the horizontal bar's height; the spacing, left at its
    // default, adds nothing.
    EXPECT_EQ(m_viewport->SizeDelta(), glm::vec2(-20.0f, -10.0f));
    // Each bar spans its side, leaving the other bar's room.
    auto* horizontalRect = dynamic_cast<UiRect*>(&horizontal.Owner().GetTransform());
    auto* verticalRect = dynamic_cast<UiRect*>(&vertical.Owner().GetTransform());
    ASSERT_NE(horizontalRect, nullptr);
    ASSERT_NE(verticalRect, nullptr);
    // The horizontal bar is 200 - 20 = 180 long and the vertical one 200 - 10 = 190, so they do
    // not overlap in the corner.
    EXPECT_NEAR(horizontalRect->SizeDelta().x, -20.0f, 1e-4f);
    EXPECT_NEAR(verticalRect->SizeDelta().y, -10.0f, 1e-4f);
}

TEST_F(CCUiScrollRectTest, WithoutContentNothingMovesOrFails)
{
    m_scroll->SetContent(nullptr);
    EXPECT_FALSE(m_scroll->IsActive());
    Drag({100, 100}, {100, 150});
    Release();
    m_events->InjectScroll({0.0f, 1.0f});
    Frame();
    // Ignored, as there is nothing to move. The former content rect still exists, so ContentY can
    // show that none of the input reached it.
    m_scroll->SetVerticalNormalizedPosition(0.5f);
    EXPECT_EQ(m_scroll->verticalNormalizedPosition(), 0.0f);
    EXPECT_EQ(m_scroll->ContentBounds().Size(), glm::vec3(0.0f));
    EXPECT_NEAR(ContentY(), kTop, 1e-4f);
}

TEST_F(CCUiScrollRectTest, OnlyTheLeftButtonDrags)
{
    MoveTo({100, 100});
    Press(Engine::UI::PointerButton::Right);
    // Both moves go further than the distance that starts a drag with the left button, which would
    // have moved the content by 40.
    MoveTo({100, 130});
    MoveTo({100, 170});
    EXPECT_FALSE(m_scroll->Dragging());
    EXPECT_NEAR(ContentY(), kTop, 1e-4f);
    Release(Engine::UI::PointerButton::Right);
}

}  // namespace
