// CLoopScrollRect: building the first screen of items and rebinding them when the entries change.

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "udlib/ui/CLoopScrollRect.h"

namespace UDLib::UI {

using Engine::SceneObject;
using Engine::UI::UiRect;

namespace {

// An entry index a bounded list can show items from: 0 .. totalCount (the end means no items).
int WithinList(int index, int totalCount)
{
    // A negative count skips the clamp, since its bounds would be reversed, so an unbounded list
    // keeps its index as given. With 10 entries, 12 becomes 10 and -3 becomes 0.
    return totalCount >= 0 ? std::clamp(index, 0, totalCount) : index;
}

}  // namespace

void CLoopScrollRect::RefillCells(int offset, int viewprotSize)
{
    if (itemTemplate.Get() == nullptr || InCallback("RefillCells")) {
        return;
    }
    if (_rootCache.Get() == nullptr) {
        Init();
    }
    StopMovement();
    // A reversed list grows backwards: with 100 entries and offset 5 the empty range sits at 95,
    // and the loop below adds lines before it.
    if (reverseDirection) {
        offset = totalCount - offset;
    }
    offset = WithinList(offset, totalCount);
    // Equal ends describe an empty content, so the range agrees with the children once they are
    // recycled, and the new lines extend it from here.
    itemTypeStart = offset;
    itemTypeEnd = offset;
    RecycleAllChildren();

    UiRect* view = ViewRect();
    const float viewLength = view == nullptr ? 0.0f : (directionSign == -1 ? view->RectHeight() : view->RectWidth());
    const float length = viewprotSize > 0 ? static_cast<float>(viewprotSize) : viewLength;
    float sum = 0.0f;
    while (sum < length) {
        const float size = reverseDirection ? NewItemAtStart() : NewItemAtEnd();
        // The entries can run out before the view is full; without this exit a line of length 0
        // would keep the loop running forever.
        if (!(size > 0.0f)) {
            break;
        }
        sum += size;
    }

    if (UiRect* content = Content()) {
        glm::vec2 position = content->AnchoredPosition();
        if (directionSign == -1) {
            position.y = 0.0f;
        } else if (directionSign == 1) {
            position.x = 0.0f;
        }
        content->SetAnchoredPosition(position);
    }
}

void CLoopScrollRect::RefillCellsFromEnd(int offset)
{
    if (itemTemplate.Get() == nullptr || InCallback("RefillCellsFromEnd")) {
        return;
    }
    StopMovement();
    // Mirrors RefillCells: here the normal list counts from its end. With 100 entries and offset 0
    // the empty range sits at 100, and lines are added before it.
    if (!reverseDirection) {
        offset = totalCount - offset;
    }
    offset = WithinList(offset, totalCount);
    itemTypeStart = offset;
    itemTypeEnd = offset;
    RecycleAllChildren();

    UiRect* view = ViewRect();
    const float length = view == nullptr ? 0.0f : (directionSign == -1 ? view->RectHeight() : view->RectWidth());
    float sum = 0.0f;
    while (sum < length) {
        const float size = reverseDirection ? NewItemAtEnd() : NewItemAtStart();
        if (!(size > 0.0f)) {
            break;
        }
        sum += size;
    }

    // The part of the filled length beyond the viewport lies past the start edge.
    float over = std::max(0.0f, sum - length);
    if (reverseDirection) {
        over = -over;
    }
    if (UiRect* content = Content()) {
        glm::vec2 position = content->AnchoredPosition();
        // Lines of 30 in a viewport of 100 stop at a sum of 120, so over is 20: a vertical list
        // moves to y 20, a horizontal one to x -20, with the signs swapped when reversed. Too few
        // entries leave over at 0.
        if (directionSign == -1) {
            position.y = over;
        } else if (directionSign == 1) {
            position.x = -over;
        }
        content->SetAnchoredPosition(position);
    }
}

void CLoopScrollRect::RefreshCells(int index, int endIndex)
{
    UiRect* content = Content();
    if (!IsActiveAndEnabled() || content == nullptr || InCallback("RefreshCells")) {
        return;
    }
    if (index == -1) {
        index = itemTypeStart;
    }
    index = WithinList(index, totalCount);
    itemTypeStart = index;
    itemTypeEnd = index;
    SceneObject& holder = content->Owner();
    int bound = static_cast<int>(holder.ChildCount());
    // In a long list with 5 children, index 10 and endIndex 20, passes 0 to 4 rebind entries 10 to
    // 14; later passes add lines until itemTypeEnd reaches 20.
    for (int p = 0; p < std::max(bound, endIndex); ++p) {
        if (p < bound) {
            if (itemTypeEnd < totalCount) {
                RefreshItem(*holder.Child(static_cast<std::size_t>(p)), itemTypeEnd);
                ++itemTypeEnd;
            } else {
                RecycleItem(*holder.Child(static_cast<std::size_t>(p)));
                // The recycled child leaves the content and the next sibling takes its position,
                // so p steps back too; otherwise that sibling would be skipped.
                --bound;
                --p;
            }
        } else {
            if (itemTypeEnd >= endIndex) {
                break;
            }
            const float size = reverseDirection ? NewItemAtStart() : NewItemAtEnd();
            // A line that adds nothing (the list's end, no template) would repeat up to endIndex.
            if (!(size > 0.0f)) {
                break;
            }
        }
    }
}

void CLoopScrollRect::RefreshCellsAtStart()
{
    UiRect* content = Content();
    if (content == nullptr || InCallback("RefreshCellsAtStart")) {
        return;
    }
    itemTypeStart = WithinList(itemTypeStart, totalCount);
    itemTypeEnd = itemTypeStart;
    SceneObject& holder = content->Owner();
    // The child count is read on each pass because recycling shrinks it; p moves on only past a
    // child that stays.
    for (std::size_t p = 0; p < holder.ChildCount();) {
        if (itemTypeEnd < totalCount) {
            RefreshItem(*holder.Child(p), itemTypeEnd);
            ++itemTypeEnd;
            ++p;
        } else {
            RecycleItem(*holder.Child(p));
        }
    }
}

void CLoopScrollRect::RefreshCount(int count, bool toEnd, bool conType)
{
    if (InCallback("RefreshCount")) {
        return;
    }
    const int previous = totalCount;
    if (count == -1) {
        count = previous;
    } else {
        totalCount = count;
    }
    if (toEnd) {
        RefillCellsFromEnd(0);
        return;
    }
    if (conType) {
        // Moves the window back with its length kept: with entries 90 to 99 shown and a new count
        // of 95, the start becomes 95 - 1 - 100 + 90 = 84, so ten items end at entry 93.
        if (itemTypeEnd >= count) {
            itemTypeStart = std::max(0, count - 1 - itemTypeEnd + itemTypeStart);
        }
        RecycleAllChildren();
        // No children are bound now; the focus below rebuilds them (or, while inactive, later).
        itemTypeEnd = itemTypeStart;
        FocusToIndex(itemTypeStart);
        return;
    }
    if (previous < count) {
        // While the object is inactive only the count changes; the items stay bound as they are.
        if (Owner().ActiveInHierarchy()) {
            StartRoutine(FocusToIndexImplement(itemTypeStart));
        }
        return;
    }
    if (itemTypeEnd >= count) {
        itemTypeStart = std::max(0, count - 1 - itemTypeEnd + itemTypeStart);
    }
    RefreshCellsAtStart();
}

void CLoopScrollRect::ClearCells()
{
    if (InCallback("ClearCells")) {
        return;
    }
    itemTypeStart = 0;
    itemTypeEnd = 0;
    totalCount = 0;
    // Drops a waiting focus request, which OnEnable would otherwise carry out on the emptied list.
    m_FocusTo = -1;
    RecycleAllChildren();
}

}  // namespace UDLib::UI
