/*
 * Checks the arithmetic behind a scroll view with plain bounds and numbers: how far content lies
 * outside its limits, how a drag, a release and the wheel move it, and how positions convert to
 * the range from 0 to 1. The functions are static and keep no state; velocities and spring speeds
 * that last across frames are passed in by the caller and updated in place. The offset calculation
 * is the base of the drag and release cases, where limits turn into a stop or a rubber band.
 */
#include "engine/ui/ScrollMechanics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using Engine::Bounds;
using Engine::UI::MovementType;
using Engine::UI::RectAxis;
using Engine::UI::ScrollMechanics;
using Engine::UI::ScrollSettings;

// Takes the four edges, lower left first, so a case can be read straight against the view's 0 to
// 100.
Bounds Box(float minX, float minY, float maxX, float maxY)
{
    return Bounds::FromMinMax(glm::vec3(minX, minY, 0.0f), glm::vec3(maxX, maxY, 0.0f));
}

ScrollSettings Settings(MovementType type, bool inertia = true)
{
    // Fields not set here keep their defaults. The tests rely on both axes being enabled and on
    // the default deceleration rate.
    ScrollSettings settings;
    settings.movementType = type;
    settings.inertia = inertia;
    return settings;
}

TEST(ScrollMechanicsTest, OffsetTestsTheMinimumEdgeFirstHorizontallyAndTheMaximumEdgeFirstVertically)
{
    const Bounds view = Box(0, 0, 100, 100);
    // The expected value is the shift that would bring the content back inside its limits, so it
    // points against the pull.
    struct Case {
        Bounds content;
        glm::vec2 delta;
        glm::vec2 expected;
        std::string what;
    };
    // In the delta case the content is first moved by (5, -5). Its left edge is then at 5 and its
    // top at 95, and (-5, 5) undoes both. For the small box the left gap is 10 and the top gap 50;
    // testing the edges in the other order would give 50 and -10 instead.
    const Case cases[] = {
        {Box(0, -100, 300, 100), {0, 0}, {0, 0}, "inside its limits"},
        {Box(10, -100, 310, 100), {0, 0}, {-10, 0}, "left edge pulled right"},
        {Box(-250, -100, 50, 100), {0, 0}, {50, 0}, "right edge pulled left"},
        {Box(0, -100, 300, 80), {0, 0}, {0, 20}, "top edge pulled down"},
        {Box(0, 20, 300, 220), {0, 0}, {0, -20}, "bottom edge pushed up"},
        {Box(0, -100, 300, 100), {5, -5}, {-5, 5}, "a shift by the delta counts"},
        // Smaller than the view on both sides: horizontal takes the minimum, vertical the maximum.
        {Box(10, 10, 50, 50), {0, 0}, {-10, 50}, "content smaller than the view"},
    };
    for (const Case& testCase : cases) {
        const glm::vec2 offset =
            ScrollMechanics::CalculateOffset(view, testCase.content, Settings(MovementType::Elastic), testCase.delta);
        EXPECT_FLOAT_EQ(offset.x, testCase.expected.x) << testCase.what;
        EXPECT_FLOAT_EQ(offset.y, testCase.expected.y) << testCase.what;
    }

    // Unrestricted movement has no limits, so even content that is out of place yields no offset.
    EXPECT_EQ(ScrollMechanics::CalculateOffset(view, Box(10, 10, 50, 50), Settings(MovementType::Unrestricted),
                                               glm::vec2(0.0f)),
              glm::vec2(0.0f));
    ScrollSettings horizontalOnly = Settings(MovementType::Clamped);
    // A disabled axis reports 0: the same box gave 50 vertically in the table above.
    horizontalOnly.vertical = false;
    EXPECT_EQ(ScrollMechanics::CalculateOffset(view, Box(10, 10, 50, 50), horizontalOnly, glm::vec2(0.0f)),
              glm::vec2(-10.0f, 0.0f));
}

