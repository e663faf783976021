/*
 * Checks a horizontal list whose items lend their child "Visual" to marker objects according to
 * where the item's centre lies, and a counter label that follows a scrollbar. MakeList builds the
 * scene, fills the list and runs one frame, so it has to come before the helpers that read the
 * content or the bar. The tests then move the list with simulated pointer input, find an entry's
 * item through the recorder's bindings, and look at which transform its visual hangs from.
 * Pooling, frozen visuals and unset markers are examined the same way.
 */
#include "udlib/ui/CFormationLoopScrollRect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/StandardScrollbar.h"
#include "engine/ui/UiText.h"
#include "tests/udlib/ui/support/LoopListFixture.h"

namespace {

using Engine::SceneObject;
using Engine::Transform;
using Engine::UI::UiRect;
using UDLib::UI::CFormationLoopScrollRect;

// Where an entry's visual is expected to sit.
enum class Slot { Own, First, First2, Last, Last2 };

const char* SlotName(Slot slot)
{
    switch (slot) {
    case Slot::Own:
        return "its item";
    case Slot::First:
        return "firstObj";
    case Slot::First2:
        return "firstObj2";
    case Slot::Last:
        return "lastObj";
    case Slot::Last2:
        return "lastObj2";
    }
    // Reached only by a value outside the enum; it also gives the function a return on every path.
    return "?";
}

// A 500 x 200 horizontal formation list centred on screen point (250, 100), items 100 wide (each
// with a child "Visual"), a scrollbar "Scb" with a handle and a "num" label. At rest the entries'
// centres are at x = 50, 150, 250, ...; the markers lie between them: firstObj2Vec at 100,
// firstObj at 200, lastObj at 300, lastObj2Vec at 400.
class CFormationLoopScrollRectTest : public UDLib::UI::Testing::LoopListFixture {
protected:
    // With withSlots false the six marker fields stay unset, which the test of missing slots
    // relies on.
    CFormationLoopScrollRect& MakeList(int count, bool withSlots = true)
    {
        SceneObject& object = BuildTree(false, {500, 200}, {100, 200}, {250, 100});
        // The child goes onto the template before the refill, so the items made from it bring a
        // visual of their own.
        object.FindChild("Template")->CreateChild("Visual").UseTransform<UiRect>().SetSizeDelta({80, 80});
        SceneObject& barObject = object.CreateChild("Scb");
        auto& barRect = barObject.UseTransform<UiRect>();
        barRect.SetAnchoredPosition({0, -150});  // below the list, off the drag path
        barRect.SetSizeDelta({500, 20});
        auto& handle = barObject.CreateChild("Handle").UseTransform<UiRect>();
        bar = &barObject.AddComponent<Engine::UI::StandardScrollbar>();
        bar->SetHandleRect(&handle);
        barObject.CreateChild("num").AddComponent<Engine::UI::UiText>();

        auto& list = object.AddComponent<CFormationLoopScrollRect>();
        if (withSlots) {
            // The outer slots come in pairs: firstObj2 at -100 receives visuals, while
            // firstObj2Vec at 100 is the threshold an item must reach. firstObj and lastObj play
            // both parts, and lastObj2 mirrors firstObj2 on the right.
            list.firstObj2 = Marker("firstObj2", -100);
            list.firstObj2Vec = Marker("firstObj2Vec", 100);
            list.firstObj = Marker("firstObj", 200);
            list.lastObj = Marker("lastObj", 300);
            list.lastObj2Vec = Marker("lastObj2Vec", 400);
            list.lastObj2 = Marker("lastObj2", 600);
        }
        Attach(list);
        // The count has to be in place before RefillCells, which binds entries from that range.
        list.totalCount = count;
        list.RefillCells();
        Frame();
        return list;
    }

    // Makes a free-standing object rather than a child of the list, so dragging the content does
    // not carry the marker along. The expectations depend on x alone; y = 400 is well away from
    // the list's 100.
    Transform* Marker(const std::string& name, float x)
    {
        auto& rect = SceneObject::Create(name).UseTransform<UiRect>();
        rect.SetAnchoredPosition({x, 400});
        return &rect;
    }

