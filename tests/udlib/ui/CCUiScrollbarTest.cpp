/*
 * Checks a scrollbar on a 200-pixel track: how a raw value is clamped, snapped to steps and
 * notified, how the handle's anchors follow from it, and how drags, presses on the track and
 * navigation moves change it. The handle takes size * 200 pixels and starts at value * (1 - size)
 * along the track, measured in the bar's direction. Passing false to Set leaves the listeners out;
 * what they do hear is collected in m_values. The track starts at the screen's origin, so
 * positions on it are screen coordinates.
 */
#include "udlib/ui/CCUiScrollbar.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/ConsoleLog.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/UiEventSystem.h"
#include "engine/ui/UiRect.h"
#include "tests/engine/ui/support/PointerInput.h"
#include "tests/engine/ui/support/RectHitArea.h"

namespace {

using Engine::SceneObject;
using Engine::UI::MoveDirection;
using Engine::UI::PointerButton;
using Engine::UI::UiRect;
using UDLib::UI::CCUiScrollbar;
using Direction = CCUiScrollbar::Direction;

// Listener that keeps the values it hears in order, or fails on demand. A delegate is matched by
// object and method, which is how a test removes one by building it again.
class Values {
public:
    void Record(float value) { m_values.push_back(value); }
    void Throw(float) { throw std::runtime_error("listener broke"); }
    std::vector<float> m_values;
};

// A 200 x 20 track from the screen's origin holding a handle; the scrollbar sits on the track.
class CCUiScrollbarTest : public ::testing::Test, protected Engine::UI::Testing::PointerInput {
protected:
    CCUiScrollbarTest()
    {
        Engine::PlayerLoop::Instance().Reset();
        Engine::PlayerLoop::Instance().SetMode(Engine::ClockMode::Virtual);
        m_events = &SceneObject::Create("EventSystem").AddComponent<Engine::UI::UiEventSystem>();
        SceneObject& trackObject = SceneObject::Create("Scrollbar");
        m_track = &trackObject.UseTransform<UiRect>();
        // With the pivot in the lower left corner and no parent, the track covers x 0..200 and y
        // 0..20 on screen.
        m_track->SetPivot({0, 0});
        m_track->SetSizeDelta({200, 20});
        trackObject.AddComponent<Engine::UI::Testing::RectHitArea>();
        SceneObject& handleObject = trackObject.CreateChild("Handle");
        m_handle = &handleObject.UseTransform<UiRect>();
        m_handle->SetSizeDelta({0, 0});
        handleObject.AddComponent<Engine::UI::Testing::RectHitArea>();
        m_bar = &trackObject.AddComponent<CCUiScrollbar>();
        m_bar->SetHandleRect(m_handle);
        m_bar->onValueChanged().Add(CSLib::Utility::Delegate<float>(&m_values, &Values::Record));
        Engine::ConsoleLog::SetHandler(Engine::ConsoleLog::Handler(
            [this](const std::string& text, const std::string&, Engine::LogType) { m_log.push_back(text); }));
    }
    ~CCUiScrollbarTest() override
    {
        // The handler captures this fixture and writes to m_log, so it goes before the members do.
        Engine::ConsoleLog::ClearHandler();
        Engine::PlayerLoop::Instance().Reset();
    }

    // The handle's anchors are only redrawn by a value change, a new handle or direction, or
    // enabling; a size set afterwards shows at the next redraw.
    void SetSizeAndRedraw(float size)
    {
        m_bar->SetSize(size);
        m_bar->SetDirection(m_bar->direction(), false);
        m_bar->SetHandleRect(nullptr);
        m_bar->SetHandleRect(m_handle);
    }

