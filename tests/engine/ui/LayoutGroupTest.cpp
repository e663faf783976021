/*
 * Checks where linear and grid layout groups place their children and which sizes they report. A
 * test builds a small tree under the fixture's group, sets the properties, lays it out either at
 * once through LayoutRebuilder or by running a frame, and compares placements measured from the
 * parent's top-left corner. Size queries through LayoutSizes, the queue of pending rebuilds and
 * the record of driven properties are covered too. The player loop and the rebuild registry are
 * shared by the whole process, so the fixture clears both around a test.
 */
#include "engine/ui/LayoutGroup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/CanvasRebuildRegistry.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/LayoutSizes.h"
#include "engine/ui/LinearLayoutGroup.h"

namespace {

using Engine::PlayerLoop;
using Engine::SceneObject;
using namespace Engine::UI;

// A child's placement measured from its parent's top-left corner: left, top, width, height.
glm::vec4 Placement(const UiRect& child)
{
    // Both rectangles are relative to their own pivot, with x and y the lower-left corner and z
    // and w the size. Adding the child's local position moves its rectangle into the parent's
    // space.
    const glm::vec4 parent = child.ParentRect();
    const glm::vec4 rect = child.Rect();
    const float left = child.LocalPosition().x + rect.x - parent.x;
    // The y axis points up, so the distance from the top is the parent's top edge minus the
    // child's. With centred pivots, a 300x100 parent has its top at 50; a child 30 high at y 30
    // has its top at 45, which gives 5.
    const float top = (parent.y + parent.w) - (child.LocalPosition().y + rect.y + rect.w);
    return glm::vec4(left, top, rect.z, rect.w);
}

void ExpectPlacement(const UiRect& child, const glm::vec4& expected)
{
    const glm::vec4 actual = Placement(child);
    for (int i = 0; i < 4; ++i) {
        // The tolerance absorbs rounding in the cases that split a width into thirds or ninths.
        // Component 0 is left, 1 top, 2 width and 3 height.
        EXPECT_NEAR(actual[i], expected[i], 0.01f) << child.Owner().Name() << " component " << i;
    }
}

class LayoutTest : public ::testing::Test {
protected:
    LayoutTest()
    {
        // The reset comes before the group is created, so the test starts with a tree of its own
        // making.
        PlayerLoop::Instance().Reset();
        PlayerLoop::Instance().SetMode(Engine::ClockMode::Virtual);
        CanvasRebuildRegistry::Clear();
        groupObject = &SceneObject::Create("Group");
        group = &groupObject->UseTransform<UiRect>();
    }
    ~LayoutTest() override
    {
        PlayerLoop::Instance().Reset();
        // The registry is cleared after the loop's reset, so a rebuild queued during that reset
        // would not reach the next test.
        CanvasRebuildRegistry::Clear();
    }
    // Children 40x40, with layout elements min width 20, preferred 50 x 30.
    std::vector<UiRect*> AddChildren(SceneObject& parent, int count)
    {
        std::vector<UiRect*> children;
        for (int i = 0; i < count; ++i) {
            SceneObject& child = parent.CreateChild("child" + std::to_string(i));
            UiRect& rect = child.UseTransform<UiRect>();
            // The rectangle differs from the preferred 50x30 on both axes. A 40 in a result
            // therefore means the group left the size alone, while 50 or 30 means it applied the
            // layout element.
            rect.SetSizeDelta({40, 40});
            auto& element = child.AddComponent<LayoutElement>();
            element.SetMinWidth(20);
            element.SetPreferredWidth(50);
            element.SetPreferredHeight(30);
            children.push_back(&rect);
        }
        return children;
    }

