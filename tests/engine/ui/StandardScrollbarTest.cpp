/*
 * Exercises a scrollbar twice over: through its setters, and through pointer and move input
 * injected into the event system. The fixture builds a 200-pixel track with a handle whose anchors
 * the bar drives, and a listener stores the notified values. Setter tests read the result straight
 * away, while injected buttons and moves need a frame before their effect can be checked. Most
 * expected numbers come from one relation: the handle starts at value * (1 - size) along the
 * track, so the free length in pixels is 200 * (1 - size).
 */
#include "engine/ui/StandardScrollbar.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/UiEventSystem.h"
#include "engine/ui/UiRect.h"
#include "tests/engine/ui/support/PointerInput.h"
#include "tests/engine/ui/support/RectHitArea.h"

namespace {

using Engine::SceneObject;
using namespace Engine::UI;

// Target of the value-changed delegate; keeping the values in order lets a test check both how
// many notifications came and what they carried.
class Values {
public:
    void Record(float value) { m_values.push_back(value); }
    std::vector<float> m_values;
};

// A 200 x 20 track from the screen's origin holding a handle; the scrollbar sits on the track.
class StandardScrollbarTest : public ::testing::Test, protected Testing::PointerInput {
protected:
    // The player loop is shared by the tests, so it is reset before anything is created. The
    // listener is added last, which keeps changes made while wiring the bar out of m_values.
    StandardScrollbarTest()
    {
        Engine::PlayerLoop::Instance().Reset();
        Engine::PlayerLoop::Instance().SetMode(Engine::ClockMode::Virtual);
        m_events = &SceneObject::Create("EventSystem").AddComponent<UiEventSystem>();
        SceneObject& trackObject = SceneObject::Create("Scrollbar");
        m_track = &trackObject.UseTransform<UiRect>();
        // With the pivot in the lower left corner, track coordinates equal screen coordinates, so
        // tests can give pointer positions directly as 0 to 200 along x.
        m_track->SetPivot({0, 0});
        m_track->SetSizeDelta({200, 20});
        m_track->SetAnchoredPosition({0, 0});
        trackObject.AddComponent<Testing::RectHitArea>();
        SceneObject& handleObject = trackObject.CreateChild("Handle");
        m_handle = &handleObject.UseTransform<UiRect>();
        // A zero size delta makes the handle exactly as large as its anchor span, so the anchors
        // alone decide its pixels.
        m_handle->SetSizeDelta({0, 0});
        handleObject.AddComponent<Testing::RectHitArea>();
        m_bar = &trackObject.AddComponent<StandardScrollbar>();
        m_bar->SetHandleRect(m_handle);
        m_bar->OnValueChanged().Add(CSLib::Utility::Delegate<float>(&m_values, &Values::Record));
    }
    // The body runs before the members are destroyed, so m_values still exists while the loop is
    // reset.
    ~StandardScrollbarTest() override { Engine::PlayerLoop::Instance().Reset(); }