TEST(ScrollMechanicsTest, RubberBandGrowsWithThePullAndStaysBelowTheViewSize)
{
    EXPECT_FLOAT_EQ(ScrollMechanics::RubberDelta(0.0f, 100.0f), 0.0f);
    // (1 - 1 / (0.55 * 100 / 100 + 1)) * 100
    EXPECT_NEAR(ScrollMechanics::RubberDelta(100.0f, 100.0f), 35.483871f, 1e-4f);
    // The sign of the pull carries over, so both directions stretch alike.
    EXPECT_NEAR(ScrollMechanics::RubberDelta(-100.0f, 100.0f), -35.483871f, 1e-4f);
    float previous = 0.0f;
    // The shown distance keeps rising but flattens out: a pull of a million units in a view of 200
    // shows about 199.93.
    for (float pull : {1.0f, 10.0f, 100.0f, 1000.0f, 1.0e6f}) {
        const float shown = ScrollMechanics::RubberDelta(pull, 200.0f);
        EXPECT_GT(shown, previous) << pull;
        EXPECT_LT(shown, 200.0f) << pull;
        previous = shown;
    }
    // A view without any extent shows no stretch.
    EXPECT_EQ(ScrollMechanics::RubberDelta(50.0f, 0.0f), 0.0f);
}

TEST(ScrollMechanicsTest, SmoothDampApproachesTheTargetWithoutPassingIt)
{
    // The speed is read and written by SmoothDamp. It must live outside the loop, since the spring
    // builds up and loses its speed across steps.
    float speed = 0.0f;
    float position = 0.0f;
    float previous = position;
    for (int step = 0; step < 60; ++step) {
        // An infinite maximum speed leaves the spring unlimited.
        position = ScrollMechanics::SmoothDamp(position, 100.0f, speed, 0.1f, std::numeric_limits<float>::infinity(),
                                               1.0f / 60.0f);
        EXPECT_GE(position, previous);
        EXPECT_LE(position, 100.0f);
        previous = position;
    }
    // Ten smoothing times later the spring has all but arrived.
    EXPECT_NEAR(position, 100.0f, 0.05f);
    // A step long enough to pass the target ends on it with no speed left.
    speed = 500.0f;
    EXPECT_FLOAT_EQ(ScrollMechanics::SmoothDamp(90.0f, 100.0f, speed, 0.1f, 1e9f, 1.0f), 100.0f);
    EXPECT_EQ(speed, 0.0f);
    // A zero smoothing time is raised to 0.0001 s instead of dividing by zero.
    speed = 0.0f;
    const float quick = ScrollMechanics::SmoothDamp(0.0f, -10.0f, speed, 0.0f, 1e9f, 1.0f / 60.0f);
    EXPECT_NEAR(quick, -10.0f, 1e-3f);
}

TEST(ScrollMechanicsTest, AdjustBoundsWidensSmallContentAroundItsPivot)
{
    const Bounds view = Box(0, 0, 100, 100);
    // The box is 50 short on both axes. The pivot decides the split: 0.5 adds 25 on either side.
    const Bounds centred = ScrollMechanics::AdjustBounds(view, glm::vec2(0.5f), Box(25, 25, 75, 75));
    EXPECT_TRUE(ScrollMechanics::Approximately(centred, Box(0, 0, 100, 100)));
    // Pivot at the top left: the box grows away from the pivot's corner.
    const Bounds topLeft = ScrollMechanics::AdjustBounds(view, glm::vec2(0.0f, 1.0f), Box(0, 50, 50, 100));
    EXPECT_TRUE(ScrollMechanics::Approximately(topLeft, Box(0, 0, 100, 100)));
    // At 200x400 the content exceeds the view on both axes, so nothing is added, whatever the
    // pivot.
    const Bounds large = Box(-50, -300, 150, 100);
    EXPECT_TRUE(ScrollMechanics::Approximately(ScrollMechanics::AdjustBounds(view, glm::vec2(0.0f), large), large));
}

