/*
 * Checks the vertical loop list: how it wires itself from child names, how it recycles a handful
 * of items over a long list, and how refills, count changes, grid lines and named templates affect
 * which entries are bound. Most tests build a list with MakeList, which fills it and runs a frame,
 * then drag it or call its line operations directly. ExpectConsecutive is the recurring check that
 * the content's children still match the range from itemTypeStart to itemTypeEnd, in order.
 */
#include "udlib/ui/CVerticalLoopScrollRect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ui/StandardScrollbar.h"
#include "tests/udlib/ui/support/LoopListFixture.h"

namespace {

using Engine::SceneObject;
using Engine::UI::UiRect;
using UDLib::UI::CVerticalLoopScrollRect;

// Opens the line operations for the cases that pin them directly.
class OpenVerticalList : public Engine::Cloneable<OpenVerticalList, CVerticalLoopScrollRect> {
public:
    using CLoopScrollRect::DeleteItemAtEnd;
    using CLoopScrollRect::DeleteItemAtStart;
    using CLoopScrollRect::NewItemAtEnd;
    using CLoopScrollRect::SetContentAnchoredPosition;
};

// A 200 x 500 vertical list centred on screen point (100, 250) with items 100 high.
class CVerticalLoopScrollRectTest : public UDLib::UI::Testing::LoopListFixture {
protected:
    // A columns value of 0 lays the items out in a single line; a positive one makes a grid with
    // that many items per line. The count is set after Attach has started the list and before
    // RefillCells, which needs both the pool and the count.
    OpenVerticalList& MakeList(int count, int columns = 0)
    {
        SceneObject& object = BuildTree(true, {200, 500}, {200, 100}, {100, 250}, columns);
        auto& list = object.AddComponent<OpenVerticalList>();
        Attach(list);
        list.totalCount = count;
        list.RefillCells();
        Frame();
        return list;
    }

