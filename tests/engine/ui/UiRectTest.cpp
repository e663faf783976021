/*
 * Checks how a UI rectangle turns anchors, pivot, size delta and anchored position into a local
 * position, a rectangle and corner offsets, and how it reacts when its parent or its own layout
 * changes. The fixture builds a 200 x 100 root panel that has no parent, and the tests mostly hang
 * children from it, so expected numbers follow from parent edges at -100..100 and -50..50. A
 * rectangle is compared as (x, y, width, height), with x and y measured from its own pivot.
 */
#include "engine/ui/UiRect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Behaviour.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/CanvasRebuildRegistry.h"
#include "engine/ui/UiRectPoints.h"

namespace {

using Engine::PlayerLoop;
using Engine::SceneObject;
using namespace Engine::UI;

void ExpectVec(const glm::vec2& actual, const glm::vec2& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
}

void ExpectVec(const glm::vec4& actual, const glm::vec4& expected)
{
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-3f) << "component " << i;
    }
}

// Sits on the same object as a rectangle and counts its notices, so a test can tell a real size or
// pivot change from a mere move.
class DimensionsCounter : public Engine::Cloneable<DimensionsCounter, Engine::Behaviour>, public UiRectListener {
public:
    void OnRectDimensionsChanged() override { ++calls; }
    int calls = 0;
};

class UiRectTest : public ::testing::Test {
protected:
    UiRectTest()
    {
        // The loop and the registry are process-wide, so both are cleared before the panel is
        // created and again in the destructor; otherwise state could leak from one test into the
        // next.
        PlayerLoop::Instance().Reset();
        CanvasRebuildRegistry::Clear();
        rootObject = &SceneObject::Create("Panel");
        root = &rootObject->UseTransform<UiRect>();
        root->SetSizeDelta({200, 100});  // centred pivot: rectangle (-100, -50, 200, 100)
    }
    ~UiRectTest() override
    {
        PlayerLoop::Instance().Reset();
        CanvasRebuildRegistry::Clear();
    }
    UiRect& Child(SceneObject& parent, const char* name) { return parent.CreateChild(name).UseTransform<UiRect>(); }

    SceneObject* rootObject = nullptr;
    UiRect* root = nullptr;
};

// Size is the anchor span times the parent size, plus the size delta. The offsets are the lower
// and upper corners measured from the matching anchors: for the top-left case, y runs from -5 - 30
// = -35 up to -5.
TEST_F(UiRectTest, AnchorsPivotAndSizeDeltaGiveTheRectangleAndOffsets)
{
    struct Case {
        const char* name;
        glm::vec2 anchorMin, anchorMax, pivot, anchored, sizeDelta;
        glm::vec2 localPosition;
        glm::vec4 rect;
        glm::vec2 offsetMin, offsetMax;
    };
    // In the bottom strip the anchors span the full width, so the width is 200 + 0, while the
    // height is just the delta, 20. The pivot sits 10 above the bottom edge: -50 + 10 = -40.
    const Case cases[] = {
        {"centred point",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {10, 20},
         {50, 40},
         {10, 20},
         {-25, -20, 50, 40},
         {-15, 0},
         {35, 40}},
        {"stretched inset",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-20, -10},
         {0, 0},
         {-90, -45, 180, 90},
         {10, 5},
         {-10, -5}},
        {"top-left corner", {0, 1}, {0, 1}, {0, 1}, {5, -5}, {30, 30}, {-95, 45}, {0, -30, 30, 30}, {5, -35}, {35, -5}},
        {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 10}, {0, 20}, {0, -40}, {-100, 0, 200, 20}, {0, 10}, {0, 30}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        UiRect& rect = Child(*rootObject, test.name);
        rect.SetAnchorMin(test.anchorMin);
        rect.SetAnchorMax(test.anchorMax);
        rect.SetPivot(test.pivot);
        rect.SetSizeDelta(test.sizeDelta);
        // Set last, once the anchors and pivot it is measured from are in place.
        rect.SetAnchoredPosition(test.anchored);
        ExpectVec(glm::vec2(rect.LocalPosition()), test.localPosition);
        ExpectVec(rect.Rect(), test.rect);
        ExpectVec(rect.OffsetMin(), test.offsetMin);
        ExpectVec(rect.OffsetMax(), test.offsetMax);
        ExpectVec(rect.AnchoredPosition(), test.anchored);
        EXPECT_NEAR(rect.RectWidth(), test.rect.z, 1e-3f);
        EXPECT_NEAR(rect.RectHeight(), test.rect.w, 1e-3f);
        ExpectVec(rect.RectCenter(), glm::vec2(test.rect.x + test.rect.z / 2, test.rect.y + test.rect.w / 2));
    }
}