TEST(ScrollMechanicsTest, DragPositionFollowsInsideAndResistsOrStopsBeyondTheLimits)
{
    const Bounds view = Box(0, 0, 100, 100);
    const Bounds content = Box(0, -100, 100, 100);  // 100 units hidden below
    // Pointer and content both start at zero, so the pointer's position equals the distance
    // dragged.
    const glm::vec2 start(0.0f);
    struct Case {
        MovementType type;
        glm::vec2 pointer;
        float expectedY;
    };
    // Moving up by 100 brings the content's bottom edge to the view's. At pointer 200 the excess
    // is another 100, which Elastic shows as about 35.48, Clamped drops and Unrestricted keeps in
    // full. Dragging down is past the limit from the first unit, as the top edges already meet.
    const Case cases[] = {
        {MovementType::Elastic, {0, 60}, 60.0f},
        {MovementType::Elastic, {0, 200}, 100.0f + ScrollMechanics::RubberDelta(100.0f, 100.0f)},
        {MovementType::Elastic, {0, -100}, -ScrollMechanics::RubberDelta(100.0f, 100.0f)},
        {MovementType::Clamped, {0, 200}, 100.0f},
        {MovementType::Clamped, {0, -100}, 0.0f},
        {MovementType::Unrestricted, {0, 200}, 200.0f},
    };
    for (const Case& testCase : cases) {
        const glm::vec2 position = ScrollMechanics::DragPosition(view, content, Settings(testCase.type), start, start,
                                                                 glm::vec2(0.0f), testCase.pointer);
        EXPECT_NEAR(position.y, testCase.expectedY, 1e-3f)
            << static_cast<int>(testCase.type) << " " << testCase.pointer.y;
        // The pointer does not move sideways and the content is exactly as wide as the view, so x
        // has to stay at zero.
        EXPECT_EQ(position.x, 0.0f);
    }
}

TEST(ScrollMechanicsTest, ReleasedStepDecaysInertiaAndStopsBelowOneUnitPerSecond)
{
    const Bounds view = Box(0, 0, 100, 100);
    // The content reaches far beyond the view on all sides, so only inertia acts and no limit
    // interferes.
    const Bounds content = Box(-1000, -1000, 1000, 1000);
    glm::vec2 velocity(100.0f, 0.0f);
    const glm::vec2 next = ScrollMechanics::ReleasedStep(view, content, Settings(MovementType::Elastic),
                                                         glm::vec2(0.0f), glm::vec2(0.0f), velocity, 0.5f);
    // Half a second at a deceleration rate of 0.135 per second keeps sqrt(0.135) = 0.36742 of the
    // speed; the step moves by the kept speed over the half second.
    EXPECT_NEAR(velocity.x, 36.742f, 1e-3f);
    EXPECT_NEAR(next.x, 18.371f, 1e-3f);

    // The threshold is applied after the decay: 1.05 starts above one but falls to about 0.86 in a
    // tenth of a second. The other axis shows that the size of the speed counts, not its sign.
    velocity = glm::vec2(1.05f, -0.5f);
    ScrollMechanics::ReleasedStep(view, content, Settings(MovementType::Elastic), glm::vec2(0.0f), glm::vec2(0.0f),
                                  velocity, 0.1f);
    EXPECT_EQ(velocity, glm::vec2(0.0f));

    // Without inertia a release drops the whole speed in one step and leaves the position as it
    // was.
    velocity = glm::vec2(500.0f, 0.0f);
    const glm::vec2 stopped = ScrollMechanics::ReleasedStep(view, content, Settings(MovementType::Elastic, false),
                                                            glm::vec2(3.0f), glm::vec2(0.0f), velocity, 0.1f);
    EXPECT_EQ(stopped, glm::vec2(3.0f));
    EXPECT_EQ(velocity, glm::vec2(0.0f));
}

TEST(ScrollMechanicsTest, ReleasedStepHoldsClampedContentInsideItsLimits)
{
    const Bounds view = Box(0, 0, 100, 100);
    const Bounds content = Box(0, 0, 200, 100);  // 100 units hidden to the right, at its left limit
    // After the decay this speed would carry the content about 246 units to the right. Its left
    // edge is already at the view's, so the full step is taken back.
    glm::vec2 velocity(3000.0f, 0.0f);
    const glm::vec2 next = ScrollMechanics::ReleasedStep(view, content, Settings(MovementType::Clamped),
                                                         glm::vec2(0.0f), glm::vec2(0.0f), velocity, 0.1f);
    EXPECT_FLOAT_EQ(next.x, 0.0f);
}

