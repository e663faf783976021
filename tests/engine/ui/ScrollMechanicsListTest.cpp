/*
 * Checks the scroll arithmetic for lists that hold only part of their entries at a time, plus the
 * page snap and the scaled rubber band. ScrollMechanics is called through static functions on
 * plain bounds, so no scene or fixture is needed. The list functions estimate the full length from
 * the entries present and their count, and the tests compare that estimate with hand-worked
 * positions.
 */
#include <gtest/gtest.h>

#include "engine/ui/ScrollMechanics.h"

namespace {

using Engine::Bounds;
using Engine::UI::RectAxis;
using Engine::UI::ScrollMechanics;

// A 500 high view from y -250 to 250; items 100 high.
Bounds Box(float minY, float maxY)
{
    // Bounds takes a centre and a size, so the two edges are converted. The width is fixed, as
    // only the vertical axis matters here.
    return Bounds(glm::vec3(0.0f, (minY + maxY) * 0.5f, 0.0f), glm::vec3(200.0f, maxY - minY, 0.0f));
}

TEST(ScrollMechanicsListTest, TheListPositionCountsFromTheFirstEntryAtTheTop)
{
    const Bounds view = Box(-250.0f, 250.0f);
    // The end index is one past the last entry present: 0 to 5 are the five entries that fill 500
    // units.
    struct Case {
        float contentMin, contentMax;
        int start, end, total;
        float expected;
    };
    // In the third case five entries fill 500, so ten would fill 1000. That hides 500 beyond the
    // view, and the 50 above its top edge give 0.1.
    const Case cases[] = {
        {-250.0f, 250.0f, 0, 5, 100, 0.0f},     // first entry at the top
        {-250.0f, 250.0f, 95, 100, 100, 1.0f},  // last entry at the bottom
        {-200.0f, 300.0f, 0, 5, 10, 0.1f},      // 50 of the 500 hidden above
        {-250.0f, 250.0f, 0, 0, 100, 0.5f},     // no items
        {-250.0f, 250.0f, 0, 5, -1, 0.5f},      // unbounded
        {-100.0f, 250.0f, 0, 3, 3, 0.0f},       // shorter than the view, top at the top
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(ScrollMechanics::ListNormalizedPosition(view, Box(c.contentMin, c.contentMax), RectAxis::Vertical,
                                                            c.start, c.end, c.total),
                    c.expected, 1e-5f)
            << c.start << ".." << c.end << " of " << c.total;
    }
    // Setting a position and reading it back agree.
    const Bounds content = Box(-250.0f, 250.0f);
    // Ten entries make 1000 units, 500 more than the view. A quarter of that is 125, and the
    // content moves up by that much from local position 0.
    const float local =
        ScrollMechanics::ListLocalPositionForNormalized(view, content, RectAxis::Vertical, 0.25f, 0, 5, 10, 0.0f);
    EXPECT_NEAR(local, 125.0f, 1e-3f);
    EXPECT_NEAR(ScrollMechanics::ListNormalizedPosition(view, Box(-250.0f + local, 250.0f + local), RectAxis::Vertical,
                                                        0, 5, 10),
                0.25f, 1e-5f);
}

TEST(ScrollMechanicsListTest, APageSnapEndsNearTheTargetOrWhenItMovesAway)
{
    float last = 0.0f;
    bool finished = false;
    EXPECT_NEAR(ScrollMechanics::PageSnapStep(0.0f, 100.0f, 0.5f, last, finished), 50.0f, 1e-4f);
    EXPECT_FALSE(finished);
    // The stored value is the distance before the move, 100, not the 50 still left. The next step
    // compares its own distance with it.
    EXPECT_FLOAT_EQ(last, 100.0f);
    EXPECT_EQ(ScrollMechanics::PageSnapStep(99.95f, 100.0f, 0.6f, last, finished), 100.0f);
    EXPECT_TRUE(finished);
    last = 10.0f;
    EXPECT_EQ(ScrollMechanics::PageSnapStep(80.0f, 100.0f, 0.1f, last, finished), 100.0f);  // 20 > 10
    EXPECT_TRUE(finished);
}

TEST(ScrollMechanicsListTest, TheRubberBandScales)
{
    // The content's top edge lies on the view's, so dragging down by 100 pulls it 100 past its
    // limit.
    const Bounds view = Box(-100.0f, 100.0f);
    const Bounds content = Box(-500.0f, 100.0f);
    Engine::UI::ScrollSettings settings;
    settings.horizontal = false;
    const glm::vec2 plain = ScrollMechanics::DragPosition(view, content, settings, {0, 0}, {0, 0}, {0, 0}, {0, -100});
    settings.rubberScale = 0.5f;
    const glm::vec2 half = ScrollMechanics::DragPosition(view, content, settings, {0, 0}, {0, 0}, {0, 0}, {0, -100});
    // With a 200 high view the pull of 100 shows as about 43.14 units. The scale of 0.5 halves
    // that shown overshoot to about 21.57.
    const float rubber = (1.0f - 1.0f / (100.0f * 0.55f / 200.0f + 1.0f)) * 200.0f;
    EXPECT_NEAR(plain.y, -rubber, 1e-3f);
    EXPECT_NEAR(half.y, -rubber * 0.5f, 1e-3f);
}

}  // namespace