    // Slot::Own maps to the item itself, meaning that the visual has not been handed over.
    Transform* SlotOf(const CFormationLoopScrollRect& list, Slot slot, SceneObject& item) const
    {
        switch (slot) {
        case Slot::Own:
            return &item.GetTransform();
        case Slot::First:
            return list.firstObj.Get();
        case Slot::First2:
            return list.firstObj2.Get();
        case Slot::Last:
            return list.lastObj.Get();
        case Slot::Last2:
            return list.lastObj2.Get();
        }
        return nullptr;
    }

    // Walks the content's children instead of the recorder's map, so an item waiting in the pool
    // cannot match through an old binding. Returns null when the entry has no live item.
    SceneObject* ItemOf(int entry) const
    {
        for (SceneObject* child : content->Owner().Children()) {
            auto found = recorder.bound.find(child);
            if (found != recorder.bound.end() && found->second == entry) {
                return child;
            }
        }
        return nullptr;
    }

    // Presses at the list's centre, begins the drag, and holds the pointer `dx` further on.
    void DragAndHold(float dx)
    {
        MoveTo({250, 100});
        Press();
        MoveTo({262, 100});  // the drag begins here
        const float step = dx < 0 ? -20.0f : 20.0f;
        float moved = 0.0f;
        // Moves in steps of 20 and leaves the remainder to the last move. For dx = -230 the loop
        // stops at moved = -220, and the final move goes to 262 - 230 = 32. The pointer stays
        // pressed, so the caller has to release it.
        while (std::abs(dx - moved) > 20.0f) {
            moved += step;
            MoveTo({262 + moved, 100});
        }
        MoveTo({262 + dx, 100});
    }

    // Each visual sits where `expected` says, exactly on its slot.
    void ExpectVisuals(const CFormationLoopScrollRect& list, float shift,
                       const std::vector<std::pair<int, Slot>>& expected) const
    {
        for (const auto& [entry, slot] : expected) {
            SceneObject* item = ItemOf(entry);
            // An ASSERT here leaves just this helper; the calling test carries on with its next
            // statement.
            ASSERT_NE(item, nullptr) << "entry " << entry << " has no item";
            // Confirms the scroll offset first, since the expected slot follows from it: entry 3
            // with shift -230 must be centred at 50 + 300 - 230 = 120, between the markers at 100
            // and 200.
            EXPECT_NEAR(item->GetTransform().Position().x, 50.0f + 100.0f * entry + shift, 0.5f) << "entry " << entry;
            // The lookup goes by item and still finds the visual while it hangs from a slot.
            Transform* visual = list.GetChildTransform(&item->GetTransform());
            ASSERT_NE(visual, nullptr) << "entry " << entry;
            EXPECT_EQ(visual->Parent(), SlotOf(list, slot, *item))
                << "entry " << entry << " should be on " << SlotName(slot);
            // A visual that kept its old offset after changing parent would fail here, hence the
            // exact comparison with zero.
            EXPECT_EQ(visual->LocalPosition(), glm::vec3(0.0f)) << "entry " << entry;
        }
    }