TEST(ScrollMechanicsTest, DragVelocityEasesTowardsTheMeasuredSpeedAndSkipsFramesWithoutTime)
{
    // The measured speed is 10 units in 0.05 s, or 200 per second. The blend weight is ten times
    // the frame time, here 0.5.
    const glm::vec2 eased =
        ScrollMechanics::DragVelocity(glm::vec2(0.0f), glm::vec2(10.0f, 0.0f), glm::vec2(0.0f), 0.05f);
    EXPECT_NEAR(eased.x, 100.0f, 1e-3f);  // 200 units/s eased by half
    // A frame of 0.2 s would give a weight of 2. It is capped at 1, so the result is the measured
    // 50 and not an overshoot to 100.
    const glm::vec2 full =
        ScrollMechanics::DragVelocity(glm::vec2(0.0f), glm::vec2(10.0f, 0.0f), glm::vec2(0.0f), 0.2f);
    EXPECT_NEAR(full.x, 50.0f, 1e-3f);
    // With no time elapsed a speed cannot be measured, so the previous velocity is returned and no
    // division by zero takes place.
    const glm::vec2 kept = ScrollMechanics::DragVelocity(glm::vec2(7.0f), glm::vec2(10.0f), glm::vec2(0.0f), 0.0f);
    EXPECT_EQ(kept, glm::vec2(7.0f));
}

TEST(ScrollMechanicsTest, WheelDeltaMovesOntoTheOnlyEnabledAxis)
{
    // The vertical part changes sign. With a single axis enabled, the larger component is moved
    // onto it and keeps the sign it had after that flip: {3, 1} gives 3, {1, 3} gives -3. With
    // both axes or neither enabled, only the flip happens.
    EXPECT_EQ(ScrollMechanics::WheelDelta({1, 2}, true, true), glm::vec2(1, -2));
    EXPECT_EQ(ScrollMechanics::WheelDelta({3, 1}, false, true), glm::vec2(0, 3));
    EXPECT_EQ(ScrollMechanics::WheelDelta({1, 3}, false, true), glm::vec2(0, -3));
    EXPECT_EQ(ScrollMechanics::WheelDelta({1, 3}, true, false), glm::vec2(-3, 0));
    EXPECT_EQ(ScrollMechanics::WheelDelta({3, 1}, true, false), glm::vec2(3, 0));
    EXPECT_EQ(ScrollMechanics::WheelDelta({1, 2}, false, false), glm::vec2(1, -2));
}

TEST(ScrollMechanicsTest, NormalizedPositionsAndTheirLocalPositions)
{
    const Bounds view = Box(0, 0, 100, 100);
    // The content exceeds the view by 200. The position is the part of that excess lying before
    // the view's minimum edge: 0, 200 and 100 units in these three cases.
    EXPECT_FLOAT_EQ(ScrollMechanics::NormalizedPosition(view, Box(0, 0, 300, 100), RectAxis::Horizontal), 0.0f);
    EXPECT_FLOAT_EQ(ScrollMechanics::NormalizedPosition(view, Box(-200, 0, 100, 100), RectAxis::Horizontal), 1.0f);
    EXPECT_FLOAT_EQ(ScrollMechanics::NormalizedPosition(view, Box(-100, 0, 200, 100), RectAxis::Horizontal), 0.5f);
    // No larger than the view: 1 when the view's minimum lies above the content's.
    EXPECT_FLOAT_EQ(ScrollMechanics::NormalizedPosition(view, Box(-10, 0, 90, 100), RectAxis::Horizontal), 1.0f);
    EXPECT_FLOAT_EQ(ScrollMechanics::NormalizedPosition(view, Box(0, 0, 100, 100), RectAxis::Horizontal), 0.0f);

    // The content is 300 high with its lower edge at -200. Position 0 wants that edge at the
    // view's minimum, which is 200 higher, so the local position goes from 50 to 250. Position 1
    // wants the edge at -200, where it already is.
    EXPECT_FLOAT_EQ(
        ScrollMechanics::LocalPositionForNormalized(view, Box(0, -200, 100, 100), RectAxis::Vertical, 0.0f, 50.0f),
        250.0f);
    EXPECT_FLOAT_EQ(
        ScrollMechanics::LocalPositionForNormalized(view, Box(0, -200, 100, 100), RectAxis::Vertical, 1.0f, 50.0f),
        50.0f);

    // An excess of 0.02 counts as scrollable and 0.005 does not, so rounding in the sizes does not
    // bring up a scrollbar.
    EXPECT_TRUE(ScrollMechanics::ScrollingNeeded(view, Box(0, 0, 100.02f, 100), RectAxis::Horizontal));
    EXPECT_FALSE(ScrollMechanics::ScrollingNeeded(view, Box(0, 0, 100.005f, 100), RectAxis::Horizontal));
}

}  // namespace