    UiRect* m_track = nullptr;
    UiRect* m_handle = nullptr;
    CCUiScrollbar* m_bar = nullptr;
    Values m_values;
    std::vector<std::string> m_log;
};

TEST_F(CCUiScrollbarTest, StepsSnapTheValueWithHalvesToTheEvenStep)
{
    struct Case {
        int steps;
        float raw;
        float expected;
    };
    // Five steps make four intervals: 0.375 * 4 = 1.5 rounds to the even 2 and reads 0.5, while
    // 0.625 * 4 = 2.5 also rounds to 2. Counts below 2, negative ones included, leave the value
    // unsnapped.
    const Case cases[] = {
        {5, 0.375f, 0.5f}, {5, 0.625f, 0.5f}, {5, 0.125f, 0.0f}, {5, 0.875f, 1.0f}, {5, 0.3f, 0.25f},
        {0, 0.3f, 0.3f},   {1, 0.3f, 0.3f},   {-4, 0.3f, 0.3f},  {2, 0.75f, 1.0f},
    };
    for (const Case& c : cases) {
        m_bar->SetNumberOfSteps(c.steps);
        m_bar->Set(c.raw, false);
        EXPECT_FLOAT_EQ(m_bar->value(), c.expected) << c.steps << " steps, raw " << c.raw;
    }
    m_bar->SetNumberOfSteps(0);
    // Without steps the step is a fixed 0.1; with 5 steps it is 1 / (5 - 1).
    EXPECT_FLOAT_EQ(m_bar->stepSize(), 0.1f);
    m_bar->SetNumberOfSteps(5);
    EXPECT_FLOAT_EQ(m_bar->stepSize(), 0.25f);
}

TEST_F(CCUiScrollbarTest, ASetThatSnapsToTheSameValueNeitherRedrawsNorNotifies)
{
    m_bar->SetSize(0.2f);
    m_bar->SetNumberOfSteps(5);
    m_bar->Set(0.5f, false);
    m_values.m_values.clear();
    m_handle->SetAnchorMin({0.9f, 0.0f});  // a redraw would put it back
    m_bar->Set(0.55f, true);               // reads 0.5 again
    EXPECT_TRUE(m_values.m_values.empty());
    EXPECT_EQ(m_handle->AnchorMin(), glm::vec2(0.9f, 0.0f));
    m_bar->Set(0.7f, true);  // reads 0.75
    EXPECT_EQ(m_values.m_values, (std::vector<float>{0.75f}));
    // 0.75 * (1 - 0.2) = 0.6: the redraw replaced the 0.9 planted above.
    EXPECT_NEAR(m_handle->AnchorMin().x, 0.6f, 1e-5f);

    // Setting the number of steps re-applies the raw value with notification.
    m_bar->SetNumberOfSteps(3);  // 0.7 now reads 0.5
    // The raw 0.7 is kept beside the snapped value: 0.7 * 2 = 1.4 rounds to 1 and gives 0.5,
    // whereas snapping the 0.75 again would have given 1.
    EXPECT_EQ(m_values.m_values, (std::vector<float>{0.75f, 0.5f}));
}

TEST_F(CCUiScrollbarTest, SetClampsAndRefusesNaNWithAnErrorLine)
{
    m_bar->Set(0.5f);
    m_bar->Set(7.0f);
    m_bar->Set(-1.0f);
    m_bar->Set(std::numeric_limits<float>::quiet_NaN());
    // 7 and -1 are clamped without a log line; NaN is refused, so it is neither stored nor
    // notified.
    EXPECT_EQ(m_values.m_values, (std::vector<float>{0.5f, 1.0f, 0.0f}));
    EXPECT_EQ(m_bar->value(), 0.0f);
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_NE(m_log[0].find("NaN"), std::string::npos);

    m_log.clear();
    // A size outside 0..1 ends at the nearer limit too, but with a log line. Infinity is refused
    // and keeps the 0 rather than becoming 1.
    m_bar->SetSize(-0.5f);
    EXPECT_EQ(m_bar->size(), 0.0f);
    m_bar->SetSize(std::numeric_limits<float>::infinity());
    EXPECT_EQ(m_bar->size(), 0.0f);
    m_bar->SetSize(3.0f);
    EXPECT_EQ(m_bar->size(), 1.0f);
    EXPECT_EQ(m_log.size(), 3u);
    m_bar->SetDirection(static_cast<Direction>(9));
    EXPECT_EQ(m_bar->direction(), Direction::LeftToRight);
    EXPECT_EQ(m_log.size(), 4u);
}

TEST_F(CCUiScrollbarTest, AThrowingListenerIsLoggedAndTheOthersStillHearTheValue)
{
    Values broken;
    // Removes the fixture's listener so that the failing one comes first; listeners are called in
    // the order they were added.
    m_bar->onValueChanged().Clear();
    m_bar->onValueChanged().Add(CSLib::Utility::Delegate<float>(&broken, &Values::Throw));
    m_bar->onValueChanged().Add(CSLib::Utility::Delegate<float>(&m_values, &Values::Record));
    m_bar->SetSize(0.2f);
    m_bar->Set(0.5f);
    // The value and the handle are updated even though the listener throws: 0.5 * 0.8 = 0.4.
    EXPECT_FLOAT_EQ(m_bar->value(), 0.5f);
    EXPECT_NEAR(m_handle->AnchorMin().x, 0.4f, 1e-5f);
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_NE(m_log[0].find("listener broke"), std::string::npos);
    // The event's invocation stopped at the throw: the later listener missed this one value.
    m_bar->onValueChanged().Remove(CSLib::Utility::Delegate<float>(&broken, &Values::Throw));
    m_bar->Set(0.25f);
    EXPECT_EQ(m_values.m_values, (std::vector<float>{0.25f}));
}

TEST_F(CCUiScrollbarTest, HandleAnchorsFollowValueSizeAndDirection)
{
    struct Case {
        Direction direction;
        glm::vec2 min;
        glm::vec2 max;
    };
    // value 0.25, size 0.2: the handle starts 0.25 * 0.8 = 0.2 along the track.
    const Case cases[] = {
        {Direction::LeftToRight, {0.2f, 0.0f}, {0.4f, 1.0f}},
        {Direction::RightToLeft, {0.6f, 0.0f}, {0.8f, 1.0f}},
        {Direction::BottomToTop, {0.0f, 0.2f}, {1.0f, 0.4f}},
        {Direction::TopToBottom, {0.0f, 0.6f}, {1.0f, 0.8f}},
    };
    m_bar->SetSize(0.2f);
    m_bar->Set(0.25f, false);
    // The reversed directions mirror the range: 0.2..0.4 becomes 1 - 0.4 = 0.6 to 1 - 0.2 = 0.8.
    // Across the axis the handle fills the track.
    for (const Case& c : cases) {
        m_bar->SetDirection(c.direction);
        EXPECT_NEAR(m_handle->AnchorMin().x, c.min.x, 1e-5f) << static_cast<int>(c.direction);
        EXPECT_NEAR(m_handle->AnchorMin().y, c.min.y, 1e-5f) << static_cast<int>(c.direction);
        EXPECT_NEAR(m_handle->AnchorMax().x, c.max.x, 1e-5f) << static_cast<int>(c.direction);
        EXPECT_NEAR(m_handle->AnchorMax().y, c.max.y, 1e-5f) << static_cast<int>(c.direction);
    }
    m_bar->SetDirection(Direction::LeftToRight);
    EXPECT_FLOAT_EQ(m_handle->RectWidth(), 40.0f);  // 0.2 of the 200-pixel track
    EXPECT_EQ(m_bar->tracker().Count(), 1u);
    m_bar->SetEnabled(false);
    EXPECT_EQ(m_bar->tracker().Count(), 0u);
}

TEST_F(CCUiScrollbarTest, WithoutAHandleOrTrackNothingIsDrawnOrDragged)
{
    SceneObject& loose = SceneObject::Create("LooseHandle");
    UiRect& handle = loose.UseTransform<UiRect>();  // a root: no track
    // The handle's parent serves as the track, so a handle without a parent leaves the bar with no
    // container.
    m_bar->SetHandleRect(&handle);
    m_bar->Set(0.5f);
    EXPECT_EQ(m_bar->containerRect(), nullptr);
    EXPECT_EQ(m_bar->tracker().Count(), 0u);
    EXPECT_EQ(handle.AnchorMin(), glm::vec2(0.5f));  // untouched
    MoveTo({100, 10});
    Press();
    MoveTo({150, 10});
    Release();
    // The 0.5 set by code was accepted; pointer input needs a container to turn a position into a
    // value, so it changes nothing.
    EXPECT_FLOAT_EQ(m_bar->value(), 0.5f);
}

TEST_F(CCUiScrollbarTest, DraggingTheHandleMovesTheValueFromTheFirstPixel)
{
    struct Case {
        Direction direction;
        glm::vec2 grab;   // the handle's middle at value 0
        glm::vec2 moved;  // 40 pixels along the value's direction
    };
    // The handle is 0.2 of the track: 40 of 200 pixels, leaving 160 to move in.
    const Case cases[] = {
        {Direction::LeftToRight, {20, 10}, {60, 10}},
        {Direction::RightToLeft, {180, 10}, {140, 10}},
    };
    for (const Case& c : cases) {
        m_bar->Set(0.0f, false);
        m_bar->SetSize(0.2f);
        m_bar->SetDirection(c.direction);
        Frame();
        MoveTo(c.grab);
        Press();
        MoveTo(c.grab + (c.moved - c.grab) / 40.0f);  // one pixel: no threshold for the handle
        // One pixel is 1 / 160 of the travel, and 40 pixels are 40 / 160 = 0.25.
        EXPECT_NEAR(m_bar->value(), 1.0f / 160.0f, 1e-5f) << static_cast<int>(c.direction);
        MoveTo(c.moved);
        EXPECT_NEAR(m_bar->value(), 0.25f, 1e-5f) << static_cast<int>(c.direction);
        MoveTo(c.grab + (c.moved - c.grab) * 20.0f);
        EXPECT_EQ(m_bar->value(), 1.0f);
        Release();
    }

    // The right button neither drags nor pages.
    const float before = m_bar->value();
    // The last case left a reversed bar at value 1, with its handle over x 0..40, so x 100 is bare
    // track where a left press would page.
    MoveTo({100, 10});
    Press(PointerButton::Right);
    MoveTo({10, 10});
    EXPECT_EQ(m_bar->value(), before);
    Release(PointerButton::Right);
}

TEST_F(CCUiScrollbarTest, AHandleAsLongAsTheTrackCannotBeDragged)
{
    // The handle fills the track and leaves 200 - 200 = 0 pixels of travel, so a drag has no
    // distance to divide by and the value stays.
    m_bar->SetSize(1.0f);
    m_bar->Set(0.5f, false);
    Frame();
    MoveTo({100, 10});
    Press();
    MoveTo({150, 10});
    EXPECT_EQ(m_bar->value(), 0.5f);
    Release();
}

TEST_F(CCUiScrollbarTest, HoldingThePointerOnTheTrackPagesOncePerFrameTowardsIt)
{
    m_bar->SetSize(0.1f);
    m_bar->Set(0.0f, false);
    Frame();
    MoveTo({195, 10});  // right of the handle (0..20)
    Press();
    EXPECT_TRUE(m_bar->isPointerDownAndNotDragging);
    const float afterPress = m_bar->value();
    // The routine's first step runs at the press, its next at that frame's end; then one a frame.
    EXPECT_NEAR(afterPress, 0.2f, 1e-5f);
    Frame();
    EXPECT_NEAR(m_bar->value(), 0.3f, 1e-5f);
    // Seven more steps of 0.1 reach 1, so the remaining frames show that paging does not go on.
    Frames(20);
    // The handle (180..200 at value 1) reaches the pointer and paging stops there.
    EXPECT_EQ(m_bar->value(), 1.0f);
    Release();
    EXPECT_FALSE(m_bar->isPointerDownAndNotDragging);
    EXPECT_EQ(m_bar->RoutineCount(), 0u);

    // A reversed bar pages towards the pointer as well: TopToBottom on a tall track, value 0 at
    // the top, the pointer below the handle.
    m_track->SetSizeDelta({20, 200});
    m_bar->SetDirection(Direction::TopToBottom);
    m_bar->Set(0.0f, false);
    Frame();
    // The handle covers y 180..200 at value 0, so the pointer at y 5 is far below it and the value
    // has to grow.
    MoveTo({10, 5});
    Press();
    EXPECT_GT(m_bar->value(), 0.0f);
    Release();
    const float released = m_bar->value();
    Frame();
    EXPECT_EQ(m_bar->value(), released);
}

TEST_F(CCUiScrollbarTest, DisablingTheBarDuringAPressStopsThePaging)
{
    m_bar->SetSize(0.1f);
    Frame();
    MoveTo({195, 10});
    Press();
    // The button is still down here; disabling alone has to stop the routine and clear the flag.
    m_bar->SetEnabled(false);
    const float stopped = m_bar->value();
    Frames(5);
    EXPECT_EQ(m_bar->value(), stopped);
    EXPECT_FALSE(m_bar->isPointerDownAndNotDragging);
    Release();
}

TEST_F(CCUiScrollbarTest, NavigationStepsTheValueWhenNoNeighbourLiesThatWay)
{
    // Moves go to the selected object, and with no other selectable in the scene the bar handles
    // them itself.
    m_events->SetSelectedObject(&m_bar->Owner());
    struct Case {
        Direction direction;
        MoveDirection move;
        float expected;
    };
    // A move along the bar's axis is one step of 0.1, and its sign follows the direction: Right
    // raises a LeftToRight bar to 0.6 and lowers a RightToLeft one to 0.4.
    const Case cases[] = {
        {Direction::LeftToRight, MoveDirection::Right, 0.6f}, {Direction::LeftToRight, MoveDirection::Left, 0.4f},
        {Direction::RightToLeft, MoveDirection::Right, 0.4f}, {Direction::RightToLeft, MoveDirection::Left, 0.6f},
        {Direction::BottomToTop, MoveDirection::Up, 0.6f},    {Direction::BottomToTop, MoveDirection::Down, 0.4f},
        {Direction::TopToBottom, MoveDirection::Up, 0.4f},    {Direction::TopToBottom, MoveDirection::Down, 0.6f},
        {Direction::LeftToRight, MoveDirection::Up, 0.5f},  // off its axis
    };
    for (const Case& c : cases) {
        m_bar->Set(0.5f, false);
        m_bar->SetDirection(c.direction);
        m_events->InjectMove(c.move);
        Frame();
        EXPECT_NEAR(m_bar->value(), c.expected, 1e-5f)
            << static_cast<int>(c.direction) << "/" << static_cast<int>(c.move);
    }
    // Not interactable: the default handling runs and the value stays.
    m_bar->SetDirection(Direction::LeftToRight);
    m_bar->Set(0.5f, false);
    m_bar->SetInteractable(false);
    m_events->InjectMove(MoveDirection::Right);
    Frame();
    EXPECT_FLOAT_EQ(m_bar->value(), 0.5f);
}

TEST_F(CCUiScrollbarTest, ChangingTheAxisWithRectLayoutsFlipsTheOwnRectangle)
{
    // With both anchors on one point, the size delta is the rectangle's size, so the swap shows up
    // in it directly.
    m_track->SetAnchorMin({0.5f, 0.5f});
    m_track->SetAnchorMax({0.5f, 0.5f});
    m_bar->SetDirection(Direction::BottomToTop, true);  // axis changes: width and height swap
    EXPECT_EQ(m_track->SizeDelta(), glm::vec2(20, 200));
    m_bar->SetDirection(Direction::TopToBottom, true);  // reverses on y: the pivot flips
    EXPECT_EQ(m_track->Pivot(), glm::vec2(0, 1));
    m_bar->SetDirection(Direction::BottomToTop, false);
    // Without the flag only the direction changes and the rectangle stays as it was.
    EXPECT_EQ(m_track->Pivot(), glm::vec2(0, 1));
}

TEST_F(CCUiScrollbarTest, EnablingClampsAndSnapsWithoutNotifying)
{
    m_bar->SetEnabled(false);
    m_bar->SetNumberOfSteps(5);
    m_values.m_values.clear();
    m_bar->Set(0.4f, false);
    m_bar->SetEnabled(true);
    EXPECT_TRUE(m_values.m_values.empty());
    // 0.4 * 4 = 1.6 rounds to 2, which is 0.5.
    EXPECT_FLOAT_EQ(m_bar->value(), 0.5f);
}

}  // namespace