    UiRect* m_track = nullptr;
    UiRect* m_handle = nullptr;
    StandardScrollbar* m_bar = nullptr;
    Values m_values;
};

TEST_F(StandardScrollbarTest, StepsSnapTheValueWithHalvesToTheEvenStep)
{
    struct Case {
        int steps;
        float raw;
        float expected;
    };
    const Case cases[] = {
        {5, 0.375f, 0.5f}, {5, 0.625f, 0.5f}, {5, 0.125f, 0.0f}, {5, 0.875f, 1.0f},
        {5, 0.3f, 0.25f},  {0, 0.3f, 0.3f},   {1, 0.3f, 0.3f},   {2, 0.75f, 1.0f},
    };
    for (const Case& c : cases) {
        m_bar->SetNumberOfSteps(c.steps);
        m_bar->Set(c.raw, false);
        EXPECT_FLOAT_EQ(m_bar->Value(), c.expected) << c.steps << " steps, raw " << c.raw;
        // Snapping applies on reading; the raw value is kept as it was set.
        EXPECT_FLOAT_EQ(m_bar->RawValue(), c.raw);
    }
    // A bar without a step count reports a step of 0.1, the amount the navigation test relies on;
    // with 5 steps it is 1 / 4.
    EXPECT_FLOAT_EQ(StandardScrollbar().StepSize(), 0.1f);
    m_bar->SetNumberOfSteps(5);
    EXPECT_FLOAT_EQ(m_bar->StepSize(), 0.25f);
}

TEST_F(StandardScrollbarTest, SetClampsNotifiesOnlyOnAChangeAndRefusesNaN)
{
    m_bar->Set(0.5f, true);
    m_bar->Set(0.5f, true);    // no change
    m_bar->Set(0.25f, false);  // changed without notification
    m_bar->Set(7.0f, true);    // clamped to 1
    m_bar->Set(-1.0f, true);
    m_bar->Set(std::numeric_limits<float>::quiet_NaN(), true);
    // Three entries for six calls: the repeat, the silent 0.25 and the NaN leave no trace, and the
    // two out-of-range values arrive already clamped.
    EXPECT_EQ(m_values.m_values, (std::vector<float>{0.5f, 1.0f, 0.0f}));
    EXPECT_EQ(m_bar->Value(), 0.0f);

    // With 5 steps 0.55 reads 0.5, the value already there: no redraw, no notification.
    m_bar->SetSize(0.2f);
    // 0.55 * 4 = 2.2 rounds to 2, which is 0.5 again. The comparison is therefore between snapped
    // values, not raw ones.
    m_bar->SetNumberOfSteps(5);
    m_bar->Set(0.5f, false);
    m_values.m_values.clear();
    m_handle->SetAnchorMin({0.9f, 0.0f});  // a redraw would put it back
    m_bar->Set(0.55f, true);
    EXPECT_TRUE(m_values.m_values.empty());
    EXPECT_EQ(m_handle->AnchorMin(), glm::vec2(0.9f, 0.0f));
    m_bar->Set(0.7f, true);  // reads 0.75
    EXPECT_EQ(m_values.m_values, (std::vector<float>{0.75f}));
    // The redraw places the handle at 0.75 * (1 - 0.2) = 0.6, replacing the 0.9 planted above.
    EXPECT_NEAR(m_handle->AnchorMin().x, 0.6f, 1e-5f);
}

// Reversed directions mirror the handle: its start becomes 1 - 0.2 - 0.2 = 0.6 where the forward
// start is 0.2. Across the bar the anchors span the full 0 to 1.
TEST_F(StandardScrollbarTest, HandleAnchorsFollowValueSizeAndDirection)
{
    struct Case {
        ScrollbarDirection direction;
        glm::vec2 min;
        glm::vec2 max;
    };
    // value 0.25, size 0.2: the handle starts 0.25 * 0.8 = 0.2 along the track.
    const Case cases[] = {
        {ScrollbarDirection::LeftToRight, {0.2f, 0.0f}, {0.4f, 1.0f}},
        {ScrollbarDirection::RightToLeft, {0.6f, 0.0f}, {0.8f, 1.0f}},
        {ScrollbarDirection::BottomToTop, {0.0f, 0.2f}, {1.0f, 0.4f}},
        {ScrollbarDirection::TopToBottom, {0.0f, 0.6f}, {1.0f, 0.8f}},
    };
    m_bar->SetSize(0.2f);
    m_bar->Set(0.25f, false);
    for (const Case& c : cases) {
        // Changing the direction moves the anchors at once, without a frame in between.
        m_bar->SetDirection(c.direction);
        const glm::vec2 min = m_handle->AnchorMin();
        const glm::vec2 max = m_handle->AnchorMax();
        EXPECT_NEAR(min.x, c.min.x, 1e-5f) << static_cast<int>(c.direction);
        EXPECT_NEAR(min.y, c.min.y, 1e-5f) << static_cast<int>(c.direction);
        EXPECT_NEAR(max.x, c.max.x, 1e-5f) << static_cast<int>(c.direction);
        EXPECT_NEAR(max.y, c.max.y, 1e-5f) << static_cast<int>(c.direction);
    }
    m_bar->SetDirection(ScrollbarDirection::LeftToRight);
    EXPECT_FLOAT_EQ(m_handle->RectWidth(), 40.0f);  // 0.2 of the 200-pixel track
    // While enabled, the bar registers the handle anchors it drives; disabling it must give them
    // up again.
    EXPECT_TRUE(Has(m_bar->Tracker().PropertiesOf(*m_handle), DrivenProperty::AnchorMaxX));
    m_bar->SetEnabled(false);
    EXPECT_EQ(m_bar->Tracker().Count(), 0u);
}

// The handle keeps the offset at which it was grabbed. Size 0.2 leaves 160 free pixels, so one
// pixel of movement is worth 1 / 160, and a pointer far beyond the track clamps to 1.
TEST_F(StandardScrollbarTest, DraggingTheHandleMovesTheValueFromTheFirstPixel)
{
    m_bar->SetSize(0.2f);
    Frame();
    // The handle spans 0..40; grab it in its middle.
    MoveTo({20, 10});
    m_events->InjectButtonDown(PointerButton::Left);
    Frame();
    MoveTo({21, 10});  // no threshold for the handle
    EXPECT_NEAR(m_bar->Value(), 1.0f / 160.0f, 1e-5f);
    MoveTo({60, 10});  // 40 pixels of 160 free pixels
    EXPECT_NEAR(m_bar->Value(), 0.25f, 1e-5f);
    MoveTo({500, 10});
    EXPECT_EQ(m_bar->Value(), 1.0f);
    m_events->InjectButtonUp(PointerButton::Left);
    Frame();

    // The right button neither drags nor pages.
    const float before = m_bar->Value();
    // At value 1 the handle spans 160 to 200, so this press lands on it, and a left drag to 10
    // would have brought the value down to 0.
    MoveTo({180, 10});
    m_events->InjectButtonDown(PointerButton::Right);
    Frame();
    MoveTo({10, 10});
    EXPECT_EQ(m_bar->Value(), before);
    m_events->InjectButtonUp(PointerButton::Right);
    Frame();
}

// Size 1 leaves 200 * (1 - 1) = 0 free pixels, so there is no length to convert the movement with,
// and the value must stay put.
TEST_F(StandardScrollbarTest, AHandleAsLongAsTheTrackCannotBeDragged)
{
    m_bar->SetSize(1.0f);
    m_bar->Set(0.5f, false);
    Frame();
    MoveTo({100, 10});
    m_events->InjectButtonDown(PointerButton::Left);
    Frame();
    MoveTo({150, 10});
    EXPECT_EQ(m_bar->Value(), 0.5f);
    m_events->InjectButtonUp(PointerButton::Left);
    Frame();
}

// A press beside the handle starts a routine that pages while the button is held. The first page
// must move the value without reaching the end, which is why it is checked strictly between 0 and
// 1.
TEST_F(StandardScrollbarTest, HoldingThePointerOnTheTrackPagesTowardsItUntilTheHandleIsUnderIt)
{
    m_bar->SetSize(0.1f);
    Frame();
    MoveTo({195, 10});  // right of the handle (0..20)
    m_events->InjectButtonDown(PointerButton::Left);
    Frame();
    EXPECT_TRUE(m_bar->IsPointerDownAndNotDragging());
    const float afterPress = m_bar->Value();
    EXPECT_GT(afterPress, 0.0f);
    EXPECT_LT(afterPress, 1.0f);
    for (int i = 0; i < 20; ++i) {
        Frame();
    }
    // The handle (180..200 at value 1) reaches the pointer and paging stops there.
    EXPECT_EQ(m_bar->Value(), 1.0f);
    m_events->InjectButtonUp(PointerButton::Left);
    Frame();
    EXPECT_FALSE(m_bar->IsPointerDownAndNotDragging());
    // Releasing must end the paging routine as well as clear the pressed state.
    EXPECT_EQ(m_bar->RoutineCount(), 0u);

    // A reversed bar pages towards the pointer too.
    m_bar->SetDirection(ScrollbarDirection::RightToLeft);  // value 1: the handle is at the left end
    Frame();
    MoveTo({150, 10});
    m_events->InjectButtonDown(PointerButton::Left);
    Frame();
    // The handle sits at 0 to 20 and the pointer is to its right, so on a reversed bar the value
    // has to fall.
    EXPECT_LT(m_bar->Value(), 1.0f);
    m_events->InjectButtonUp(PointerButton::Left);
    Frame();
    const float released = m_bar->Value();
    Frame();
    EXPECT_EQ(m_bar->Value(), released);
}

// Disabling must end the routine and clear the pressed state by itself, since the button is still
// held during these checks.
TEST_F(StandardScrollbarTest, DisablingTheBarDuringAPressStopsThePaging)
{
    m_bar->SetSize(0.1f);
    Frame();
    MoveTo({195, 10});
    m_events->InjectButtonDown(PointerButton::Left);
    Frame();
    m_bar->SetEnabled(false);
    const float stopped = m_bar->Value();
    Frames(5);
    EXPECT_EQ(m_bar->Value(), stopped);
    EXPECT_FALSE(m_bar->IsPointerDownAndNotDragging());
    EXPECT_EQ(m_bar->RoutineCount(), 0u);
    m_events->InjectButtonUp(PointerButton::Left);
    Frame();
}

// Moves reach the bar because it is the selected object. A move along its axis changes the value
// by 0.1, with the sign turned round for the reversed directions; a move across the axis changes
// nothing.
TEST_F(StandardScrollbarTest, NavigationStepsTheValueWhenNoNeighbourLiesThatWay)
{
    m_bar->Set(0.5f, false);
    m_events->SetSelectedObject(&m_bar->Owner());
    struct Case {
        ScrollbarDirection direction;
        MoveDirection move;
        float expected;
    };
    const Case cases[] = {
        {ScrollbarDirection::LeftToRight, MoveDirection::Right, 0.6f},
        {ScrollbarDirection::LeftToRight, MoveDirection::Left, 0.4f},
        {ScrollbarDirection::RightToLeft, MoveDirection::Right, 0.4f},
        {ScrollbarDirection::BottomToTop, MoveDirection::Up, 0.6f},
        {ScrollbarDirection::TopToBottom, MoveDirection::Up, 0.4f},
        {ScrollbarDirection::TopToBottom, MoveDirection::Down, 0.6f},
        {ScrollbarDirection::LeftToRight, MoveDirection::Up, 0.5f},  // off its axis
    };
    for (const Case& c : cases) {
        // Resetting without notification makes the cases independent, so each expected value is
        // 0.5 plus or minus one step.
        m_bar->Set(0.5f, false);
        m_bar->SetDirection(c.direction);
        m_events->InjectMove(c.move);
        Frame();
        EXPECT_NEAR(m_bar->Value(), c.expected, 1e-5f)
            << static_cast<int>(c.direction) << "/" << static_cast<int>(c.move);
    }
    // Automatic navigation finds no neighbour along the bar's own axis.
    m_bar->SetDirection(ScrollbarDirection::LeftToRight);
    SceneObject& other = SceneObject::Create("Other");
    other.AddComponent<Selectable>();
    other.GetTransform().SetPosition({400, 10, 0});
    // The other selectable does lie to the right, yet the search gives null; that leaves the move
    // free to step the value.
    EXPECT_EQ(m_bar->FindSelectableOnRight(), nullptr);
    m_bar->SetInteractable(false);
    m_bar->Set(0.5f, false);
    // On an interactable bar this move would give 0.6.
    m_events->InjectMove(MoveDirection::Right);
    Frame();
    EXPECT_EQ(m_bar->Value(), 0.5f);
}

}  // namespace
