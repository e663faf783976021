/*
 * Exercises a vertical loop list that moves page by page: separate items for the first and last
 * page, page numbers on the items, scrolling to a page on request and snapping to an anchor after
 * a drag. Each test gets its list from MakeList, drives it through pointer input or calls such as
 * ScrollToPage, and runs frames where movement needs time. Results are read from the content's
 * children, the list's own state and the pages collected through the selection callback.
 */
#include "udlib/ui/CPageVerticalLoopScrollRect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/udlib/ui/support/LoopListFixture.h"
#include "udlib/ui/CPageProperty.h"

namespace {

using Engine::SceneObject;
using Engine::UI::UiRect;
using UDLib::UI::CPageProperty;
using UDLib::UI::CPageVerticalLoopScrollRect;

// Receives the page selection callback and keeps the pages in call order, repeats included, so a
// test can count how often one page was reported.
class Pages {
public:
    void Selected(int page) { selected.push_back(page); }
    std::vector<int> selected;
};

// A 200 x 500 paged list centred on screen point (100, 250), pages 100 high, its own top and
// bottom templates, and an anchor 100 below the viewport's top (viewport space y 150).
class CPageVerticalLoopScrollRectTest : public UDLib::UI::Testing::LoopListFixture {
protected:
    // Templates, anchor, callback and direction are set before Attach, because Attach runs the
    // frame in which the list starts. The count comes after that and has to precede RefillCells,
    // which binds entries against it.
    CPageVerticalLoopScrollRect& MakeList(int count, bool reverse = false)
    {
        SceneObject& object = BuildTree(true, {200, 500}, {200, 100}, {100, 250});
        auto makeTemplate = [&object](const char* name) -> SceneObject& {
            SceneObject& single = object.CreateChild(name);
            single.UseTransform<UiRect>().SetSizeDelta({200, 100});
            single.AddComponent<Engine::UI::LayoutElement>().SetPreferredHeight(100.0f);
            return single;
        };
        SceneObject& top = makeTemplate("Top");
        SceneObject& bottom = makeTemplate("Bottom");
        SceneObject& anchor = viewport->Owner().CreateChild("Anchor");
        anchor.UseTransform<UiRect>().SetLocalPosition({0.0f, 150.0f, 0.0f});

        auto& list = object.AddComponent<CPageVerticalLoopScrollRect>();
        list.itemTemplateTop = Engine::ObjectRef<SceneObject>(&top);
        list.itemTemplateBottom = Engine::ObjectRef<SceneObject>(&bottom);
        list.pageScrollAnchor = Engine::ObjectRef<Engine::Transform>(&anchor.GetTransform());
        list.pageSelectedCallback = UDLib::UI::PageBackFunction(&pages, &Pages::Selected);
        list.reverseDirection = reverse;
        Attach(list);
        list.totalCount = count;
        list.RefillCells(0, 0);
        Frame();
        return list;
    }
    Pages pages;
};

TEST_F(CPageVerticalLoopScrollRectTest, TheEndsUseTheirOwnItemsAndTheOthersAreRenamedOnReuse)
{
    auto& list = MakeList(10);
    ASSERT_NE(list.TopItem(), nullptr);
    ASSERT_NE(list.BottomItem(), nullptr);
    EXPECT_EQ(list.TopBottomCache()->Name(), "top_bottom_cache");
    EXPECT_TRUE(list.isPageScrollMode);
    EXPECT_EQ(content->Owner().Child(0), list.TopItem());
    EXPECT_EQ(content->Owner().Child(1)->Name(), "item_1(0)");
    EXPECT_EQ(content->Owner().Child(1)->GetComponent<CPageProperty>()->pageIndex, 1);

    list.RefillCells(5, 0);  // entries 5 .. 9: the bottom item shows entry 9
    EXPECT_EQ(content->Owner().Child(content->Owner().ChildCount() - 1), list.BottomItem());
    // With entries 5 to 9 shown, entry 0 is out of view, so its dedicated item waits in its own
    // cache instead of the general pool.
    EXPECT_EQ(list.TopItem()->Parent(), list.TopBottomCache());
    // The loop stops one child early because the last child is the bottom item, which does not
    // follow the item_N naming.
    for (std::size_t i = 0; i + 1 < content->Owner().ChildCount(); ++i) {
        const std::string& name = content->Owner().Child(i)->Name();
        const int entry = list.itemTypeStart + static_cast<int>(i);
        // Only the part before the parenthesis follows the entry. The suffix stays with the item
        // when it is reused, so item_4(2) showing entry 7 becomes item_7(2).
        EXPECT_EQ(name.substr(0, name.find('(')), "item_" + std::to_string(entry)) << name;
    }
    EXPECT_EQ(CPageVerticalLoopScrollRect::RenumberedName("item_4(2)", 7), "item_7(2)");
}

TEST_F(CPageVerticalLoopScrollRectTest, ReversedPagesCarryTheirIndexFromTheFarEnd)
{
    auto& list = MakeList(10, true);
    // Entry 3's item: page 10 - 1 - 3, while its update callback received 10 - 3.
    for (std::size_t i = 0; i < content->Owner().ChildCount(); ++i) {
        SceneObject* item = content->Owner().Child(i);
        const int entry = list.itemTypeStart + static_cast<int>(i);
        if (entry == 3) {
            EXPECT_EQ(item->GetComponent<CPageProperty>()->pageIndex, 6);
            EXPECT_EQ(recorder.bound[item], 7);
        }
    }
}

TEST_F(CPageVerticalLoopScrollRectTest, InvalidPageRequestsAreIgnored)
{
    auto& list = MakeList(10);
    // Three requests that must start nothing: a valid page with 0 as its second argument, page 12
    // when pages run from 0 to 9, and a negative page. The frames that follow would reveal a
    // scroll that had started anyway.
    list.ScrollToPage(2, 0.0f);
    list.ScrollToPage(12, 500.0f);
    list.ScrollToPage(-1, 500.0f);
    Frames(10);
    EXPECT_FALSE(list.IsScrollingToCell());
    EXPECT_EQ(ContentY(), 0.0f);
}

TEST_F(CPageVerticalLoopScrollRectTest, ScrollingToAPageSelectsItOnceDuringTheMove)
{
    auto& list = MakeList(10);
    // Building the list may already have reported pages, so the record is emptied to count just
    // what this scroll reports.
    pages.selected.clear();
    list.ScrollToPage(4, 400.0f);
    Frames(300);
    EXPECT_FALSE(list.IsScrollingToCell());
    EXPECT_EQ(list.CurrentPage(), 4);
    EXPECT_EQ(std::count(pages.selected.begin(), pages.selected.end(), 4), 1);
    ExpectConsecutive(list);
}

TEST_F(CPageVerticalLoopScrollRectTest, AReleasedDragSnapsTheNearestPageOntoTheAnchor)
{
    auto& list = MakeList(10);
    MoveTo({100, 250});
    Press();
    // The pointer travels 142 units in 14 moves, which is not a whole number of 100-high pages, so
    // the snap has a distance left to cover.
    for (int y = 262; y <= 392; y += 10) {
        MoveTo({100, static_cast<float>(y)});
    }
    Frames(5);  // the finger rests, so the release carries little speed
    Release();
    Frames(900);
    EXPECT_FALSE(list.isPageScrolling);
    EXPECT_TRUE(list.isPageFinished);
    const int page = list.CurrentPage();
    // GetBounds4Item needs a page that is live, so this guards the lookup below.
    ASSERT_GE(page, list.itemTypeStart);
    const auto box = list.GetBounds4Item(page);
    EXPECT_NEAR(box.center.y, 150.0f, 0.2f);
    ExpectConsecutive(list);
}

}  // namespace
