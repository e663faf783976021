#include "engine/ui/StandardScrollView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasRebuildRegistry.h"
#include "engine/ui/StandardScrollbar.h"
#include "engine/ui/UiEventSystem.h"
#include "engine/ui/UiRect.h"
#include "tests/engine/ui/support/PointerInput.h"
#include "tests/engine/ui/support/RectHitArea.h"

namespace {

using Engine::SceneObject;
using namespace Engine::UI;

class Positions {
public:
    void Record(glm::vec2 position) { m_positions.push_back(position); }
    std::vector<glm::vec2> m_positions;
};

// A 200 x 200 view centred on screen point (100, 100) with a viewport that fills it and a
// 200 x 600 content whose top meets the viewport's top (content y from -500 to 100, view from
// -100 to 100 in the viewport's space). Only vertical movement.
class StandardScrollViewTest : public ::testing::Test, protected Testing::PointerInput {
protected:
    static constexpr float kTop = -200.0f;  // content anchored y at the top position

    StandardScrollViewTest()
    {
        Engine::PlayerLoop::Instance().Reset();
        Engine::PlayerLoop::Instance().SetMode(Engine::ClockMode::Virtual);
        CanvasRebuildRegistry::Clear();
        m_events = &SceneObject::Create("EventSystem").AddComponent<UiEventSystem>();
        SceneObject& viewObject = SceneObject::Create("View");
        m_viewRect = &viewObject.UseTransform<UiRect>();
        m_viewRect->SetSizeDelta({200, 200});
        m_viewRect->SetAnchoredPosition({100, 100});
        viewObject.AddComponent<Testing::RectHitArea>();
        SceneObject& viewportObject = viewObject.CreateChild("Viewport");
        m_viewport = &viewportObject.UseTransform<UiRect>();
        m_viewport->SetAnchorMin({0, 0});
        m_viewport->SetAnchorMax({1, 1});
        m_viewport->SetSizeDelta({0, 0});
        SceneObject& contentObject = viewportObject.CreateChild("Content");
        m_content = &contentObject.UseTransform<UiRect>();
        m_content->SetSizeDelta({200, 600});
        m_content->SetAnchoredPosition({0, kTop});
        m_view = &viewObject.AddComponent<StandardScrollView>();
        m_view->SetViewport(m_viewport);
        m_view->SetContent(m_content);
        m_view->SetHorizontal(false);
        m_view->OnValueChanged().Add(CSLib::Utility::Delegate<glm::vec2>(&m_positions, &Positions::Record));
        Frame();  // the first frame has no elapsed time
    }
    ~StandardScrollViewTest() override
    {
        Engine::PlayerLoop::Instance().Reset();
        CanvasRebuildRegistry::Clear();
    }

    float ContentY() const { return m_content->AnchoredPosition().y; }

    // A scrollbar object child of the view: a track of the given size holding a handle.
    StandardScrollbar& MakeScrollbar(const std::string& name, glm::vec2 size, ScrollbarDirection direction)
    {
        SceneObject& object = m_view->Owner().CreateChild(name);
        auto& track = object.UseTransform<UiRect>();
        track.SetSizeDelta(size);
        SceneObject& handleObject = object.CreateChild("Handle");
        auto& handle = handleObject.UseTransform<UiRect>();
        handle.SetSizeDelta({0, 0});
        auto& bar = object.AddComponent<StandardScrollbar>();
        bar.SetHandleRect(&handle);
        bar.SetDirection(direction);
        bar.SetSize(0.3f);
        return bar;
    }