    // Drags from (100, 250) by `dy` screen units in steps of 20 and releases.
    void Drag(float dy)
    {
        // The pointer is let go right after the last move, so the list may still be coasting when
        // this returns; callers run frames before they look at positions.
        MoveTo({100, 250});
        Press();
        const float sign = dy < 0 ? -1.0f : 1.0f;
        float moved = 0.0f;
        while (std::abs(moved) < std::abs(dy)) {
            // The last step is trimmed to what remains: 450 becomes 22 steps of 20 and one of 10,
            // so the drag never overshoots dy. A dy of 0 makes no move between press and release.
            moved += sign * std::min(20.0f, std::abs(dy) - std::abs(moved));
            MoveTo({100, 250 + moved});
        }
        Release();
    }
};

TEST_F(CVerticalLoopScrollRectTest, WiresItselfFromItsChildrenNames)
{
    // The tree is built by hand because the names are the subject here. Variants such as
    // _Template2, viewport and Scb_bar must be recognised just like the plain Template, ViewPort
    // and Scb used elsewhere.
    SceneObject& object = SceneObject::Create("List");
    object.UseTransform<UiRect>().SetSizeDelta({200, 500});
    SceneObject& first = object.CreateChild("Template");
    first.UseTransform<UiRect>();
    SceneObject& second = object.CreateChild("_Template2");
    second.UseTransform<UiRect>();
    SceneObject& port = object.CreateChild("viewport");
    auto& portRect = port.UseTransform<UiRect>();
    SceneObject& inner = port.CreateChild("Content");
    auto& innerRect = inner.UseTransform<UiRect>();
    SceneObject& bar = object.CreateChild("Scb_bar");
    bar.UseTransform<UiRect>();
    auto& scrollbar = bar.AddComponent<Engine::UI::StandardScrollbar>();
    // This name matches none of the roles, and the template count of 2 below shows that it is
    // passed over.
    object.CreateChild("Decoration").UseTransform<UiRect>();

    // Wiring happens while the component is being added, so every child has to be in place by now.
    auto& list = object.AddComponent<CVerticalLoopScrollRect>();
    ASSERT_EQ(list.itemTemplates.size(), 2u);
    EXPECT_EQ(list.itemTemplates[0].Get(), &first);
    EXPECT_EQ(list.itemTemplates[1].Get(), &second);
    EXPECT_EQ(list.itemTemplate.Get(), &first);
    EXPECT_FALSE(first.ActiveSelf());
    EXPECT_FALSE(second.ActiveSelf());
    EXPECT_EQ(list.Viewport(), &portRect);
    EXPECT_EQ(list.Content(), &innerRect);
    EXPECT_EQ(list.VerticalScrollbar(), &scrollbar);
    EXPECT_EQ(list.VerticalScrollbarVisibility(), Engine::UI::ScrollbarVisibility::AutoHide);
    EXPECT_EQ(list.directionSign, -1);
    EXPECT_TRUE(list.Vertical());
    EXPECT_FALSE(list.Horizontal());
}

TEST_F(CVerticalLoopScrollRectTest, KeepsOnlyTheViewportAndAThresholdAliveWhateverTheCount)
{
    auto& list = MakeList(1000);
    // The threshold comes out at one and a half of the 100-high items.
    EXPECT_FLOAT_EQ(list.threshold, 150.0f);
    EXPECT_EQ(list.itemTypeStart, 0);
    ExpectConsecutive(list);
    // Five items of 100 cover the 500-high viewport exactly, hence the lower bound; the upper
    // bound of 8 leaves room for the threshold beyond it. Both stay the same for 1000 entries,
    // which is the point of recycling.
    EXPECT_GE(LiveCount(), 5u);
    EXPECT_LE(LiveCount(), 8u);
    ASSERT_NE(list.RootCache(), nullptr);
    EXPECT_EQ(list.RootCache()->Name(), "root_cache");

    for (int i = 0; i < 3; ++i) {
        Drag(400.0f);  // upwards on screen: later entries come in
        Frames(240);
        ExpectConsecutive(list);
        EXPECT_GE(LiveCount(), 5u);
        EXPECT_LE(LiveCount(), 8u);
    }
    EXPECT_GT(list.itemTypeStart, 5);
    // Every item ever made is either live or pooled.
    EXPECT_EQ(recorder.created.size(), LiveCount() + list.RootCache()->ChildCount());
    // The list's own counter has to agree with the number of distinct items the recorder saw, so
    // no item was made without being bound.
    EXPECT_EQ(static_cast<std::size_t>(list._cacheIndex), recorder.created.size());
    EXPECT_TRUE(recorder.errors.empty());
}

TEST_F(CVerticalLoopScrollRectTest, IgnoresMovesBelowAHundredthOnItsAxis)
{
    auto& list = MakeList(50);
    list.SetContentAnchoredPosition({0.0f, 0.005f});
    EXPECT_EQ(ContentY(), 0.0f);
    list.SetContentAnchoredPosition({30.0f, 0.5f});  // x is not the list's axis
    EXPECT_EQ(ContentX(), 0.0f);
    EXPECT_FLOAT_EQ(ContentY(), 0.5f);
}

TEST_F(CVerticalLoopScrollRectTest, RefillPutsTheOffsetFirstAndResetsTheContent)
{
    auto& list = MakeList(100);
    Drag(450.0f);
    Frames(240);
    ASSERT_GT(ContentY(), 0.0f);
    list.RefillCells(0, 0);
    EXPECT_EQ(ContentY(), 0.0f);
    EXPECT_EQ(BoundEntries().front(), 0);
    ExpectConsecutive(list);

    list.RefillCells(30, 0);
    EXPECT_EQ(BoundEntries().front(), 30);
    ExpectConsecutive(list);
    // Offsets outside the list cannot bind entries that do not exist.
    list.RefillCells(-4, 0);
    EXPECT_EQ(BoundEntries().front(), 0);
    // Offset 5000 lies far beyond the 100 entries. No particular first entry is demanded, just a
    // consecutive range that ends within the count.
    list.RefillCells(5000, 0);
    ExpectConsecutive(list);
    EXPECT_LE(list.itemTypeEnd, list.totalCount);
}

TEST_F(CVerticalLoopScrollRectTest, RefillFromTheEndPutsTheLastEntryOnTheViewportBottom)
{
    auto& list = MakeList(20);
    // The offset counts back from the end, so 0 puts entry 19 last, with its lower edge on the
    // viewport's lower edge.
    list.RefillCellsFromEnd(0);
    Frame();
    ExpectConsecutive(list);
    EXPECT_EQ(BoundEntries().back(), 19);
    SceneObject* last = content->Owner().Child(content->Owner().ChildCount() - 1);
    const auto box = list.GetBounds4Item(19);
    ASSERT_NE(last, nullptr);
    EXPECT_NEAR(box.Min().y, list.ViewBounds().Min().y, 1e-3f);
}

TEST_F(CVerticalLoopScrollRectTest, ShrinkingTheCountRebindsFromTheFirstEntryThatStillFits)
{
    auto& list = MakeList(16);
    // The second argument is a length to fill: 800 takes eight items of 100, which makes entries 8
    // to 15 live and itemTypeEnd 16.
    list.RefillCells(8, 800);
    ASSERT_EQ(list.itemTypeStart, 8);
    ASSERT_EQ(list.itemTypeEnd, 16);
    // None of the live entries 8 to 15 exists in a list of 5. Five items of 100 just fill the
    // viewport, so the range has to go back to 0 for all of them to show.
    list.RefreshCount(5, false, false);
    EXPECT_EQ(list.itemTypeStart, 0);
    EXPECT_EQ(BoundEntries(), (std::vector<int>{0, 1, 2, 3, 4}));
    ExpectConsecutive(list);
}

TEST_F(CVerticalLoopScrollRectTest, ABoundedMovingListKeepsItsEndLinesUntilItRests)
{
    auto& list = MakeList(6);
    ASSERT_EQ(list.itemTypeStart, 0);
    const std::size_t before = LiveCount();
    // A velocity alone makes the list count as moving. No frame runs before the deletions, so the
    // refusals come from that state and not from a changed position.
    list.SetVelocity({0.0f, 300.0f});
    EXPECT_EQ(list.DeleteItemAtEnd(), 0.0f);    // itemTypeStart < 1 while moving
    EXPECT_EQ(list.DeleteItemAtStart(), 0.0f);  // itemTypeEnd >= totalCount - 1 while moving
    EXPECT_EQ(LiveCount(), before);
    list.StopMovement();
    EXPECT_FLOAT_EQ(list.DeleteItemAtEnd(), 100.0f);
    EXPECT_EQ(LiveCount(), before - 1);
    ExpectConsecutive(list);
}

TEST_F(CVerticalLoopScrollRectTest, AGridCompletesItsLastLineBeforeStartingANewOne)
{
    auto& list = MakeList(40, 3);
    // Lines are 100 high, so two would cover 200 of the 250 asked for and a third is needed,
    // giving 9 items.
    list.RefillCells(0, 250);  // three lines of 3
    Frame();
    ASSERT_EQ(LiveCount(), 9u);
    list.DeleteItemAtEnd();
    ASSERT_EQ(LiveCount(), 6u);  // a whole line goes
    // Lines of 3, 3 and 1 (the count cut the third line), then entries come back: a new line at
    // the end first completes the partial one.
    list.NewItemAtEnd();
    // Nine items are live again at this point; a count of 7 leaves entry 6 alone on the third
    // line.
    list.totalCount = 7;
    list.RefreshCellsAtStart();
    ASSERT_EQ(LiveCount(), 7u);
    // The count goes back up so that there are entries to add. The call below then brings in 7 and
    // 8 to complete the third line and stops at 9 items, where a full new line would have made 10.
    list.totalCount = 40;
    EXPECT_FLOAT_EQ(list.NewItemAtEnd(), 100.0f);
    EXPECT_EQ(LiveCount(), 9u);
    ExpectConsecutive(list);
}

TEST_F(CVerticalLoopScrollRectTest, NamedTemplatesAreReusedOnlyForTheirOwnName)
{
    SceneObject& object = BuildTree(true, {200, 500}, {200, 100}, {100, 250});
    SceneObject& other = object.CreateChild("Template_Wide");
    other.UseTransform<UiRect>().SetSizeDelta({200, 100});
    other.AddComponent<Engine::UI::LayoutElement>().SetPreferredHeight(100.0f);
    auto& list = object.AddComponent<OpenVerticalList>();
    Attach(list);
    // Even entries ask for one template and odd entries for the other, so neighbouring items never
    // share a template.
    list.itemSelectCallback = [](int index) -> std::optional<std::string> {
        return index % 2 == 0 ? "Template" : "Template_Wide";
    };
    list.totalCount = 100;
    list.RefillCells();
    Frame();
    for (int i = 0; i < 4; ++i) {
        // The offsets 0, 7, 14 and 21 alternate between even and odd, so the first position needs
        // the other template on each refill and pooled items have to be matched by name.
        list.RefillCells(i * 7, 0);
        Frame();
    }
    // An item made from one template never carries an entry of the other.
    for (auto& [item, index] : recorder.bound) {
        // An item's local z holds the index of the template it was made from, which allows
        // comparing it with the parity of its entry.
        const int templateIndex = static_cast<int>(item->GetTransform().LocalPosition().z);
        // The recorder keeps the last binding of pooled items too, so those not under the content
        // are left out.
        if (item->Parent() == &content->Owner()) {
            EXPECT_EQ(templateIndex, index % 2) << "entry " << index;
        }
    }
    ExpectConsecutive(list);
}

}  // namespace
