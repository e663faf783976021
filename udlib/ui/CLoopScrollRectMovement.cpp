// CLoopScrollRect: bounds with the item update, the frame step with the page snap, pointer input
// additions, scrollbars and the list's normalized position. The physics is ScrollMechanics'.

#include <cmath>
#include <limits>

#include "engine/core/ConsoleLog.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ScrollMechanics.h"
#include "engine/ui/StandardScrollbar.h"
#include "udlib/ui/CLoopScrollRect.h"

namespace UDLib::UI {

using Engine::UI::MovementType;
using Engine::UI::RectAxis;
using Engine::UI::ScrollMechanics;
using Engine::UI::UiRect;

void CLoopScrollRect::RefreshViewBounds()
{
    UiRect* view = ViewRect();
    m_viewBounds = view != nullptr
                       ? Engine::Bounds(glm::vec3(view->RectCenter(), 0.0f), glm::vec3(view->RectSize(), 0.0f))
                       : Engine::Bounds();
}

// Items are updated before the base measures, so its bounds include the lines just added or
// removed. While isDragPageIn is set, from the start of a page snap until the next left drag, no
// lines change here.
void CLoopScrollRect::UpdateBounds(bool updateItems)
{
    if (updateItems && !isDragPageIn && Content() != nullptr) {
        RefreshViewBounds();
        if (UpdateItems(m_viewBounds, GetBounds())) {
            // The layout group places the new items now, so the boxes below see them.
            Engine::UI::Canvas::ForceUpdateCanvases();
        }
    }
    StandardScrollView::UpdateBounds();
}

bool CLoopScrollRect::IsNegligibleMove(glm::vec2& position, int axis) const
{
    const UiRect* content = Content();
    if (content == nullptr) {
        return true;
    }
    const glm::vec2 current = content->AnchoredPosition();
    if (!Horizontal()) {
        position.x = current.x;
    }
    if (!Vertical()) {
        position.y = current.y;
    }
    // A disabled axis was just set to its current value, so its difference is 0 and the move is
    // ignored. On an enabled axis a step from 10 to 10.005 is dropped too.
    return std::fabs(current[axis] - position[axis]) < 0.01f;
}

void CLoopScrollRect::SetContentAnchoredPosition(const glm::vec2& position)
{
    UiRect* content = Content();
    if (content == nullptr) {
        return;
    }
    const glm::vec2 current = content->AnchoredPosition();
    glm::vec2 target = position;
    if (!Horizontal()) {
        target.x = current.x;
    }
    if (!Vertical()) {
        target.y = current.y;
    }
    // An unchanged position ends here, before the item update; a real move goes on to
    // UpdateBounds(true), which brings in and recycles lines for the new place.
    if (ScrollMechanics::Approximately(target, current)) {
        return;
    }
    content->SetAnchoredPosition(target);
    UpdateBounds(true);
}

// Runs the frame in a fixed order: measure, move freely or snap, take the drag velocity, then
// report. The first measurement leaves the items alone, so offset, the correction that leads back
// inside the edges, describes them as they stand.
void CLoopScrollRect::LateUpdate()
{
    UiRect* content = Content();
    if (content == nullptr) {
        return;
    }
    EnsureLayoutHasRebuilt();
    UpdateScrollbarVisibility();
    UpdateBounds(false);
    const float dt = Engine::Time::UnscaledDeltaTime();
    glm::vec2 offset = ScrollMechanics::CalculateOffset(m_viewBounds, m_contentBounds, m_settings, glm::vec2(0.0f));

    // Free movement: spring back past an edge, coast, or feed the page snap.
    if (!m_dragging && (offset != glm::vec2(0.0f) || m_velocity != glm::vec2(0.0f))) {
        glm::vec2 position = content->AnchoredPosition();
        if (isPageScrolling && offset.y != 0.0f) {
            // Past an edge the snap gives way to the edge.
            isPageScrolling = false;
            isPageFinished = true;
            position.y = content->AnchoredPosition().y + offset.y;
            SetContentAnchoredPosition(position);
            // The correction is already applied, so offset.y is cleared to keep the elastic branch
            // below from applying it a second time.
            offset.y = 0.0f;
            m_velocity.y = 0.0f;
        }
        const glm::vec2 anchored = content->AnchoredPosition();
        for (int axis = 0; axis < 2; ++axis) {
            if (m_settings.movementType == MovementType::Elastic && offset[axis] != 0.0f) {
                float speed = m_velocity[axis];
                // The spring aims at the current place plus the offset, and the changed speed is
                // kept in m_velocity so the next frame continues the same motion.
                position[axis] =
                    ScrollMechanics::SmoothDamp(anchored[axis], anchored[axis] + offset[axis], speed,
                                                m_settings.elasticity, std::numeric_limits<float>::infinity(), dt);
                m_velocity[axis] = speed;
            } else if (m_settings.inertia) {
                m_velocity[axis] = ScrollMechanics::Decelerate(m_velocity[axis], m_settings.decelerationRate, dt);
                // In page mode only a drag lets the content coast, and only vertically; the
                // horizontal velocity just decays.
                if (isPageScrollMode && isDragScroll) {
                    if (axis == 1) {
                        position.y += m_velocity.y * dt;
                        const float speed = std::fabs(m_velocity.y);
                        // The snap waits until coasting has slowed below 50 units per second: at
                        // 120 the content coasts on, at 49 the stop is measured. At exactly 0 no
                        // snap starts.
                        if (!isPageScrolling && speed > 0.0f && speed < 50.0f && content->Owner().ChildCount() >= 2) {
                            const glm::vec2 stop = GetPageStopPosition();
                            m_velocity.y = 0.0f;
                            isPageScrolling = true;
                            isPageFinished = false;
                            pageScrollTime = 0.0f;
                            // The stop was measured on the items where they are now; this
                            // frame's coasting step is not applied once the snap starts, so the
                            // target counts from the current position.
                            pageStopPosition.y = anchored.y + stop.y;
                            // Holds the items through UpdateBounds, since adding or removing lines
                            // could shift the content away from the stop just measured.
                            isDragPageIn = true;
                            lastDistanceForPageStop = 0.0f;
                        }
                    }
                } else if (isPageScrollMode) {
                    m_velocity[axis] = 0.0f;
                } else {
                    // Cuts off a crawl below 1 unit per second, so that coasting comes to a
                    // definite end.
                    if (std::fabs(m_velocity[axis]) < 1.0f) {
                        m_velocity[axis] = 0.0f;
                    }
                    position[axis] += m_velocity[axis] * dt;
                }
            } else {
                m_velocity[axis] = 0.0f;
            }
        }
        // A snap in progress leaves the position to the block below. For Clamped movement the
        // planned step is checked against the edges first, and the part beyond an edge is taken
        // back.
        if (!isPageScrolling && m_velocity != glm::vec2(0.0f)) {
            if (m_settings.movementType == MovementType::Clamped) {
                position +=
                    ScrollMechanics::CalculateOffset(m_viewBounds, m_contentBounds, m_settings, position - anchored);
            }
            SetContentAnchoredPosition(position);
        }
    }

    // The page snap eases the content onto the page's stop position.
    if (isPageScrolling && !m_dragging && m_settings.inertia && !isPageFinished && !_isScrollingToCell &&
        isDragScroll) {
        pageScrollTime += Engine::Time::DeltaTime();
        const glm::vec2 anchored = content->AnchoredPosition();
        // A duration of 0 or less counts as complete at once; with a duration of 3, a time of 0.6
        // gives a progress of 0.2.
        const float progress = pageScrollDuration > 0.0f ? pageScrollTime / pageScrollDuration : 1.0f;
        bool finished = false;
        const float y =
            ScrollMechanics::PageSnapStep(anchored.y, pageStopPosition.y, progress, lastDistanceForPageStop, finished);
        if (finished) {
            lastDistanceForPageStop = 0.0f;
            isPageScrolling = false;
            isPageFinished = true;
            // Until the next drag, page mode now drops velocity instead of coasting, so a finished
            // snap does not lead to another.
            isDragScroll = false;
        }
        SetContentAnchoredPosition(glm::vec2(anchored.x, y));
    }

    if (m_dragging && m_settings.inertia) {
        // Must run before UpdatePrevData below, since the velocity comes from the distance moved
        // since the previous position.
        m_velocity = ScrollMechanics::DragVelocity(m_velocity, content->AnchoredPosition(), m_prevPosition, dt);
    }
    if (_isScrollingToCell) {
        return;
    }
    // Reports only when the view, the content or its position differs from the stored state, then
    // stores the new one; otherwise the event would repeat every frame.
    if (!ScrollMechanics::Approximately(m_viewBounds, m_prevViewBounds) ||
        !ScrollMechanics::Approximately(m_contentBounds, m_prevContentBounds) ||
        !ScrollMechanics::Approximately(content->AnchoredPosition(), m_prevPosition)) {
        UpdateScrollbars(offset);
        OnValueChanged().Invoke(NormalizedPosition());
        UpdatePrevData();
    }
}

// ---- pointer input ----

void CLoopScrollRect::OnDragBegan(Engine::UI::PointerEvent& event)
{
    StandardScrollView::OnDragBegan(event);
    if (event.button == Engine::UI::PointerButton::Left && IsActive()) {
        // Arms the page snap for the release and lets UpdateBounds change the items again after an
        // earlier snap.
        isDragScroll = true;
        isDragPageIn = false;
    }
}

void CLoopScrollRect::OnDragEnded(Engine::UI::PointerEvent& event)
{
    StandardScrollView::OnDragEnded(event);
    if (event.button == Engine::UI::PointerButton::Left) {
        lastDistanceForPageStop = 0.0f;
    }
}

// ---- scrollbars ----

void CLoopScrollRect::UpdateScrollbars(const glm::vec2& offset)
{
    const glm::vec3 viewSize = m_viewBounds.Size();
    const glm::vec3 contentSize = m_contentBounds.Size();
    const float shownShare = totalCount > 0 ? static_cast<float>(itemTypeEnd - itemTypeStart) / totalCount : 0.0f;
    auto handleSize = [&](int axis, bool sized) {
        // Comes first so that an empty or unbounded list gets a full handle even with sizing
        // switched off, and the division below never meets a length of 0.
        if (contentSize[axis] <= 0.0f || totalCount <= 0) {
            return 1.0f;
        }
        if (!sized) {
            return 0.0f;
        }
        // A view of 500 over content of 1000, with 20 of 100 entries bound, gives 0.5 x 0.2 = 0.1.
        // An offset of 100 past an edge shrinks the handle to 0.08.
        return std::clamp((viewSize[axis] - std::fabs(offset[axis])) / contentSize[axis] * shownShare, 0.0f, 1.0f);
    };
    if (Engine::UI::StandardScrollbar* horizontal = HorizontalScrollbar()) {
        horizontal->SetSize(handleSize(0, m_IsHorizontalScrollbarRect));
    }
    if (Engine::UI::StandardScrollbar* vertical = VerticalScrollbar()) {
        vertical->SetSize(handleSize(1, m_IsVerticalScrollbarRect));
    }
    UpdateScrollbarValues();
}

void CLoopScrollRect::UpdateScrollbarValues()
{
    // The scrollbars echo a changed value through their event, which must not move the content.
    m_updatingScrollbars = true;
    if (Engine::UI::StandardScrollbar* horizontal = HorizontalScrollbar()) {
        horizontal->Set(HorizontalNormalizedPosition(), true);
    }
    if (Engine::UI::StandardScrollbar* vertical = VerticalScrollbar()) {
        vertical->Set(VerticalNormalizedPosition(), true);
    }
    // While the flag is set SetNormalizedPosition drops every request, so it has to be cleared
    // before leaving.
    m_updatingScrollbars = false;
}

void CLoopScrollRect::UpdateScrollbarVisibility()
{
    // A Permanent scrollbar is never switched by the list.
    auto show = [](Engine::UI::StandardScrollbar* bar, ScrollbarVisibility visibility, bool needed) {
        if (bar == nullptr || visibility == ScrollbarVisibility::Permanent) {
            return;
        }
        if (bar->Owner().ActiveSelf() != needed) {
            bar->Owner().SetActive(needed);
        }
    };
    show(VerticalScrollbar(), VerticalScrollbarVisibility(), VScrollingNeeded());
    show(HorizontalScrollbar(), HorizontalScrollbarVisibility(), HScrollingNeeded());
}

// ---- normalized position ----

float CLoopScrollRect::HorizontalNormalizedPosition()
{
    // The boxes are measured first, without touching the items, so the value is current whenever
    // it is asked for. The bound range and the count relate it to the whole list rather than to
    // the items alive.
    UpdateBounds(false);
    return ScrollMechanics::ListNormalizedPosition(m_viewBounds, m_contentBounds, RectAxis::Horizontal, itemTypeStart,
                                                   itemTypeEnd, totalCount);
}

float CLoopScrollRect::VerticalNormalizedPosition()
{
    UpdateBounds(false);
    return ScrollMechanics::ListNormalizedPosition(m_viewBounds, m_contentBounds, RectAxis::Vertical, itemTypeStart,
                                                   itemTypeEnd, totalCount);
}

void CLoopScrollRect::SetNormalizedPosition(float value, RectAxis axis)
{
    if (m_updatingScrollbars) {
        return;
    }
    // The axis becomes a subscript below and the value a position, so an unknown axis or a value
    // that is not finite is refused before the content is touched.
    if ((axis != RectAxis::Horizontal && axis != RectAxis::Vertical) || !std::isfinite(value)) {
        Engine::ConsoleLog::Warning("CLoopScrollRect: normalized position {0} on axis {1} refused", value,
                                    Engine::UI::AxisIndex(axis));
        return;
    }
    UiRect* content = Content();
    if (content == nullptr || totalCount <= 0 || itemTypeStart >= itemTypeEnd) {
        return;
    }
    EnsureLayoutHasRebuilt();
    UpdateBounds(false);
    const int i = Engine::UI::AxisIndex(axis);
    glm::vec3 local = content->LocalPosition();
    const float newLocal = ScrollMechanics::ListLocalPositionForNormalized(
        m_viewBounds, m_contentBounds, axis, value, itemTypeStart, itemTypeEnd, totalCount, local[i]);
    if (std::fabs(local[i] - newLocal) > 0.01f) {
        local[i] = newLocal;
        // This bypasses SetContentAnchoredPosition, so the item update has to be requested here.
        // Clearing the velocity keeps coasting from carrying the content on from the requested
        // place.
        content->SetLocalPosition(local);
        m_velocity[i] = 0.0f;
        UpdateBounds(true);
    }
}

// ---- lifecycle ----

void CLoopScrollRect::OnEnable()
{
    StandardScrollView::OnEnable();
    // A focus requested while the list was inactive waits in m_FocusTo, where -1 means none. The
    // base is enabled first, so the request runs on a list that is already set up.
    if (m_FocusTo != -1) {
        FocusToIndex(m_FocusTo);
    }
}

}  // namespace UDLib::UI