    SceneObject* groupObject = nullptr;
    UiRect* group = nullptr;
};

TEST_F(LayoutTest, RowsPlaceChildrenBySizeControlExpandAlignmentAndOrder)
{
    // The control and expand flags apply to both axes. The expected boxes are in the order the
    // children were created, not in the order they appear on screen.
    struct Case {
        const char* name;
        float width;
        bool control;
        bool expand;
        ChildAlignment alignment;
        bool reverse;
        glm::vec4 expected[3];
    };
    // The padding takes 20 of the 300 and the two gaps another 20. Three preferred widths of 50
    // use 150 of the remaining 260, which leaves 110.
    const float third = 110.0f / 3.0f;  // surplus over the preferred row, shared by three flexible children
    // Centring starts from the inner box of 280x90: a row of 170x30 leaves 110 and 60, and half of
    // each plus the padding gives 65 and 35. Lower right takes the whole remainder, 120 and 65. In
    // the expanded case without size control the children count as 40 wide, so 280 - 140 = 140 is
    // shared out. The cells then start 40 + 140/3 + 10 apart, and the children sit at their cells'
    // upper left.
    const Case cases[] = {
        {"controlled, preferred widths",
         300,
         true,
         false,
         ChildAlignment::UpperLeft,
         false,
         {{10, 5, 50, 30}, {70, 5, 50, 30}, {130, 5, 50, 30}}},
        {"controlled and expanded",
         300,
         true,
         true,
         ChildAlignment::UpperLeft,
         false,
         {{10, 5, 50 + third, 90}, {70 + third, 5, 50 + third, 90}, {130 + 2 * third, 5, 50 + third, 90}}},
        {"expanded cells keep uncontrolled sizes",
         300,
         false,
         true,
         ChildAlignment::UpperLeft,
         false,
         {{10, 5, 40, 40}, {10 + 50 + 140.0f / 3, 5, 40, 40}, {10 + 2 * (50 + 140.0f / 3), 5, 40, 40}}},
        {"uncontrolled, packed",
         300,
         false,
         false,
         ChildAlignment::UpperLeft,
         false,
         {{10, 5, 40, 40}, {60, 5, 40, 40}, {110, 5, 40, 40}}},
        {"centred",
         300,
         true,
         false,
         ChildAlignment::MiddleCenter,
         false,
         {{65, 35, 50, 30}, {125, 35, 50, 30}, {185, 35, 50, 30}}},
        {"lower right",
         300,
         true,
         false,
         ChildAlignment::LowerRight,
         false,
         {{120, 65, 50, 30}, {180, 65, 50, 30}, {240, 65, 50, 30}}},
        {"reversed",
         300,
         true,
         false,
         ChildAlignment::UpperLeft,
         true,
         {{130, 5, 50, 30}, {70, 5, 50, 30}, {10, 5, 50, 30}}},
        // Between the row's min (100) and preferred (190) width: each child 1/9 of the way.
        {"squeezed",
         110,
         true,
         false,
         ChildAlignment::UpperLeft,
         false,
         {{10, 5, 20 + 30.0f / 9, 30},
          {20 + 20 + 30.0f / 9, 5, 20 + 30.0f / 9, 30},
          {10 + 2 * (30 + 30.0f / 9), 5, 20 + 30.0f / 9, 30}}},
        {"below the min width the children overflow",
         50,
         true,
         false,
         ChildAlignment::UpperLeft,
         false,
         {{10, 5, 20, 30}, {40, 5, 20, 30}, {70, 5, 20, 30}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The fixture's group has no layout component in this test, so the cases hang side by side
        // under it without moving one another.
        SceneObject& object = groupObject->CreateChild(test.name);
        UiRect& rect = object.UseTransform<UiRect>();
        rect.SetSizeDelta({test.width, 100});
        auto& row = object.AddComponent<LinearLayoutGroup>();
        row.SetPadding(LayoutPadding{10, 10, 5, 5});
        row.SetSpacing(10);
        row.SetChildControlWidth(test.control);
        row.SetChildControlHeight(test.control);
        row.SetChildForceExpandWidth(test.expand);
        row.SetChildForceExpandHeight(test.expand);
        row.SetChildAlignment(test.alignment);
        row.SetReverseArrangement(test.reverse);
        const auto children = AddChildren(object, 3);
        // Lays the row out at once, so the positions can be read without running a frame.
        LayoutRebuilder::ForceRebuildLayoutImmediate(rect);
        for (int i = 0; i < 3; ++i) {
            ExpectPlacement(*children[static_cast<std::size_t>(i)], test.expected[i]);
        }
        // The expected sizes come from the layout elements, which set a controlled row's size. An
        // uncontrolled row is measured by its children's 40 wide rectangles instead.
        if (test.control) {
            // Three minimum widths of 20, two gaps of 10 and 20 of padding make 100; with the
            // preferred 50 in place of 20 it is 190. Across the row only the tallest child counts:
            // 30 + 5 + 5 = 40.
            EXPECT_FLOAT_EQ(LayoutSizes::MinSize(rect, RectAxis::Horizontal), 100.0f);
            EXPECT_FLOAT_EQ(LayoutSizes::PreferredSize(rect, RectAxis::Horizontal), 190.0f);
            EXPECT_FLOAT_EQ(LayoutSizes::PreferredSize(rect, RectAxis::Vertical), 40.0f);
        }
    }
}

TEST_F(LayoutTest, ColumnsRunFromTheTopAndIgnoredChildrenKeepTheirPlace)
{
    group->SetSizeDelta({100, 300});
    auto& column = groupObject->AddComponent<LinearLayoutGroup>();
    column.SetOrientation(RectAxis::Vertical);
    column.SetSpacing(5);
    column.SetChildControlWidth(true);
    column.SetChildControlHeight(true);
    column.SetChildForceExpandWidth(false);
    column.SetChildForceExpandHeight(false);
    const auto children = AddChildren(*groupObject, 3);
    // An ignored child takes neither a slot nor a gap. The third child therefore follows the first
    // directly, at 30 + 5 = 35, and the preferred height is 30 + 5 + 30 = 65.
    children[1]->Owner().GetComponent<LayoutElement>()->SetIgnoreLayout(true);
    children[1]->SetAnchoredPosition({1, 2});
    LayoutRebuilder::ForceRebuildLayoutImmediate(*group);
    // Without forced expansion the child gets its preferred width of 50, although the column is
    // 100 wide.
    ExpectPlacement(*children[0], {0, 0, 50, 30});
    ExpectPlacement(*children[2], {0, 35, 50, 30});
    EXPECT_EQ(children[1]->AnchoredPosition(), glm::vec2(1, 2));
    EXPECT_FLOAT_EQ(LayoutSizes::PreferredSize(*group, RectAxis::Vertical), 65.0f);
}

TEST_F(LayoutTest, SizeQueriesTakeTheHighestPriorityThatStatesASize)
{
    group->SetSizeDelta({10, 10});
    // Both elements sit on the same object and differ in priority. The queries below read them
    // directly, with no rebuild in between.
    auto& low = groupObject->AddComponent<LayoutElement>();
    low.SetPreferredWidth(50);
    low.SetMinWidth(5);
    auto& high = groupObject->AddComponent<LayoutElement>();
    high.SetLayoutPriority(2);
    high.SetMinWidth(10);
    EXPECT_FLOAT_EQ(LayoutSizes::MinSize(*group, RectAxis::Horizontal), 10.0f);
    // The higher element states no preferred width yet, so the query falls through to the lower
    // one's 50.
    EXPECT_FLOAT_EQ(LayoutSizes::PreferredSize(*group, RectAxis::Horizontal), 50.0f);
    high.SetPreferredWidth(30);
    // Priority decides, not size: 30 replaces the larger 50.
    EXPECT_FLOAT_EQ(LayoutSizes::PreferredSize(*group, RectAxis::Horizontal), 30.0f);
    high.SetMinWidth(80);  // the preferred size is never below the min size
    EXPECT_FLOAT_EQ(LayoutSizes::PreferredSize(*group, RectAxis::Horizontal), 80.0f);
    // A disabled element drops out of both queries. The lower one's preferred 50 is above its own
    // minimum of 5, so it stands.
    high.SetEnabled(false);
    EXPECT_FLOAT_EQ(LayoutSizes::PreferredSize(*group, RectAxis::Horizontal), 50.0f);
    // Neither element states a flexible height, and the query then answers 0.
    EXPECT_FLOAT_EQ(LayoutSizes::FlexibleSize(*group, RectAxis::Vertical), 0.0f);
}

TEST_F(LayoutTest, AChangeMarksTheOutermostGroupOnceAndTheFrameRebuildsIt)
{
    group->SetSizeDelta({300, 300});
    auto& outer = groupObject->AddComponent<LinearLayoutGroup>();
    outer.SetOrientation(RectAxis::Vertical);
    outer.SetChildControlWidth(true);
    outer.SetChildControlHeight(true);
    // Forced expansion stays on for the width, which is why the row below is 300 wide although its
    // children need only 100.
    outer.SetChildForceExpandHeight(false);
    SceneObject& rowObject = groupObject->CreateChild("row");
    UiRect& rowRect = rowObject.UseTransform<UiRect>();
    auto& row = rowObject.AddComponent<LinearLayoutGroup>();
    row.SetChildControlWidth(true);
    row.SetChildControlHeight(true);
    row.SetChildForceExpandWidth(false);
    row.SetChildForceExpandHeight(false);  // else the row is flexible and fills the column
    const auto children = AddChildren(rowObject, 2);
    // The first frame settles the new tree, so the count checked below comes from the two later
    // changes alone.
    PlayerLoop::Instance().RunFrame();
    ExpectPlacement(rowRect, {0, 0, 300, 30});
    ExpectPlacement(*children[1], {50, 0, 50, 30});

    children[0]->Owner().GetComponent<LayoutElement>()->SetPreferredWidth(80);
    children[0]->Owner().GetComponent<LayoutElement>()->SetPreferredHeight(60);
    // Two changes on a grandchild leave one entry: the mark climbs past the row to the outer
    // column, and the second change finds it already queued. Marking only the row would leave the
    // column's slot for it at the old height.
    EXPECT_EQ(CanvasRebuildRegistry::PendingLayoutCount(), 1u);
    PlayerLoop::Instance().RunFrame();
    // The row is as high as its tallest child, now 60. The second child moves to 80, the first
    // one's new width, since no spacing is set.
    ExpectPlacement(rowRect, {0, 0, 300, 60});
    ExpectPlacement(*children[1], {80, 0, 50, 30});
    // A settled layout stays off the queue.
    PlayerLoop::Instance().RunFrame();
    EXPECT_EQ(CanvasRebuildRegistry::PendingLayoutCount(), 0u);
    // Writing the value that is already there must not queue a rebuild.
    children[0]->Owner().GetComponent<LayoutElement>()->SetPreferredWidth(80);
    EXPECT_EQ(CanvasRebuildRegistry::PendingLayoutCount(), 0u);
}

TEST_F(LayoutTest, AChildThatGoesInactiveLeavesTheRow)
{
    group->SetSizeDelta({300, 100});
    auto& row = groupObject->AddComponent<LinearLayoutGroup>();
    row.SetChildControlWidth(true);
    row.SetChildForceExpandWidth(false);
    const auto children = AddChildren(*groupObject, 3);
    PlayerLoop::Instance().RunFrame();
    // Height control is left off here, so the children keep their own height of 40 while their
    // widths become the preferred 50.
    ExpectPlacement(*children[2], {100, 0, 50, 40});
    // Deactivating the child is enough to have the row laid out again on the next frame. The child
    // gives up its slot, so the other two move left by 50.
    children[0]->Owner().SetActive(false);
    PlayerLoop::Instance().RunFrame();
    ExpectPlacement(*children[1], {0, 0, 50, 40});
    ExpectPlacement(*children[2], {50, 0, 50, 40});
}

TEST_F(LayoutTest, GridsFillLinesByConstraintStartCornerAndAxis)
{
    // The expected pairs are left and top in creation order. Cells of 50 with gaps of 10 start 60
    // apart.
    struct Case {
        const char* name;
        GridConstraint constraint;
        GridCorner corner;
        RectAxis axis;
        glm::vec2 expected[5];
    };
    // In a width of 200, (200 + 10) / 60 gives three whole columns. Five children under a fixed
    // count of two need three lines on the other axis, so the block is 110x170 or 170x110. The
    // start corner only turns the filling order round inside that block, which itself stays at the
    // upper left: from the lower right the first child lands at (60, 120), not at the far corner
    // of the 200x300 rectangle.
    const Case cases[] = {
        {"flexible: three fit",
         GridConstraint::Flexible,
         GridCorner::UpperLeft,
         RectAxis::Horizontal,
         {{0, 0}, {60, 0}, {120, 0}, {0, 60}, {60, 60}}},
        {"two columns",
         GridConstraint::FixedColumnCount,
         GridCorner::UpperLeft,
         RectAxis::Horizontal,
         {{0, 0}, {60, 0}, {0, 60}, {60, 60}, {0, 120}}},
        {"two rows",
         GridConstraint::FixedRowCount,
         GridCorner::UpperLeft,
         RectAxis::Horizontal,
         {{0, 0}, {60, 0}, {120, 0}, {0, 60}, {60, 60}}},
        {"two columns from the lower right",
         GridConstraint::FixedColumnCount,
         GridCorner::LowerRight,
         RectAxis::Horizontal,
         {{60, 120}, {0, 120}, {60, 60}, {0, 60}, {60, 0}}},
        {"two columns filled downwards",
         GridConstraint::FixedColumnCount,
         GridCorner::UpperLeft,
         RectAxis::Vertical,
         {{0, 0}, {0, 60}, {0, 120}, {60, 0}, {60, 60}}},
        {"two rows from the upper right, downwards",
         GridConstraint::FixedRowCount,
         GridCorner::UpperRight,
         RectAxis::Vertical,
         {{120, 0}, {120, 60}, {60, 0}, {60, 60}, {0, 0}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        SceneObject& object = groupObject->CreateChild(test.name);
        UiRect& rect = object.UseTransform<UiRect>();
        rect.SetSizeDelta({200, 300});
        auto& grid = object.AddComponent<GridLayoutGroup>();
        grid.SetCellSize({50, 50});
        grid.SetSpacing({10, 10});
        grid.SetConstraint(test.constraint);
        // The count is set in the flexible case as well, where it has no effect: three columns are
        // used there, not two.
        grid.SetConstraintCount(2);
        grid.SetStartCorner(test.corner);
        grid.SetStartAxis(test.axis);
        const auto children = AddChildren(object, 5);
        LayoutRebuilder::ForceRebuildLayoutImmediate(rect);
        for (int i = 0; i < 5; ++i) {
            const glm::vec2& at = test.expected[i];
            // The cell size replaces both the children's own 40x40 and their preferred 50x30.
            ExpectPlacement(*children[static_cast<std::size_t>(i)], {at.x, at.y, 50, 50});
        }
    }
}

TEST_F(LayoutTest, GridSizesFollowTheConstraint)
{
    group->SetSizeDelta({200, 300});
    auto& grid = groupObject->AddComponent<GridLayoutGroup>();
    grid.SetCellSize({50, 50});
    grid.SetSpacing({10, 10});
    // The padding adds 1 + 2 = 3 to the widths and 3 + 4 = 7 to the heights expected below.
    grid.SetPadding(LayoutPadding{1, 2, 3, 4});
    AddChildren(*groupObject, 5);
    struct Case {
        GridConstraint constraint;
        float minWidth, preferredWidth, height;
    };
    // Two fixed columns need 2 * 50 + 10 + 3 = 113 across and, with three rows, 3 * 50 + 20 + 7 =
    // 177 down. Two fixed rows need three columns, so 173 across and 117 down. Only the flexible
    // grid has a minimum below its preferred width, a single column of 50 + 3 = 53.
    const Case cases[] = {
        {GridConstraint::Flexible, 53, 173, 117},  // ceil(sqrt(5)) = 3 columns preferred; 3 fit, so 2 rows
        {GridConstraint::FixedColumnCount, 113, 113, 177},
        {GridConstraint::FixedRowCount, 173, 173, 117},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(static_cast<int>(test.constraint));
        grid.SetConstraint(test.constraint);
        grid.SetConstraintCount(2);
        LayoutRebuilder::ForceRebuildLayoutImmediate(*group);
        EXPECT_FLOAT_EQ(LayoutSizes::MinSize(*group, RectAxis::Horizontal), test.minWidth);
        EXPECT_FLOAT_EQ(LayoutSizes::PreferredSize(*group, RectAxis::Horizontal), test.preferredWidth);
        EXPECT_FLOAT_EQ(LayoutSizes::PreferredSize(*group, RectAxis::Vertical), test.height);
    }
    // A count below one is raised to one, so dividing the children by it stays defined.
    grid.SetConstraintCount(0);
    EXPECT_EQ(grid.ConstraintCount(), 1);
    grid.SetCellSize({0, 0});
    grid.SetSpacing({0, 0});
    grid.SetConstraint(GridConstraint::Flexible);
    LayoutRebuilder::ForceRebuildLayoutImmediate(*group);  // zero-size cells: one line, no division by zero
}

TEST_F(LayoutTest, GroupsRecordTheChildPropertiesTheyDrive)
{
    // The record is used directly here, without a layout group.
    DrivenRectProperties record;
    UiRect& child = groupObject->CreateChild("c").UseTransform<UiRect>();
    record.Add(child, DrivenProperty::SizeDeltaX);
    record.Add(child, DrivenProperty::AnchoredPositionY);
    // Entries are kept per rectangle: the second property joins the first one's flags, so the
    // count stays at one.
    EXPECT_EQ(record.Count(), 1u);
    EXPECT_TRUE(Has(record.PropertiesOf(child), DrivenProperty::SizeDeltaX));
    EXPECT_TRUE(Has(record.PropertiesOf(child), DrivenProperty::AnchoredPositionY));
    EXPECT_FALSE(Has(record.PropertiesOf(child), DrivenProperty::PivotX));
    record.Clear();
    // A rectangle without an entry answers None, so callers need no separate lookup first.
    EXPECT_EQ(record.PropertiesOf(child), DrivenProperty::None);
}

}  // namespace