    UiRect* m_viewRect = nullptr;
    UiRect* m_viewport = nullptr;
    UiRect* m_content = nullptr;
    StandardScrollView* m_view = nullptr;
    Positions m_positions;
};

TEST_F(StandardScrollViewTest, BoxesAndNormalizedPositions)
{
    EXPECT_NEAR(m_view->ViewBounds().Min().y, -100.0f, 1e-4f);
    EXPECT_NEAR(m_view->ContentBounds().Min().y, -500.0f, 1e-4f);
    EXPECT_NEAR(m_view->VerticalNormalizedPosition(), 1.0f, 1e-5f);
    EXPECT_TRUE(m_view->VScrollingNeeded());
    EXPECT_FALSE(m_view->HScrollingNeeded());

    m_view->SetVerticalNormalizedPosition(0.0f);  // the bottom edges meet
    EXPECT_NEAR(ContentY(), 200.0f, 1e-3f);
    m_view->SetVerticalNormalizedPosition(0.25f);
    EXPECT_NEAR(ContentY(), 100.0f, 1e-3f);

    // Content narrower than the view: widened around its pivot, so x reads 0 (nothing hidden).
    m_content->SetSizeDelta({100, 600});
    EXPECT_NEAR(m_view->HorizontalNormalizedPosition(), 0.0f, 1e-5f);
    m_content->SetPivot({0.0f, 0.5f});  // its box now reaches past the view's left edge
    EXPECT_NEAR(m_view->ContentBounds().Size().x, 200.0f, 1e-4f);
}

TEST_F(StandardScrollViewTest, ASetWithinAHundredthLeavesContentAndVelocityAlone)
{
    m_view->SetVelocity({0.0f, 40.0f});
    m_view->SetMovementType(MovementType::Unrestricted);
    const float before = ContentY();
    m_view->SetVerticalNormalizedPosition(1.0f - 0.005f / 400.0f);
    EXPECT_EQ(ContentY(), before);
    EXPECT_EQ(m_view->Velocity().y, 40.0f);
    m_view->SetVerticalNormalizedPosition(0.5f);
    EXPECT_EQ(m_view->Velocity().y, 0.0f);
}

TEST_F(StandardScrollViewTest, DragThroughTheEventSystemMovesTheContentWithARubberBandPastTheEdge)
{
    MoveTo({100, 100});
    Press();
    MoveTo({100, 120});  // the drag begins here (threshold 10)
    EXPECT_TRUE(m_view->IsDragging());
    EXPECT_NEAR(ContentY(), kTop, 1e-4f);
    MoveTo({100, 170});  // 50 up: inside the limits, the content follows exactly
    EXPECT_NEAR(ContentY(), kTop + 50.0f, 1e-3f);

    // 100 below the start: 100 past the top edge, shown as the rubber band's 43.14.
    MoveTo({100, 20});
    const float rubber = (1.0f - 1.0f / (100.0f * 0.55f / 200.0f + 1.0f)) * 200.0f;
    EXPECT_NEAR(ContentY(), kTop - rubber, 1e-3f);
    // However far the finger goes, less than the view's size shows.
    MoveTo({100, -5000});
    EXPECT_GT(ContentY(), kTop - 200.0f);
    Release();
    EXPECT_FALSE(m_view->IsDragging());
}

TEST_F(StandardScrollViewTest, ElasticReturnSpringsBackWithoutOvershootAndStops)
{
    m_content->SetAnchoredPosition({0, kTop - 50.0f});
    float previous = ContentY();
    for (int i = 0; i < 120; ++i) {
        Frame();
        EXPECT_LE(ContentY(), kTop + 1e-3f) << "frame " << i;
        EXPECT_GE(ContentY(), previous - 1e-4f) << "frame " << i;
        previous = ContentY();
    }
    EXPECT_NEAR(ContentY(), kTop, 0.05f);
    EXPECT_EQ(m_view->Velocity(), glm::vec2(0.0f));
}

TEST_F(StandardScrollViewTest, InertiaDecaysByTheDecelerationRatePerSecond)
{
    m_view->SetMovementType(MovementType::Unrestricted);
    m_view->SetVelocity({0.0f, 1000.0f});
    Frames(60);  // one second
    EXPECT_NEAR(m_view->Velocity().y, 135.0f, 0.5f);
    const float moved = ContentY() - kTop;
    // The sum of v·0.135^(k/60)/60 over the second: about 430 units.
    EXPECT_GT(moved, 400.0f);
    EXPECT_LT(moved, 460.0f);
    Frames(300);
    EXPECT_EQ(m_view->Velocity().y, 0.0f);  // snapped once below 1 unit per second
    const float stopped = ContentY();
    Frame();
    EXPECT_EQ(ContentY(), stopped);

    // Without inertia the content stops at once.
    m_view->SetInertia(false);
    m_view->SetVelocity({0.0f, 500.0f});
    Frame();
    EXPECT_EQ(ContentY(), stopped);
    EXPECT_EQ(m_view->Velocity().y, 0.0f);
}

TEST_F(StandardScrollViewTest, AReleasedDragCoastsWithTheVelocityMeasuredWhileDragging)
{
    m_view->SetMovementType(MovementType::Unrestricted);
    MoveTo({100, 100});
    Press();
    MoveTo({100, 120});
    for (int i = 0; i < 10; ++i) {
        MoveTo({100, 130.0f + 10.0f * static_cast<float>(i)});  // 10 units per 1/60 s
    }
    EXPECT_GT(m_view->Velocity().y, 300.0f);
    Release();
    const float released = ContentY();
    Frames(5);
    EXPECT_GT(ContentY(), released + 5.0f);
}

TEST_F(StandardScrollViewTest, ClampedNeverShowsContentPastItsLimits)
{
    m_view->SetMovementType(MovementType::Clamped);
    MoveTo({100, 100});
    Press();
    MoveTo({100, 120});
    MoveTo({100, 20});  // pulls the top down: held at the limit
    EXPECT_NEAR(ContentY(), kTop, 1e-3f);
    MoveTo({100, 2000});  // pushes up past the bottom
    EXPECT_NEAR(ContentY(), 200.0f, 1e-3f);
    Release();

    m_view->SetVelocity({0.0f, 5000.0f});
    Frames(30);
    EXPECT_NEAR(ContentY(), 200.0f, 1e-3f);

    // The wheel: y is negated and scaled by the sensitivity, then clamped.
    m_view->StopMovement();
    m_view->SetScrollSensitivity(30.0f);
    MoveTo({100, 100});
    m_events->InjectScroll({0.0f, -1.0f});
    Frame();
    EXPECT_NEAR(ContentY(), 200.0f, 1e-3f);
    m_events->InjectScroll({0.0f, 1.0f});
    Frame();
    EXPECT_NEAR(ContentY(), 170.0f, 1e-3f);
}

TEST_F(StandardScrollViewTest, TheValueEventFiresOnlyInFramesThatMovedSomething)
{
    Frames(3);
    m_positions.m_positions.clear();
    Frames(5);
    EXPECT_TRUE(m_positions.m_positions.empty());
    m_view->SetVerticalNormalizedPosition(0.5f);
    Frame();
    ASSERT_EQ(m_positions.m_positions.size(), 1u);
    EXPECT_NEAR(m_positions.m_positions[0].y, 0.5f, 1e-5f);
    Frames(3);
    EXPECT_EQ(m_positions.m_positions.size(), 1u);
}

TEST_F(StandardScrollViewTest, AScrollbarFollowsThePositionAndMovesTheContent)
{
    StandardScrollbar& bar = MakeScrollbar("Vertical", {20, 200}, ScrollbarDirection::BottomToTop);
    m_view->SetVerticalScrollbar(&bar);
    m_view->SetVerticalNormalizedPosition(0.5f);
    Frame();
    EXPECT_NEAR(bar.Value(), 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(bar.Size(), 0.3f);  // the view leaves the handle's size alone

    bar.SetValue(0.0f);
    EXPECT_NEAR(ContentY(), 200.0f, 1e-3f);

    // A pull past the bottom edge reads below 0; the bar shows 0 without snapping the content.
    m_view->SetVerticalNormalizedPosition(-0.1f);
    const float pulled = ContentY();
    EXPECT_NEAR(pulled, 240.0f, 1e-3f);
    Frame();
    EXPECT_EQ(bar.Value(), 0.0f);
    EXPECT_GT(ContentY(), 200.0f + 1.0f);
    EXPECT_LT(ContentY(), pulled);  // springing back

    // Replaced scrollbars no longer drive the view.
    m_view->SetVerticalScrollbar(nullptr);
    Frames(60);
    const float settled = ContentY();
    bar.SetValue(1.0f);
    EXPECT_EQ(ContentY(), settled);
}

TEST_F(StandardScrollViewTest, ItListensToItsScrollbarsOnceAndOnlyWhileEnabled)
{
    StandardScrollbar& bar = MakeScrollbar("Vertical", {20, 200}, ScrollbarDirection::BottomToTop);
    m_view->SetEnabled(false);
    m_view->SetVerticalScrollbar(&bar);
    EXPECT_EQ(bar.OnValueChanged().Count(), 0u);
    m_view->SetEnabled(true);
    EXPECT_EQ(bar.OnValueChanged().Count(), 1u);
    m_view->SetEnabled(false);
    EXPECT_EQ(bar.OnValueChanged().Count(), 0u);
    m_view->SetEnabled(true);
    m_view->Owner().GetComponent<StandardScrollView>()->DestroyImmediate();
    EXPECT_EQ(bar.OnValueChanged().Count(), 0u);
    bar.SetValue(0.5f);  // nobody is called
}

TEST_F(StandardScrollViewTest, ScrollbarVisibilityModes)
{
    StandardScrollbar& vertical = MakeScrollbar("Vertical", {20, 200}, ScrollbarDirection::BottomToTop);
    StandardScrollbar& horizontal = MakeScrollbar("Horizontal", {200, 20}, ScrollbarDirection::LeftToRight);
    m_view->SetVerticalScrollbar(&vertical);
    m_view->SetHorizontalScrollbar(&horizontal);
    Frame();
    // Permanent: shown exactly when the axis may move.
    EXPECT_TRUE(vertical.Owner().ActiveSelf());
    EXPECT_FALSE(horizontal.Owner().ActiveSelf());

    // AutoHide: shown while the content needs scrolling on the axis.
    m_view->SetVerticalScrollbarVisibility(ScrollbarVisibility::AutoHide);
    m_view->SetHorizontalScrollbarVisibility(ScrollbarVisibility::AutoHide);
    m_view->SetHorizontal(true);
    Frame();
    EXPECT_TRUE(vertical.Owner().ActiveSelf());
    EXPECT_FALSE(horizontal.Owner().ActiveSelf());
    m_content->SetSizeDelta({400, 150});
    Frame();
    EXPECT_FALSE(vertical.Owner().ActiveSelf());
    EXPECT_TRUE(horizontal.Owner().ActiveSelf());
}

TEST_F(StandardScrollViewTest, AnExpandingScrollbarTakesItsRoomFromTheViewport)
{
    StandardScrollbar& vertical = MakeScrollbar("Vertical", {20, 200}, ScrollbarDirection::BottomToTop);
    m_view->SetVerticalScrollbar(&vertical);
    m_view->SetVerticalScrollbarSpacing(5.0f);
    m_view->SetVerticalScrollbarVisibility(ScrollbarVisibility::AutoHideAndExpandViewport);
    Frame();
    EXPECT_TRUE(vertical.Owner().ActiveSelf());
    EXPECT_NEAR(m_viewport->SizeDelta().x, -25.0f, 1e-4f);
    EXPECT_NEAR(m_viewport->RectWidth(), 175.0f, 1e-4f);
    EXPECT_TRUE(Has(m_view->Tracker().PropertiesOf(*m_viewport), DrivenProperty::SizeDeltaX));

    // Nothing to scroll: hidden, and the viewport fills the view again.
    m_content->SetSizeDelta({200, 150});
    m_view->SetVerticalScrollbarSpacing(5.0f);  // asks for a layout pass
    Frame();
    EXPECT_FALSE(vertical.Owner().ActiveSelf());
    EXPECT_EQ(m_viewport->SizeDelta().x, 0.0f);

    // A scrollbar that is not a direct child of the view hides and shows but never expands.
    m_content->SetSizeDelta({200, 600});
    vertical.Owner().SetParent(&m_viewport->Owner(), false);
    m_view->SetVerticalScrollbarVisibility(ScrollbarVisibility::AutoHideAndExpandViewport);  // caches again
    Frame();
    EXPECT_TRUE(vertical.Owner().ActiveSelf());
    EXPECT_EQ(m_viewport->SizeDelta().x, 0.0f);
}

TEST_F(StandardScrollViewTest, WithoutContentNothingMovesOrFails)
{
    m_view->SetContent(nullptr);
    EXPECT_FALSE(m_view->IsActive());
    MoveTo({100, 100});
    Press();
    MoveTo({100, 150});
    Release();
    m_events->InjectScroll({0.0f, 1.0f});
    Frame();
    m_view->SetVerticalNormalizedPosition(0.5f);
    EXPECT_EQ(m_view->VerticalNormalizedPosition(), 0.0f);
    EXPECT_EQ(m_view->ContentBounds().Size(), glm::vec3(0.0f));
    EXPECT_NEAR(ContentY(), kTop, 1e-4f);
}

}  // namespace