    // Not owned: it points into the scene of the latest MakeList call and is no longer valid once
    // that list's object is destroyed.
    Engine::UI::StandardScrollbar* bar = nullptr;
};

TEST_F(CFormationLoopScrollRectTest, ItemsNearTheEndsHandTheirVisualsToTheSlots)
{
    struct Case {
        float drag;
        std::vector<std::pair<int, Slot>> expected;
    };
    // The slots follow from the centres. With a drag of -100, entries 0 and 1 are at -50 and 50,
    // left of 100, so both go to firstObj2; entry 2 at 150 goes to firstObj, entry 3 at 250 keeps
    // its visual, and entries 4 and 5 at 350 and 450 go right. With -50 the centres fall on the
    // markers themselves, and no entry keeps its own.
    const Case cases[] = {
        {0.0f, {{0, Slot::First2}, {1, Slot::First}, {2, Slot::Own}, {3, Slot::Last}, {4, Slot::Last2}}},
        {-100.0f,
         {{0, Slot::First2}, {1, Slot::First2}, {2, Slot::First}, {3, Slot::Own}, {4, Slot::Last}, {5, Slot::Last2}}},
        {-230.0f,
         {{1, Slot::First2},
          {2, Slot::First2},
          {3, Slot::First},
          {4, Slot::Own},
          {5, Slot::Last},
          {6, Slot::Last2},
          {7, Slot::Last2}}},
        // An item exactly on a marker counts as past it.
        {-50.0f,
         {{0, Slot::First2}, {1, Slot::First2}, {2, Slot::First}, {3, Slot::Last}, {4, Slot::Last2}, {5, Slot::Last2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drag);
        auto& list = MakeList(12);
        // Even DragAndHold(0) would press and start a drag, so the resting case skips it.
        if (c.drag != 0.0f) {
            DragAndHold(c.drag);
        }
        ExpectVisuals(list, c.drag, c.expected);
        ExpectConsecutive(list);
        Release();
        list.Owner().DestroyImmediate();
        Frame();
    }
    EXPECT_TRUE(recorder.errors.empty());
}

TEST_F(CFormationLoopScrollRectTest, AVisualComesBackWhenItsItemReturnsBetweenTheMarkers)
{
    auto& list = MakeList(12);
    DragAndHold(-100.0f);
    ExpectVisuals(list, -100.0f, {{2, Slot::First}, {3, Slot::Own}});
    // The pointer is still down, so this undoes the drag in one move: entry 2 returns from 150 to
    // 250 and takes its visual back, while entry 3 goes from 250 to 350 and hands its own over.
    MoveTo({262, 100});  // back where the drag began
    ExpectVisuals(list, 0.0f, {{2, Slot::Own}, {3, Slot::Last}});
    Release();
}

TEST_F(CFormationLoopScrollRectTest, DragOutFreezesEveryVisualUntilItIsCleared)
{
    auto& list = MakeList(12);
    list.SetIsDragOut(true);
    EXPECT_TRUE(list.IsDragOut());
    // Taken at rest, after MakeList has placed the visuals, so most of these parents are slots and
    // not items.
    std::vector<Transform*> parents;
    for (int entry = 0; entry < 5; ++entry) {
        parents.push_back(list.GetChildTransform(&ItemOf(entry)->GetTransform())->Parent());
    }
    DragAndHold(-100.0f);
    for (int entry = 0; entry < 5; ++entry) {
        EXPECT_EQ(list.GetChildTransform(&ItemOf(entry)->GetTransform())->Parent(), parents[entry]) << entry;
    }
    // The items moved during the freeze but their visuals did not change parent. One frame without
    // pointer movement is enough to bring them up to date.
    list.SetIsDragOut(false);
    Frame();
    ExpectVisuals(list, -100.0f, {{1, Slot::First2}, {2, Slot::First}, {3, Slot::Own}, {4, Slot::Last}});
    Release();
}

// After flings both ways every pooled item holds its own visual again, and the slots hold
// visuals of live items only.
TEST_F(CFormationLoopScrollRectTest, RecycledItemsTakeTheirVisualsIntoThePool)
{
    auto& list = MakeList(40);
    for (float fling : {-300.0f, -300.0f, 200.0f, -400.0f}) {
        MoveTo({250, 100});
        Press();
        for (int i = 1; i <= 4; ++i) {
            MoveTo({250 + fling * i / 4.0f, 100});
        }
        Release();
        Frames(90);
        ExpectConsecutive(list);
    }
    // An empty pool would let the loop below pass without checking anything.
    ASSERT_GT(list.RootCache()->ChildCount(), 0u);
    for (SceneObject* pooled : list.RootCache()->Children()) {
        Transform* visual = list.GetChildTransform(&pooled->GetTransform());
        ASSERT_NE(visual, nullptr);
        EXPECT_EQ(visual->Parent(), &pooled->GetTransform()) << pooled->Name();
    }
    // The two Vec markers are left out because they serve as thresholds and receive no visuals.
    for (Transform* slot : {list.firstObj.Get(), list.firstObj2.Get(), list.lastObj.Get(), list.lastObj2.Get()}) {
        for (std::size_t i = 0; i < slot->ChildCount(); ++i) {
            EXPECT_EQ(slot->Child(i)->Owner().Name(), "Visual");
            // The lookup runs from item to visual, so finding a visual's owner means asking each
            // live item in turn.
            bool ownedByLiveItem = false;
            for (SceneObject* item : content->Owner().Children()) {
                ownedByLiveItem = ownedByLiveItem || list.GetChildTransform(&item->GetTransform()) == slot->Child(i);
            }
            EXPECT_TRUE(ownedByLiveItem) << slot->Owner().Name();
        }
    }
    // Items made equal items live plus items pooled, so none was lost or destroyed along the way.
    EXPECT_EQ(recorder.created.size(), LiveCount() + list.RootCache()->ChildCount());
    EXPECT_TRUE(recorder.errors.empty());
}

TEST_F(CFormationLoopScrollRectTest, TheCounterHidesUpToShowHandleRectNumAndLeavesTwoEntriesOut)
{
    struct Case {
        int count;
        float value;
        const char* text;
        bool barActive;
        bool handleActive;
    };
    // The text is value * (count - 2), rounded, over count - 2: for 10 entries at 0.5 that is 4 of
    // 8, and for 14 at 0.375 it is 4.5 of 12, shown as 4.
    const Case cases[] = {
        {5, 0.5f, "", true, false},  // at most showHandleRectNum (9): no handle, no counter
        {9, 0.5f, "", true, false},       {10, 0.5f, "4/8", true, true},
        {12, 0.5f, "5/10", true, true},   {12, 0.25f, "2/10", true, true},  // 2.5: halves go to the even neighbour
        {14, 0.375f, "4/12", true, true},                                   // 4.5
        {12, 1.0f, "10/10", true, true},  {0, 0.5f, nullptr, false, true},  // no entries: the scrollbar goes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        auto& list = MakeList(c.count);
        ASSERT_NE(list.CounterLabel(), nullptr);
        // A marker text tells a label that was cleared to "" from one that was not written at all.
        list.CounterLabel()->SetText("untouched");
        bar->Set(c.value, false);
        Frame();
        EXPECT_EQ(bar->Owner().ActiveSelf(), c.barActive);
        // The row without entries has a null text, which must not reach the string comparison.
        if (c.barActive) {
            EXPECT_EQ(bar->HandleRect()->Owner().ActiveSelf(), c.handleActive);
            EXPECT_EQ(list.CounterLabel()->Text(), c.text);
        } else {
            EXPECT_EQ(list.CounterLabel()->Text(), "untouched");
        }
        list.Owner().DestroyImmediate();
        Frame();
    }
}

TEST_F(CFormationLoopScrollRectTest, TheCounterFollowsTheListToItsEnd)
{
    auto& list = MakeList(12);
    const float handleSize = bar->Size();
    // Twelve items are 1200 wide in a viewport of 500, leaving 700 to travel. Three drags of 400
    // cover that, and the 240 frames after each let the motion run out.
    auto fling = [this](float from, float to) {
        for (int i = 0; i < 3; ++i) {
            MoveTo({from, 100});
            Press();
            for (int step = 1; step <= 10; ++step) {
                MoveTo({from + (to - from) * step / 10.0f, 100});
            }
            Release();
            Frames(240);
        }
    };
    fling(400, 0);
    EXPECT_EQ(list.itemTypeEnd, 12);
    EXPECT_EQ(list.CounterLabel()->Text(), "10/10");
    fling(100, 500);
    EXPECT_EQ(list.itemTypeStart, 0);
    EXPECT_EQ(list.CounterLabel()->Text(), "0/10");
    // Only the value follows the list; the handle keeps its size.
    EXPECT_EQ(bar->Size(), handleSize);
}

TEST_F(CFormationLoopScrollRectTest, MissingSlotsAndVisualsAreReportedOnceAndChangeNothing)
{
    auto& list = MakeList(12, false);
    Frames(5);
    // Five further frames have passed, so a report made per frame would show up as more than one
    // error.
    ASSERT_EQ(recorder.errors.size(), 1u);
    EXPECT_NE(recorder.errors[0].find("must all be set"), std::string::npos);
    for (int entry = 0; entry < 5; ++entry) {
        SceneObject* item = ItemOf(entry);
        EXPECT_EQ(list.GetChildTransform(&item->GetTransform())->Parent(), &item->GetTransform());
    }
    EXPECT_EQ(list.GetChildTransform(nullptr), nullptr);
    list.CustomSetParent(nullptr, nullptr);

    // New items without a child have nothing to hand over: one error line each, when first bound.
    list.itemTemplate->Child(0)->DestroyImmediate();
    // The second argument asks for more content than before, so the five items already made, which
    // have visuals, are joined by new ones copied from the now childless template.
    list.RefillCells(0, 1000);
    Frames(2);
    // One error from the unset slots, plus one for each live item beyond the first five.
    EXPECT_EQ(recorder.errors.size(), 1u + (LiveCount() - 5u));
    ExpectConsecutive(list);
}

}  // namespace
