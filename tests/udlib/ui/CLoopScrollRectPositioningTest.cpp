/*
 * Tests how vertical and horizontal loop lists reach a given entry: by scrolling over several
 * frames, by focusing at once, or by refilling from an index. A test builds a list through the
 * fixture, calls the operation, advances frames, and compares the recorded bindings with
 * itemTypeStart and itemTypeEnd or an item's bounds with the viewport's. Callbacks that throw or
 * call back into the list are covered too, as are the registered component names. The last test
 * mixes the operations at random and checks the same binding rules after each step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/scene/ComponentRegistry.h"
#include "tests/udlib/ui/support/LoopListFixture.h"
#include "udlib/ui/CHorizontalLoopScrollRect.h"
#include "udlib/ui/CVerticalLoopScrollRect.h"

namespace {

using Engine::SceneObject;
using UDLib::UI::CHorizontalLoopScrollRect;
using UDLib::UI::CVerticalLoopScrollRect;

// A 200 x 500 vertical list centred on screen point (100, 250) with items 100 high.
class CLoopScrollRectPositioningTest : public UDLib::UI::Testing::LoopListFixture {
protected:
    // A refill from entry 0 leaves the first five items filling the 500 viewport, the starting
    // point that the distances in the tests below assume.
    CVerticalLoopScrollRect& MakeList(int count)
    {
        SceneObject& object = BuildTree(true, {200, 500}, {200, 100}, {100, 250});
        auto& list = object.AddComponent<CVerticalLoopScrollRect>();
        Attach(list);
        list.totalCount = count;
        list.RefillCells();
        Frame();
        return list;
    }
    int WarningsWith(const std::string& text) const
    {
        // Compares whole messages, so a log line that merely contains the text is not counted.
        return static_cast<int>(std::count(recorder.logs.begin(), recorder.logs.end(), text));
    }
};

TEST_F(CLoopScrollRectPositioningTest, ScrollToCellRefusesBadArgumentsWithTheirWarnings)
{
    auto& list = MakeList(10);
    struct Case {
        int index;
        float speed;
        const char* warning;
    };
    // Each row has one bad argument and a text of its own, so the count stays at 1 although the
    // log grows from row to row. Index 10 is refused because ten entries end at 9.
    const Case cases[] = {{5, 0.0f, "invalid speed 0"},
                          {-1, 100.0f, "invalid index -1"},
                          {10, 100.0f, "invalid index 10"},
                          {3, -5.0f, "invalid speed -5"}};
    for (const Case& c : cases) {
        list.SrollToCell(c.index, c.speed);
        EXPECT_EQ(WarningsWith(c.warning), 1) << c.warning;
        EXPECT_FALSE(list.IsScrollingToCell());
    }
    Frames(5);
    EXPECT_EQ(ContentY(), 0.0f);
}

TEST_F(CLoopScrollRectPositioningTest, ScrollToABoundEntryMovesAtMostSpeedTimesDeltaAndEndsOnIt)
{
    auto& list = MakeList(50);
    // Entry 3 starts 300 below the viewport's top, so at 120 per second the scroll lasts at least
    // 2.5 seconds of frame time.
    const float speed = 120.0f;
    list.SrollToCell(3, speed);
    EXPECT_TRUE(list.IsScrollingToCell());
    // The content itself jumps when lines leave the start; the entry's item shows the travel.
    float previous = list.GetBounds4Item(3).Max().y;
    int frames = 0;
    // The frame limit keeps a scroll that does not finish from hanging the test; the check after
    // the loop then fails.
    while (list.IsScrollingToCell() && frames < 600) {
        Frame();
        ++frames;
        const float top = list.GetBounds4Item(3).Max().y;
        // The bound is per frame, taken from that frame's own delta, so a scroll that skips ahead
        // is caught even if it ends in the right place.
        EXPECT_LE(top - previous, speed * Engine::Time::DeltaTime() + 1e-3f);
        previous = top;
    }
    EXPECT_FALSE(list.IsScrollingToCell());
    EXPECT_NEAR(list.GetBounds4Item(3).Max().y, list.ViewBounds().Max().y, 1e-3f);
    EXPECT_EQ(list.Velocity(), glm::vec2(0.0f));
    ExpectConsecutive(list);
}

TEST_F(CLoopScrollRectPositioningTest, ScrollToAnUnboundEntryBringsItInAndEndsOnIt)
{
    auto& list = MakeList(200);
    // Entry 120 has no item yet and lies 12000 below the start, two seconds away at this speed.
    // The list has to rebind its items on the way for the bounds lookup below to find the entry.
    list.SrollToCell(120, 6000.0f);
    Frames(600);
    EXPECT_FALSE(list.IsScrollingToCell());
    const auto box = list.GetBounds4Item(120);
    EXPECT_NEAR(box.Max().y, list.ViewBounds().Max().y, 1e-2f);
    ExpectConsecutive(list);
}

TEST_F(CLoopScrollRectPositioningTest, ScrollToTheLastEntryAlreadyInViewFinishesWithoutMoving)
{
    auto& list = MakeList(4);  // 400 of content in a 500 viewport: entry 3 ends inside it
    // The content is shorter than the viewport, so entry 3 cannot reach the top; the scroll has to
    // end on its own rather than keep trying.
    list.SrollToCell(3, 100.0f);
    Frames(3);
    EXPECT_FALSE(list.IsScrollingToCell());
    EXPECT_EQ(ContentY(), 0.0f);
}

TEST_F(CLoopScrollRectPositioningTest, ADragPausesTheScrollAndItResumesAfterwards)
{
    auto& list = MakeList(50);
    list.SrollToCell(8, 100.0f);
    Frames(3);
    MoveTo({100, 250});
    Press();
    MoveTo({100, 262});  // the drag begins
    ASSERT_TRUE(list.Dragging());
    // Recorded after the move that starts the drag, because that move may itself shift the
    // content.
    const std::vector<int> held = BoundEntries();
    const float heldY = ContentY();
    Frames(10);  // the finger stays: the routine does not move the content
    EXPECT_NEAR(ContentY(), heldY, 1e-3f);
    EXPECT_EQ(BoundEntries(), held);
    // The request outlives the pause: the list still counts as scrolling although nothing moves.
    EXPECT_TRUE(list.IsScrollingToCell());
    Release();
    // Entry 8 is at most about 800 away, some eight seconds at 100 per second, hence the long
    // wait.
    Frames(900);
    EXPECT_FALSE(list.IsScrollingToCell());
    EXPECT_NEAR(list.GetBounds4Item(8).Max().y, list.ViewBounds().Max().y, 1e-2f);
}

TEST_F(CLoopScrollRectPositioningTest, FocusWhileInactiveWaitsForTheNextEnable)
{
    auto& list = MakeList(50);
    list.Owner().SetActive(false);
    list.FocusToIndex(7);
    // While the object is inactive the index is just stored; -1 stands for no pending focus.
    EXPECT_EQ(list.FocusTarget(), 7);
    list.Owner().SetActive(true);
    // Checked before a frame runs: enabling the object is what uses up the stored index.
    EXPECT_EQ(list.FocusTarget(), -1);
    Frame();
    EXPECT_EQ(list.itemTypeStart, 7);
    ExpectConsecutive(list);
}

TEST_F(CLoopScrollRectPositioningTest, FocusOnAnEmptyListClearsIt)
{
    auto& list = MakeList(50);
    // Changing the count does not by itself drop the items bound so far, so the focus call has to
    // clear them. Index 3 is out of range by then.
    list.totalCount = 0;
    list.FocusToIndex(3);
    EXPECT_EQ(LiveCount(), 0u);
    EXPECT_EQ(list.itemTypeStart, 0);
    EXPECT_EQ(list.itemTypeEnd, 0);
    EXPECT_EQ(list.FocusTarget(), -1);
}

TEST_F(CLoopScrollRectPositioningTest, FocusOnTheLastEntryOfAListFillingTheViewportExactly)
{
    auto& list = MakeList(50);
    // Hold exactly 5 items, 500 of content in the 500 viewport.
    list.RefillCells(0, 500);
    Frame();
    ASSERT_EQ(LiveCount(), 5u);
    list.FocusToIndex(49);
    // Entry 49 cannot be first, since nothing follows it to fill the viewport. The last five
    // entries fit 500 exactly, so the content offset must be 0. No frame runs in between, which
    // shows that the focus takes effect within the call.
    EXPECT_EQ(BoundEntries(), (std::vector<int>{45, 46, 47, 48, 49}));
    EXPECT_EQ(ContentY(), 0.0f);
}

TEST_F(CLoopScrollRectPositioningTest, FocusToPutsTheEntryFirstAndTheEndOnTheBottom)
{
    auto& list = MakeList(50);
    list.FocusTo(12);
    EXPECT_EQ(BoundEntries().front(), 12);
    list.FocusTo(49);  // past the last full screen: the last screen is shown
    Frame();
    // 50 entries less the 5 that fit gives 45 as the first of the last screen.
    EXPECT_EQ(BoundEntries().front(), 45);
    ExpectConsecutive(list);
}

TEST_F(CLoopScrollRectPositioningTest, ThrowingAndAbsurdCallbacksLeaveTheListConsistent)
{
    SceneObject& object = BuildTree(true, {200, 500}, {200, 100}, {100, 250});
    auto& list = object.AddComponent<CVerticalLoopScrollRect>();
    Attach(list);
    int calls = 0;
    // The binding is recorded before the throw, so the recorder still knows the item's entry when
    // every third call fails.
    list.itemUpdateCallback = UDLib::UI::CallBackFunction([this, &calls](SceneObject* item, int index) {
        recorder.Bind(item, index);
        if (++calls % 3 == 0) {
            throw std::runtime_error("row broke");
        }
    });
    // Entries 0, 4, 8 and so on throw, and the others name a template that this test does not set
    // up. In both cases the list still has to produce an item, or the entries would not be
    // consecutive.
    list.itemSelectCallback = [](int index) -> std::optional<std::string> {
        if (index % 4 == 0) {
            throw std::runtime_error("no choice");
        }
        return "NoSuchTemplate";
    };
    list.totalCount = 40;
    list.RefillCells();
    Frames(2);
    ExpectConsecutive(list);
    EXPECT_FALSE(recorder.errors.empty());

    // A callback that refills its own list is refused, not followed.
    list.itemUpdateCallback = UDLib::UI::CallBackFunction([this, &list](SceneObject* item, int index) {
        recorder.Bind(item, index);
        list.RefillCells(0, 0);
        list.ClearCells();
    });
    // Had the nested RefillCells(0, 0) been followed, the list would start at 0; had ClearCells
    // run, the entries would be gone. A start of 10 shows that the outer refill won.
    list.RefillCells(10, 0);
    ExpectConsecutive(list);
    EXPECT_EQ(list.itemTypeStart, 10);
    EXPECT_EQ(list.totalCount, 40);
}

TEST_F(CLoopScrollRectPositioningTest, AHorizontalListMovesLeftForLinesAddedAtItsStart)
{
    SceneObject& object = BuildTree(false, {500, 200}, {100, 200}, {250, 100});
    auto& list = object.AddComponent<CHorizontalLoopScrollRect>();
    Attach(list);
    list.totalCount = 30;
    // Starting at 10 leaves earlier entries for the rightward drag to bring in.
    list.RefillCells(10, 0);
    Frame();
    ExpectConsecutive(list);
    EXPECT_EQ(BoundEntries().front(), 10);
    // Drag right: earlier entries come in at the start.
    MoveTo({250, 100});
    Press();
    // The pointer travels 150 to the right, more than one item's width, so at least entry 9 has to
    // appear at the start.
    for (int x = 260; x <= 400; x += 20) {
        MoveTo({static_cast<float>(x), 100});
    }
    Release();
    Frames(120);
    ExpectConsecutive(list);
    EXPECT_LT(list.itemTypeStart, 10);
    EXPECT_GE(LiveCount(), 5u);
    EXPECT_LE(LiveCount(), 8u);
}

// A horizontal list's focus puts the entry at the viewport's left edge, or, near the end, the
// last entry at its right edge; the other entries stay consecutive around it.
TEST_F(CLoopScrollRectPositioningTest, FocusOnAHorizontalListBringsTheEntryToTheLeftEdge)
{
    SceneObject& object = BuildTree(false, {500, 200}, {100, 200}, {250, 100});
    auto& list = object.AddComponent<CHorizontalLoopScrollRect>();
    Attach(list);
    list.totalCount = 30;
    list.RefillCells();
    Frame();
    struct Case {
        int index;
        bool atLeftEdge;  // otherwise the last entry ends at the right edge
    };
    // Entry 25 is the last that can be at the left edge, since 25 to 29 fill the 500 viewport.
    // Entries 27 and 29 therefore show the same last screen. The invalid -1 and 30 come after 3,
    // so entry 3 must still be at the edge for both.
    const Case cases[] = {{12, true},  {0, true}, {25, true}, {29, false},
                          {27, false}, {3, true}, {-1, true}, {30, true}};
    int expectedFirst = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        list.FocusToIndex(c.index);
        Frames(2);
        ExpectConsecutive(list);
        const Engine::Bounds view = list.ViewBounds();
        if (c.index < 0 || c.index >= list.totalCount) {
            // Ignored: the entry focused before is still at the edge.
            EXPECT_NEAR(list.GetBounds4Item(expectedFirst).Min().x, view.Min().x, 1e-2f);
            continue;
        }
        if (c.atLeftEdge) {
            EXPECT_NEAR(list.GetBounds4Item(c.index).Min().x, view.Min().x, 1e-2f);
            expectedFirst = c.index;
        } else {
            EXPECT_NEAR(list.GetBounds4Item(29).Max().x, view.Max().x, 1e-2f);
            // An entry near the end does not get the edge to itself but must still lie within the
            // view.
            EXPECT_LE(list.GetBounds4Item(c.index).Max().x, view.Max().x + 1e-2f);
            expectedFirst = 25;
        }
        EXPECT_EQ(list.Velocity(), glm::vec2(0.0f));
    }
    EXPECT_TRUE(recorder.errors.empty());
}

TEST_F(CLoopScrollRectPositioningTest, ASceneDocumentTypePlacesTheLists)
{
    // Looked up by exact string: renaming a registered type or field breaks the match, and this
    // test shows it.
    const auto* entry = Engine::ComponentRegistry::Instance().Find("CVerticalLoopScrollRect");
    ASSERT_NE(entry, nullptr);
    for (const char* field : {"itemTemplate", "itemTemplates", "totalCount", "m_Content", "m_Viewport",
                              "m_VerticalScrollbar", "rubberScale", "isPageScrollMode"}) {
        EXPECT_EQ(entry->fields.count(field), 1u) << field;
    }
    const auto* pages = Engine::ComponentRegistry::Instance().Find("CPageVerticalLoopScrollRect");
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->fields.count("pageScrollAnchor"), 1u);
    EXPECT_NE(Engine::ComponentRegistry::Instance().Find("CHorizontalLoopScrollRect"), nullptr);
    EXPECT_NE(Engine::ComponentRegistry::Instance().Find("CPageProperty"), nullptr);
}

// Random sequences of drags, wheel turns, flings, recounts, refills, scrolls to entries, focuses
// and clears; after every frame the items are bound to consecutive entries of the list and no
// item is made while one of the template waits in the pool; at rest the live items stay within
// the viewport plus one threshold on each side (plus one line).
TEST_F(CLoopScrollRectPositioningTest, RandomUseKeepsTheItemsConsecutiveBoundedAndPooled)
{
    auto& list = MakeList(300);
    // The fixed seed repeats the same sequence on every run with the same build, so the step
    // number in a failure message is enough to get back to it.
    std::mt19937 random(20240611u);
    auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    std::size_t grownWithPooled = 0;
    list.itemUpdateCallback = UDLib::UI::CallBackFunction([&](SceneObject* item, int index) {
        // An item the recorder has not seen is a new one. If the pool holds something at that
        // moment, the list made an item where it could have reused one. The test comes before
        // Bind, which records the item.
        if (recorder.seen.count(item) == 0 && list.RootCache() != nullptr && list.RootCache()->ChildCount() > 0) {
            ++grownWithPooled;
        }
        recorder.Bind(item, index);
    });

    // An ASSERT leaves just this lambda, so the loop below asks HasFatalFailure after each call
    // and stops there.
    auto check = [&](bool atRest) {
        const std::vector<int> entries = BoundEntries();
        ASSERT_EQ(static_cast<int>(entries.size()), list.itemTypeEnd - list.itemTypeStart);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            ASSERT_EQ(entries[i], list.itemTypeStart + static_cast<int>(i));
        }
        if (list.totalCount >= 0) {
            ASSERT_GE(list.itemTypeStart, 0);
            ASSERT_LE(list.itemTypeEnd, std::max(list.totalCount, 0));
        }
        ASSERT_EQ(grownWithPooled, 0u);
        if (atRest) {
            // 500 of viewport, 150 of threshold each side, one line of 100.
            ASSERT_LE(LiveCount(), static_cast<std::size_t>((500 + 2 * 150 + 100) / 100 + 1));
        }
    };

    for (int step = 0; step < 2500; ++step) {
        // Both bounds are inclusive, so of twelve values two drag, seven run one operation each,
        // and 9 to 11 let frames pass.
        switch (pick(0, 11)) {
        case 0:
        case 1: {  // a drag, maybe fast (a fling)
            MoveTo({100, 250});
            Press();
            const int moves = pick(2, 8);
            // Up to 8 moves of 60 give 480 in either direction, nearly a whole viewport; a stride
            // of 0 presses without moving.
            const float stride = static_cast<float>(pick(-60, 60));
            for (int m = 1; m <= moves; ++m) {
                MoveTo({100, 250 + stride * m});
            }
            Release();
            break;
        }
        case 2:
            m_events->InjectScroll({0.0f, static_cast<float>(pick(-300, 300))});
            Frame();
            break;
        case 3:
            list.RefreshCount(pick(0, 400), pick(0, 5) == 0, pick(0, 3) == 0);
            break;
        // The start index goes below 0 and past the largest count on purpose, and a third of the
        // calls pass 0 as the second argument.
        case 4:
            list.RefillCells(pick(-20, 420), pick(0, 2) == 0 ? 0 : pick(1, 900));
            break;
        case 5:
            list.RefillCellsFromEnd(pick(-5, 50));
            break;
        case 6:
            // Covers refused arguments as well: negative indices, the index equal to the count,
            // and speeds of 0 or less.
            list.SrollToCell(pick(-2, std::max(0, list.totalCount)), static_cast<float>(pick(-10, 8000)));
            break;
        case 7:
            list.FocusToIndex(pick(-2, std::max(0, list.totalCount)));
            break;
        case 8:
            // One in ten of these steps empties the list and starts it again with a new count, so
            // it stays rare next to the other operations.
            if (pick(0, 9) == 0) {
                list.ClearCells();
                list.totalCount = pick(0, 300);
                list.RefillCells();
            }
            break;
        default:
            Frames(pick(1, 20));
            break;
        }
        Frame();
        // The limit on live items is not checked here, because a refill may just have asked for up
        // to 900 of content.
        check(false);
        if (HasFatalFailure()) {
            FAIL() << "at step " << step;
        }
        if (step % 50 == 49) {
            // Let everything settle, then the live count is bounded.
            list.StopAllRoutines();
            Frames(240);
            list.StopMovement();
            Frame();
            check(true);
            if (HasFatalFailure()) {
                FAIL() << "at rest after step " << step;
            }
        }
    }
}

}  // namespace