TEST_F(UiRectTest, ChildrenFollowTheirParentKeepingTheirAnchoredValues)
{
    UiRect& stretched = Child(*rootObject, "stretched");
    stretched.SetAnchorMin({0, 0});
    stretched.SetAnchorMax({1, 1});
    stretched.SetSizeDelta({-20, -20});
    UiRect& corner = Child(stretched.Owner(), "corner");
    corner.SetAnchorMin({1, 1});
    corner.SetAnchorMax({1, 1});
    corner.SetPivot({1, 1});
    corner.SetSizeDelta({10, 10});
    corner.SetAnchoredPosition({-2, -2});
    auto& counter = corner.Owner().AddComponent<DimensionsCounter>();
    auto& stretchedCounter = stretched.Owner().AddComponent<DimensionsCounter>();

    // The stretched child becomes 400 - 20 = 380 by 300 - 20 = 280, which is a resize and gives
    // one notice.
    root->SetSizeDelta({400, 300});
    ExpectVec(stretched.Rect(), {-190, -140, 380, 280});
    // The parent's top-right corner is now (190, 140), and the anchored (-2, -2) is added to it.
    ExpectVec(glm::vec2(corner.LocalPosition()), {188, 138});
    ExpectVec(corner.AnchoredPosition(), {-2, -2});
    EXPECT_EQ(stretchedCounter.calls, 1);
    EXPECT_EQ(counter.calls, 0);  // a fixed-size child only moves

    root->SetSizeDelta({400, 300});  // no change, no notice
    EXPECT_EQ(stretchedCounter.calls, 1);
    // The size stays 10 x 10, but the rectangle shifts around the new pivot, and that counts as a
    // dimension change too.
    corner.SetPivot({0, 0});
    EXPECT_EQ(counter.calls, 1);
    ExpectVec(corner.Rect(), {0, 0, 10, 10});
}

TEST_F(UiRectTest, OffsetSettersKeepTheOppositeCorner)
{
    UiRect& rect = Child(*rootObject, "rect");
    rect.SetAnchorMin({0, 0});
    rect.SetAnchorMax({1, 1});
    rect.SetOffsetMin({10, 20});
    rect.SetOffsetMax({-30, -5});
    ExpectVec(rect.OffsetMin(), {10, 20});
    ExpectVec(rect.OffsetMax(), {-30, -5});
    // 200 - 10 - 30 = 160 and 100 - 20 - 5 = 75.
    ExpectVec(rect.RectSize(), {160, 75});
    rect.SetOffsetMin({0, 0});
    ExpectVec(rect.OffsetMax(), {-30, -5});
    ExpectVec(rect.RectSize(), {170, 95});
    // Takes the wanted final width, not a delta: with anchors spanning 200, the size delta has to
    // become -150. The vertical axis is left alone.
    rect.SetSizeWithCurrentAnchors(RectAxis::Horizontal, 50);
    ExpectVec(rect.RectSize(), {50, 95});
}

