// CLoopScrollRect: bringing an entry into view, animated (SrollToCell) or at once (FocusTo,
// FocusToIndex and its routine).

#include <algorithm>
#include <cmath>

#include "engine/core/ConsoleLog.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "udlib/ui/CLoopScrollRect.h"

namespace UDLib::UI {

using Engine::ConsoleLog;
using Engine::UI::UiRect;

// Child positions in the content stand for entries counted from itemTypeStart, so with
// itemTypeStart 5 entry 7 is child 2. An entry that is not instantiated, or whose transform is no
// UiRect, gives default bounds instead of an error.
Engine::Bounds CLoopScrollRect::GetBounds4Item(int index)
{
    UiRect* content = Content();
    const int position = index - itemTypeStart;
    if (content == nullptr || position < 0 || static_cast<std::size_t>(position) >= content->Owner().ChildCount()) {
        return Engine::Bounds();
    }
    auto* rect = dynamic_cast<UiRect*>(&content->Owner().Child(static_cast<std::size_t>(position))->GetTransform());
    return rect != nullptr ? BoundsInView(*rect) : Engine::Bounds();
}

// A negative totalCount rejects every index here, so this scroll works on bounded lists only.
// Earlier routines are stopped first, so that two of them do not move the content in the same
// frames.
void CLoopScrollRect::SrollToCell(int index, float speed)
{
    if (index < 0 || index >= totalCount) {
        ConsoleLog::Warning("invalid index {0}", index);
        return;
    }
    // The negated comparison also rejects NaN, which `speed <= 0` would let through.
    if (!(speed > 0.0f)) {
        ConsoleLog::Warning("invalid speed {0}", speed);
        return;
    }
    StopAllRoutines();
    StartRoutine(ScrollToCellRoutine(index, speed));
}

// Returns this frame's move and sets `finished` on the last one; it never resets the flag, so the
// caller starts it at false. With offset 30 and step 12 the moves are 12, 12 and 6. A step equal
// to the offset is not the end yet: the next frame finds offset 0 and finishes.
float CLoopScrollRect::StepTowardsOffset(float offset, float step, bool& finished)
{
    const bool bounded = totalCount >= 0;
    const bool vertical = directionSign == -1;
    if (bounded && offset > 0.0f && itemTypeEnd == totalCount && !reverseDirection) {
        // The list's last entry already ends inside the viewport: nothing more can come in.
        const Engine::Bounds last = GetBounds4Item(totalCount - 1);
        if (vertical ? last.Min().y > m_viewBounds.Min().y : last.Max().x < m_viewBounds.Max().x) {
            finished = true;
            return 0.0f;
        }
    }
    // The mirrored case: in a reversed list entry 0 lies at the far edge, and once that edge is
    // inside the viewport a further backward move would only show empty space.
    if (bounded && offset < 0.0f && itemTypeStart == 0 && reverseDirection) {
        const Engine::Bounds first = GetBounds4Item(0);
        if (vertical ? first.Max().y < m_viewBounds.Max().y : first.Min().x > m_viewBounds.Min().x) {
            finished = true;
            return 0.0f;
        }
    }
    if (step > std::fabs(offset)) {
        finished = true;
        return offset;
    }
    return offset < 0.0f ? -step : step;
}

// Until the entry is instantiated its distance is unknown, so the content moves a full step
// towards it each frame. Once itemTypeStart and itemTypeEnd enclose the index, the measured offset
// takes over and StepTowardsOffset decides when to end.
Engine::Routine CLoopScrollRect::ScrollToCellRoutine(int index, float speed)
{
    _isScrollingToCell = true;
    co_await Engine::NextFrame();
    bool finished = false;
    while (!finished) {
        // A drag only pauses the scroll: the routine keeps waiting and goes on after the release.
        if (!m_dragging) {
            const float step = Engine::Time::DeltaTime() * speed;
            float move = 0.0f;
            if (index < itemTypeStart) {
                move = -step;
            } else if (index >= itemTypeEnd) {
                move = step;
            } else {
                RefreshViewBounds();
                const Engine::Bounds item = GetBounds4Item(index);
                // A positive offset means moving forward. In a vertical list with the viewport's
                // top at 0 and the entry's top at -120 it is 120. Reversed lists align the bottom
                // or right edge instead.
                float offset = 0.0f;
                if (directionSign == -1) {
                    offset =
                        reverseDirection ? m_viewBounds.Min().y - item.Min().y : m_viewBounds.Max().y - item.Max().y;
                } else if (directionSign == 1) {
                    offset =
                        reverseDirection ? item.Max().x - m_viewBounds.Max().x : item.Min().x - m_viewBounds.Min().x;
                }
                move = StepTowardsOffset(offset, step, finished);
            }
            if (move != 0.0f) {
                ShiftContent(move);
            }
        }
        if (!finished) {
            co_await Engine::NextFrame();
        }
    }
    StopMovement();
    UpdatePrevData();
    _isScrollingToCell = false;
}

// Measures along y only. With entries of 100 and a content height of 350, `lines` is 4 and
// `excess` 50. For 10 entries `last` is then 6: index 3 refills from 3, while index 8 refills from
// 6 and moves the content by 50 to uncover the cut part of the end.
void CLoopScrollRect::FocusTo(int index)
{
    if (index < 0 || index >= totalCount || InCallback("FocusTo")) {
        return;
    }
    UpdateBounds(false);
    // The lower limit keeps the division below from dividing by zero.
    const float size = std::max(MeasuredSize(SampleItem()), 0.001f);
    const float height = m_contentBounds.Size().y;
    const int lines = static_cast<int>(std::ceil(height / size));
    const float excess = size * static_cast<float>(lines) - height;
    if (totalCount < lines || (totalCount == lines && excess == 0.0f)) {
        RefillCells(0, 0);
        return;
    }
    const int last = std::max(totalCount - lines, 0);
    if (index <= last) {
        RefillCells(index, 0);
        return;
    }
    RefillCells(last, 0);
    if (excess > 0.0f) {
        if (UiRect* content = Content()) {
            content->SetAnchoredPosition(content->AnchoredPosition() + glm::vec2(0.0f, excess));
        }
    }
}

// The request is stored in m_FocusTo before the list's state is checked, so it stays recorded when
// the list is detached or inactive, and is cleared once the routine has started. A call from
// within a callback is dropped without being recorded.
void CLoopScrollRect::FocusToIndex(int index)
{
    if (InCallback("FocusToIndex")) {
        return;
    }
    m_FocusTo = index;
    if (!IsAttached() || !Owner().ActiveInHierarchy()) {
        return;
    }
    UiRect* content = Content();
    // The routine works from the content's bounds and the instantiated range, so an empty content
    // is filled first.
    if (content != nullptr && content->Owner().ChildCount() == 0) {
        RefillCells(0, 0);
    }
    if (totalCount == 0) {
        ClearCells();
        return;
    }
    if (index < 0 || index >= totalCount) {
        return;
    }
    StopMovement();
    StopAllRoutines();
    StartRoutine(FocusToIndexImplement(index));
    m_FocusTo = -1;
}

Engine::Routine CLoopScrollRect::FocusToIndexImplement(int index)
{
    UiRect* content = Content();
    if (content == nullptr) {
        co_return;
    }
    UpdateBounds(false);
    const int axis = Horizontal() ? 0 : 1;
    const float viewSize = m_viewBounds.Size()[axis];
    float overflow = m_contentBounds.Size()[axis] - viewSize;
    const glm::vec2 direction = Horizontal() ? glm::vec2(1.0f, 0.0f) : glm::vec2(0.0f, 1.0f);
    glm::vec2 target(0.0f);

    contentSpacing();  // reads the grid layout
    float itemSize = MeasuredSize(m_GridLayout.Get() != nullptr ? nullptr : SampleItem());
    // The size is a divisor below, so a value near zero is replaced.
    if (std::fabs(itemSize) < 1e-6f) {
        itemSize = 1.0f;
    }
    const int perLine = std::max(1, contentConstraintCount());
    const int line = index / perLine;
    const int lines = (totalCount + perLine - 1) / perLine;
    const int linesPerView = static_cast<int>(std::ceil(viewSize / itemSize));
    int linesNow = (itemTypeEnd - itemTypeStart + perLine - 1) / perLine;
    int endIndex = -1;
    int first = std::min(lines - linesNow, line);

    if (lines > 1 && line + 1 >= lines) {
        target = direction * overflow;  // the entry is on the last line
    }
    if (linesNow > lines) {
        // More lines are instantiated than the list has: the surplus goes first.
        if (linesPerView < linesNow) {
            const int extra = linesNow - lines;
            for (int i = 0; i < extra; ++i) {
                DeleteItemAtStart();
            }
            co_await Engine::NextFrame();
            // The earlier overflow still included the deleted lines, so it is measured again after
            // the frame's wait.
            overflow = GetBounds().Size()[axis] - viewSize;
            linesNow -= extra;
            first = std::max(0, std::min(line, lines - linesNow));
        } else {
            first = std::max(first, 0);
        }
    }
    if (overflow <= 0.01f) {
        // The content does not overflow the viewport.
        first = lines >= linesNow ? std::min(line, lines - linesNow) : 0;
        endIndex = first * perLine + std::min(linesPerView * perLine, totalCount - first * perLine);
        // The rounded-up line count can be larger than the viewport, and the difference is the
        // part cut off: 3 lines of 100 in a viewport of 250 need a shift of 50.
        target = first < line ? direction * (itemSize * static_cast<float>(linesPerView) - viewSize) : glm::vec2(0.0f);
    } else if (itemTypeEnd >= totalCount || linesPerView + 1 < linesNow) {
        const int fits = static_cast<int>(std::floor(overflow / itemSize));
        const int shift = line - first <= fits ? line - first : -1;
        target = shift < 0 ? direction * overflow : direction * (itemSize * static_cast<float>(shift));
    }
    RefreshCells(perLine * first, endIndex);

    // A horizontal list moves forward towards negative x (its GetVector), so the target's sign
    // turns there.
    if (UiRect* moved = Content()) {
        glm::vec2 position = moved->AnchoredPosition();
        position[axis] = axis == 0 ? -target.x : target.y;
        moved->SetAnchoredPosition(position);
    }
}

}  // namespace UDLib::UI