TEST_F(UiRectTest, WorldCornersAndMatricesIncludeParentPlacementAndScale)
{
    root->SetLocalPosition({100, 100, 0});
    root->SetLocalScale({2, 2, 1});
    UiRect& rect = Child(*rootObject, "rect");
    rect.SetSizeDelta({20, 10});
    rect.SetAnchoredPosition({5, 0});
    const auto corners = rect.WorldCorners();
    // Corners run bottom-left, top-left, top-right, bottom-right. The root's scale of 2 applies to
    // both the child's offset and its size, so x is 100 + 2 * -5 = 90.
    ExpectVec(glm::vec2(corners[0]), {100 + 2 * (5 - 10), 100 + 2 * -5});
    ExpectVec(glm::vec2(corners[1]), {90, 110});
    ExpectVec(glm::vec2(corners[2]), {130, 110});
    ExpectVec(glm::vec2(corners[3]), {130, 90});
    const glm::vec4 back = rect.WorldToLocalMatrix() * glm::vec4(corners[2], 1);
    ExpectVec(glm::vec2(back), {10, 5});
    // Screen-space hit test against the rectangle itself.
    EXPECT_TRUE(UiRectPoints::RectangleContainsScreenPoint(rect, glm::vec2(129, 109), nullptr));
    // The right edge is at x = 130, so 131 misses by one unit while 129 above still hits.
    EXPECT_FALSE(UiRectPoints::RectangleContainsScreenPoint(rect, glm::vec2(131, 100), nullptr));
}

TEST_F(UiRectTest, FlippingMirrorsOrSwapsTheLayoutRecursively)
{
    UiRect& bar = Child(*rootObject, "bar");
    bar.SetAnchorMin({0, 1});
    bar.SetAnchorMax({0, 1});
    bar.SetPivot({0, 1});
    bar.SetSizeDelta({30, 20});
    bar.SetAnchoredPosition({5, -5});
    UiRect& inner = Child(bar.Owner(), "inner");
    inner.SetAnchorMin({0, 0});
    inner.SetAnchorMax({0.5f, 1});

    // Mirrors anchors, pivot and position, and passes the flip down to the child, whose 0..0.5
    // anchor span becomes 0.5..1.
    bar.FlipLayoutOnAxis(RectAxis::Horizontal, true, true);
    ExpectVec(bar.AnchorMin(), {1, 1});
    ExpectVec(bar.Pivot(), {1, 1});
    ExpectVec(bar.AnchoredPosition(), {-5, -5});
    // Mirrored in the parent: was -95..-65, now 65..95.
    EXPECT_NEAR(bar.LocalPosition().x + bar.Rect().x, 65.0f, 1e-3f);
    ExpectVec(inner.AnchorMin(), {0.5f, 0});
    ExpectVec(inner.AnchorMax(), {1, 1});

    bar.FlipLayoutAxes(true, false);
    ExpectVec(bar.SizeDelta(), {20, 30});
    ExpectVec(bar.AnchoredPosition(), {-5, -5});
    ExpectVec(inner.AnchorMin(), {0.5f, 0});  // not recursive this time

    // With the first flag off, the pivot still flips from 1 to 0 but the anchored position keeps
    // its sign.
    bar.FlipLayoutOnAxis(RectAxis::Vertical, false, false);
    ExpectVec(bar.AnchoredPosition(), {-5, -5});
    ExpectVec(bar.Pivot(), {1, 0});
}

TEST_F(UiRectTest, ValuesThatAreNotNumbersAreRefused)
{
    UiRect& rect = Child(*rootObject, "rect");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    rect.SetSizeDelta({nan, 5});
    rect.SetAnchorMin({0, std::numeric_limits<float>::infinity()});
    rect.SetAnchoredPosition({nan, nan});
    // A vector with one bad component is refused whole: the valid height 5 and anchor 0 are
    // dropped too, leaving the default centred 100 x 100.
    ExpectVec(rect.Rect(), {-50, -50, 100, 100});
    ExpectVec(rect.AnchoredPosition(), {0, 0});
}

TEST_F(UiRectTest, ARectangleWithoutARectangleParentSitsInAZeroParent)
{
    ExpectVec(root->ParentRect(), {0, 0, 0, 0});
    root->SetAnchorMin({0, 0});
    root->SetAnchorMax({1, 1});
    // The anchors span a parent of zero size, so stretching adds nothing and the size delta alone
    // gives the size.
    ExpectVec(root->RectSize(), {200, 100});
    root->SetAnchoredPosition({7, 8});
    ExpectVec(glm::vec2(root->LocalPosition()), {7, 8});
}

}  // namespace
