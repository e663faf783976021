/*
 * Scrolls a content rectangle inside a viewport and keeps two optional scrollbars in step with it.
 * Drag and wheel input and the scrollbars' value events move the content, while LateUpdate applies
 * inertia and elastic return, then compares with the previous frame to decide whether to update
 * scrollbars and raise the value event. The arithmetic is left to ScrollMechanics, which works on
 * m_viewBounds and m_contentBounds; these are cached, so UpdateBounds has to run before they are
 * read. In a canvas rebuild, PreLayout caches the scrollbar data, the two layout passes size the
 * viewport and scrollbars, and PostLayout records the new baseline.
 */
#include "engine/ui/StandardScrollView.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "cslib/utility/Format.h"
#include "engine/core/CloneMap.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasRebuildRegistry.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/ProfilerMarker.h"
#include "engine/ui/StandardScrollbar.h"
#include "engine/ui/UiRectPoints.h"

namespace Engine::UI {

namespace {

// Builds a flat box in the rectangle's own local space, the same space BoundsInView maps the
// content into, so the two boxes can be compared directly.
Bounds BoxOf(const UiRect& rect)
{
    return Bounds(glm::vec3(rect.RectCenter(), 0.0f), glm::vec3(rect.RectSize(), 0.0f));
}

// Gives null for a missing or unattached scrollbar and for one whose transform is not a UiRect, so
// callers need a single null test.
UiRect* RectOf(const StandardScrollbar* scrollbar)
{
    return scrollbar != nullptr && scrollbar->IsAttached() ? dynamic_cast<UiRect*>(&scrollbar->GetTransform())
                                                           : nullptr;
}

}  // namespace

// Copies settings, references and scrollbar options. Velocity, drag state, cached rectangles, the
// listening flag and the value-changed event keep their initial values, so a clone subscribes to
// its scrollbars in its own OnEnable. Until RemapReferences runs, the references are those of the
// source.
StandardScrollView::StandardScrollView(const StandardScrollView& other)
    : Cloneable<StandardScrollView, Behaviour>(other),
      CanvasElement(other),
      UiRectListener(other),
      LayoutItem(other),
      LayoutController(other),
      m_settings(other.m_settings),
      m_content(other.m_content),
      m_scrollSensitivity(other.m_scrollSensitivity),
      m_viewport(other.m_viewport),
      m_horizontalScrollbar(other.m_horizontalScrollbar),
      m_verticalScrollbar(other.m_verticalScrollbar),
      m_horizontalScrollbarVisibility(other.m_horizontalScrollbarVisibility),
      m_verticalScrollbarVisibility(other.m_verticalScrollbarVisibility),
      m_horizontalScrollbarSpacing(other.m_horizontalScrollbarSpacing),
      m_verticalScrollbarSpacing(other.m_verticalScrollbarSpacing)
{
}

StandardScrollView::~StandardScrollView()
{
    // The handlers hold a pointer to this view, so they must leave the scrollbars before it goes.
    // OnDisable clears the flag, which makes this a fallback for a view destroyed while still
    // listening.
    if (m_listening) {
        ListenTo(m_horizontalScrollbar.Get(), RectAxis::Horizontal, false);
        ListenTo(m_verticalScrollbar.Get(), RectAxis::Vertical, false);
    }
}

void StandardScrollView::RemapReferences(const CloneMap& map)
{
    Behaviour::RemapReferences(map);
    map.Remap(m_content);
    map.Remap(m_viewport);
    map.Remap(m_horizontalScrollbar);
    map.Remap(m_verticalScrollbar);
    // Drops the resolved viewport so that the next ViewRect call works it out from the remapped
    // reference.
    m_viewRect.Reset();
}

const Transform* StandardScrollView::ElementTransform() const
{
    return IsAttached() ? &GetTransform() : nullptr;
}

UiRect* StandardScrollView::OwnRect() const
{
    return IsAttached() ? dynamic_cast<UiRect*>(&GetTransform()) : nullptr;
}

// Also promises that the content exists: the drag and wheel handlers dereference m_content without
// a test of their own once this has returned true.
bool StandardScrollView::IsActive() const
{
    return IsActiveAndEnabled() && m_content.Get() != nullptr;
}

// ---- settings ----

void StandardScrollView::ReportRefusal(std::string_view text) const
{
    ConsoleLog::Warning("StandardScrollView: " + std::string(text));
}

// NaN and both infinities fail the finite test whatever nonNegative says. The setters store a
// value only after this returns true, so a refused one leaves the previous setting in force.
bool StandardScrollView::Accepts(std::string_view name, float value, bool nonNegative) const
{
    if (std::isfinite(value) && (!nonNegative || value >= 0.0f)) {
        return true;
    }
    ReportRefusal(CSLib::Utility::Format(nonNegative ? "{0} {1} refused; it must be a finite number of at least 0"
                                                     : "{0} {1} refused; it must be a finite number",
                                         name, value));
    return false;
}

void StandardScrollView::SetMovementType(MovementType type)
{
    // An enum class can still carry any integer through a cast, so the value is checked against
    // the known ones.
    if (type != MovementType::Unrestricted && type != MovementType::Elastic && type != MovementType::Clamped) {
        ReportRefusal(CSLib::Utility::Format("movement type {0} refused", static_cast<int>(type)));
        return;
    }
    m_settings.movementType = type;
}

void StandardScrollView::SetElasticity(float seconds)
{
    if (Accepts("elasticity", seconds, true)) {
        m_settings.elasticity = seconds;
    }
}

void StandardScrollView::SetDecelerationRate(float rate)
{
    if (Accepts("decelerationRate", rate, true)) {
        m_settings.decelerationRate = rate;
    }
}

void StandardScrollView::SetScrollSensitivity(float sensitivity)
{
    // Negative values are accepted and reverse the wheel direction, since the wheel delta is
    // multiplied by this.
    if (Accepts("scrollSensitivity", sensitivity, false)) {
        m_scrollSensitivity = sensitivity;
    }
}

void StandardScrollView::SetVelocity(const glm::vec2& velocity)
{
    if (!std::isfinite(velocity.x) || !std::isfinite(velocity.y)) {
        ReportRefusal(CSLib::Utility::Format("velocity ({0}, {1}) refused; it must be finite", velocity.x, velocity.y));
        return;
    }
    m_velocity = velocity;
}

void StandardScrollView::SetViewport(UiRect* viewport)
{
    m_viewport = ObjectRef<UiRect>(viewport);
    // The resolved viewport follows the new setting.
    m_viewRect.Reset();
    SetDirtyCaching();
}

// Resolves the viewport on demand and keeps the result: the configured one if it exists, otherwise
// this object's own rectangle. It resolves again once the kept reference yields null, and can
// itself return null when neither is available.
UiRect* StandardScrollView::ViewRect()
{
    if (m_viewRect.Get() == nullptr) {
        m_viewRect = m_viewport.Get() != nullptr ? m_viewport : ObjectRef<UiRect>(OwnRect());
    }
    return m_viewRect.Get();
}

// Add and Remove are given a delegate built the same way, from this object and the setter for the
// axis. Subscribing and unsubscribing must therefore name the same axis for the same scrollbar.
void StandardScrollView::ListenTo(StandardScrollbar* scrollbar, RectAxis axis, bool listen)
{
    if (scrollbar == nullptr) {
        return;
    }
    const CSLib::Utility::Delegate<float> handler =
        axis == RectAxis::Horizontal
            ? CSLib::Utility::Delegate<float>(this, &StandardScrollView::SetHorizontalNormalizedPosition)
            : CSLib::Utility::Delegate<float>(this, &StandardScrollView::SetVerticalNormalizedPosition);
    if (listen) {
        scrollbar->OnValueChanged().Add(handler);
    } else {
        scrollbar->OnValueChanged().Remove(handler);
    }
}

void StandardScrollView::SetHorizontalScrollbar(StandardScrollbar* scrollbar)
{
    // The old scrollbar has to be released before the reference is overwritten, or it would go on
    // moving this view with nothing left here to unsubscribe it. While not listening, the new one
    // is just stored and OnEnable subscribes it.
    if (m_listening) {
        ListenTo(m_horizontalScrollbar.Get(), RectAxis::Horizontal, false);
    }
    m_horizontalScrollbar = ObjectRef<StandardScrollbar>(scrollbar);
    if (m_listening) {
        ListenTo(scrollbar, RectAxis::Horizontal, true);
    }
    SetDirtyCaching();
}

void StandardScrollView::SetVerticalScrollbar(StandardScrollbar* scrollbar)
{
    if (m_listening) {
        ListenTo(m_verticalScrollbar.Get(), RectAxis::Vertical, false);
    }
    m_verticalScrollbar = ObjectRef<StandardScrollbar>(scrollbar);
    if (m_listening) {
        ListenTo(scrollbar, RectAxis::Vertical, true);
    }
    SetDirtyCaching();
}

void StandardScrollView::SetHorizontalScrollbarVisibility(ScrollbarVisibility visibility)
{
    m_horizontalScrollbarVisibility = visibility;
    SetDirtyCaching();
}

void StandardScrollView::SetVerticalScrollbarVisibility(ScrollbarVisibility visibility)
{
    m_verticalScrollbarVisibility = visibility;
    SetDirtyCaching();
}

void StandardScrollView::SetHorizontalScrollbarSpacing(float spacing)
{
    if (Accepts("horizontalScrollbarSpacing", spacing, false)) {
        m_horizontalScrollbarSpacing = spacing;
        // Spacing is read directly during the layout passes, so marking the layout is enough; the
        // data cached in UpdateCachedData does not depend on it.
        SetDirty();
    }
}

void StandardScrollView::SetVerticalScrollbarSpacing(float spacing)
{
    if (Accepts("verticalScrollbarSpacing", spacing, false)) {
        m_verticalScrollbarSpacing = spacing;
        SetDirty();
    }
}

void StandardScrollView::SetDirty()
{
    if (!IsActive()) {
        return;
    }
    if (UiRect* own = OwnRect()) {
        LayoutRebuilder::MarkLayoutForRebuild(*own);
    }
}

// For changes that UpdateCachedData has to see, such as another scrollbar, viewport or visibility
// mode. Registering with the canvas registry brings the Rebuild stages, and marking the layout
// brings the passes that use the cached result.
void StandardScrollView::SetDirtyCaching()
{
    if (!IsActive()) {
        return;
    }
    CanvasRebuildRegistry::RegisterForLayoutRebuild(*this);
    if (UiRect* own = OwnRect()) {
        LayoutRebuilder::MarkLayoutForRebuild(*own);
    }
}

void StandardScrollView::EnsureLayoutHasRebuilt()
{
    // Before the first rebuild after enabling, sizes may not be laid out yet, so a canvas update
    // is forced. During a rebuild this is skipped, as it would start another update from inside
    // the running one.
    if (!m_hasRebuiltLayout && !CanvasRebuildRegistry::IsRebuilding()) {
        Canvas::ForceUpdateCanvases();
    }
}

// ---- boxes and positions ----

Bounds StandardScrollView::GetBounds()
{
    UiRect* content = m_content.Get();
    return content != nullptr ? BoundsInView(*content) : Bounds();
}

// Maps the four world corners into view space and takes their extremes, so rotated or scaled
// content gets the axis-aligned box that encloses it. Starting min at the largest float and max at
// the lowest lets the first corner set both.
Bounds StandardScrollView::BoundsInView(const UiRect& rect)
{
    UiRect* view = ViewRect();
    if (view == nullptr) {
        return Bounds();
    }
    const glm::mat4 toView = view->WorldToLocalMatrix();
    glm::vec3 min(std::numeric_limits<float>::max());
    glm::vec3 max(std::numeric_limits<float>::lowest());
    for (const glm::vec3& corner : rect.WorldCorners()) {
        const glm::vec3 local = glm::vec3(toView * glm::vec4(corner, 1.0f));
        min = glm::min(min, local);
        max = glm::max(max, local);
    }
    return Bounds::FromMinMax(min, max);
}

void StandardScrollView::UpdateBounds()
{
    UiRect* view = ViewRect();
    m_viewBounds = view != nullptr ? BoxOf(*view) : Bounds();
    m_contentBounds = GetBounds();
    UiRect* content = m_content.Get();
    if (content == nullptr) {
        return;
    }
    // The stored content box is the adjusted one, which depends on the content's pivot and the
    // view box; GetBounds returns the box as measured.
    m_contentBounds = ScrollMechanics::AdjustBounds(m_viewBounds, content->Pivot(), m_contentBounds);
}

// Moves the content along the enabled axes and keeps the cached boxes matching it. With horizontal
// scrolling off, a request for (30, 50) from (10, 20) becomes (10, 50).
void StandardScrollView::SetContentAnchoredPosition(const glm::vec2& position)
{
    UiRect* content = m_content.Get();
    if (content == nullptr) {
        return;
    }
    const glm::vec2 current = content->AnchoredPosition();
    glm::vec2 target = position;
    if (!m_settings.horizontal) {
        target.x = current.x;
    }
    if (!m_settings.vertical) {
        target.y = current.y;
    }
    // Tested after the locked axes are restored, so a bad value on a disabled axis does not block
    // a valid move on the other.
    if (!std::isfinite(target.x) || !std::isfinite(target.y)) {
        ReportRefusal(
            CSLib::Utility::Format("content position ({0}, {1}) refused; it must be finite", target.x, target.y));
        return;
    }
    // A move too small to matter is dropped, which spares the content a needless change.
    if (ScrollMechanics::Approximately(target, current)) {
        return;
    }
    content->SetAnchoredPosition(target);
    UpdateBounds();
}

glm::vec2 StandardScrollView::NormalizedPosition()
{
    return {HorizontalNormalizedPosition(), VerticalNormalizedPosition()};
}

void StandardScrollView::SetNormalizedPosition(const glm::vec2& position)
{
    SetNormalizedPosition(position.x, RectAxis::Horizontal);
    SetNormalizedPosition(position.y, RectAxis::Vertical);
}

float StandardScrollView::HorizontalNormalizedPosition()
{
    UpdateBounds();
    return ScrollMechanics::NormalizedPosition(m_viewBounds, m_contentBounds, RectAxis::Horizontal);
}

float StandardScrollView::VerticalNormalizedPosition()
{
    UpdateBounds();
    return ScrollMechanics::NormalizedPosition(m_viewBounds, m_contentBounds, RectAxis::Vertical);
}

void StandardScrollView::SetNormalizedPosition(float value, RectAxis axis)
{
    // Ignores the scrollbars' echo while UpdateScrollbars is writing to them.
    if (m_updatingScrollbars) {
        return;
    }
    // Checked before the axis is used as an index into the position and velocity vectors.
    if (axis != RectAxis::Horizontal && axis != RectAxis::Vertical) {
        ReportRefusal(CSLib::Utility::Format("axis {0} refused; use 0 (Horizontal) or 1 (Vertical)", AxisIndex(axis)));
        return;
    }
    if (!std::isfinite(value)) {
        ReportRefusal(CSLib::Utility::Format("normalized position {0} refused; it must be finite", value));
        return;
    }
    UiRect* content = m_content.Get();
    if (content == nullptr) {
        return;
    }
    // Order matters: the layout must be settled before measuring, and the boxes must be current
    // before the target position is derived from them.
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    const int i = AxisIndex(axis);
    glm::vec3 local = content->LocalPosition();
    const float newLocal =
        ScrollMechanics::LocalPositionForNormalized(m_viewBounds, m_contentBounds, axis, value, local[i]);
    // A content or view box that is not a number gives no place to move to.
    if (std::isfinite(newLocal) && std::fabs(local[i] - newLocal) > 0.01f) {
        // Differences up to 0.01 are ignored, so a target of 10.005 from 10.0 changes nothing. A
        // real move also clears the velocity on this axis, or inertia would carry the content on
        // past the requested place.
        local[i] = newLocal;
        content->SetLocalPosition(local);
        m_velocity[i] = 0.0f;
        UpdateBounds();
    }
}

// Answers from the cached boxes without measuring again, so the result is as fresh as the last
// UpdateBounds or layout measurement.
bool StandardScrollView::HScrollingNeeded() const
{
    return ScrollMechanics::ScrollingNeeded(m_viewBounds, m_contentBounds, RectAxis::Horizontal);
}

bool StandardScrollView::VScrollingNeeded() const
{
    return ScrollMechanics::ScrollingNeeded(m_viewBounds, m_contentBounds, RectAxis::Vertical);
}

// ---- pointer input ----

void StandardScrollView::OnPotentialDrag(PointerEvent& event)
{
    if (event.button == PointerButton::Left) {
        // Stops content that is still coasting before a drag has begun.
        m_velocity = glm::vec2(0.0f);
    }
}

void StandardScrollView::OnDragBegan(PointerEvent& event)
{
    UiRect* view = ViewRect();
    if (event.button != PointerButton::Left || !IsActive() || view == nullptr) {
        return;
    }
    UpdateBounds();
    // Used as the starting point when the pointer cannot be mapped onto the viewport's plane.
    m_pointerStartLocalCursor = glm::vec2(0.0f);
    if (const std::optional<glm::vec2> local =
            UiRectPoints::ScreenPointToLocalPoint(*view, event.position, event.pressCamera.Get())) {
        m_pointerStartLocalCursor = *local;
    }
    // Together with the starting cursor this fixes the reference for the whole drag. Later moves
    // are worked out from this pair and the current cursor, not added up step by step, so small
    // errors do not build up.
    m_contentStartPosition = m_content->AnchoredPosition();
    m_dragging = true;
}

void StandardScrollView::OnDragMoved(PointerEvent& event)
{
    UiRect* view = ViewRect();
    if (event.button != PointerButton::Left || !IsActive() || view == nullptr) {
        return;
    }
    const std::optional<glm::vec2> local =
        UiRectPoints::ScreenPointToLocalPoint(*view, event.position, event.pressCamera.Get());
    // Without a point on the viewport's plane there is nothing to follow, so the content stays
    // where the last move left it.
    if (!local) {
        return;
    }
    UpdateBounds();
    SetContentAnchoredPosition(ScrollMechanics::DragPosition(m_viewBounds, m_contentBounds, m_settings,
                                                             m_content->AnchoredPosition(), m_contentStartPosition,
                                                             m_pointerStartLocalCursor, *local));
}

void StandardScrollView::OnDragEnded(PointerEvent& event)
{
    if (event.button == PointerButton::Left) {
        // The velocity gathered during the drag is kept, and the next LateUpdate continues the
        // motion from it.
        m_dragging = false;
    }
}

void StandardScrollView::OnScrollWheel(PointerEvent& event)
{
    if (!IsActive()) {
        return;
    }
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    const glm::vec2 delta = ScrollMechanics::WheelDelta(event.scrollDelta, m_settings.horizontal, m_settings.vertical);
    const glm::vec2 anchored = m_content->AnchoredPosition();
    // With a sensitivity of 20, a delta of (0, 1) takes an anchored y of 100 to 120.
    glm::vec2 position = anchored + delta * m_scrollSensitivity;
    if (m_settings.movementType == MovementType::Clamped) {
        // The offset is calculated for the proposed step, not the current place, so adding it
        // corrects an overshoot before the content moves. The other movement types take the step
        // as it is.
        position += ScrollMechanics::CalculateOffset(m_viewBounds, m_contentBounds, m_settings, position - anchored);
    }
    SetContentAnchoredPosition(position);
    UpdateBounds();
}

// ---- the frame ----

void StandardScrollView::LateUpdate()
{
    UiRect* content = m_content.Get();
    if (content == nullptr) {
        return;
    }
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    // Unscaled time keeps inertia and elastic return running when game time is slowed or paused.
    const float dt = Time::UnscaledDeltaTime();
    const glm::vec2 offset =
        ScrollMechanics::CalculateOffset(m_viewBounds, m_contentBounds, m_settings, glm::vec2(0.0f));
    // A nonzero offset means the content is out of its limits, a nonzero velocity that it is still
    // coasting. During a drag the pointer decides the position, so neither is applied.
    if (!m_dragging && (offset != glm::vec2(0.0f) || m_velocity != glm::vec2(0.0f))) {
        const glm::vec2 position = ScrollMechanics::ReleasedStep(m_viewBounds, m_contentBounds, m_settings,
                                                                 content->AnchoredPosition(), offset, m_velocity, dt);
        SetContentAnchoredPosition(position);
    }
    if (m_dragging && m_settings.inertia) {
        // Measures the content's movement since the stored previous position, so it has to come
        // before UpdatePrevData overwrites that position.
        m_velocity = ScrollMechanics::DragVelocity(m_velocity, content->AnchoredPosition(), m_prevPosition, dt);
    }
    if (!ScrollMechanics::Approximately(m_viewBounds, m_prevViewBounds) ||
        !ScrollMechanics::Approximately(m_contentBounds, m_prevContentBounds) ||
        !ScrollMechanics::Approximately(content->AnchoredPosition(), m_prevPosition)) {
        // Comparing with stored values catches a change from any source: drag, wheel, inertia, a
        // script or a resize. Handlers run before UpdatePrevData, so a move they make through this
        // view becomes part of the baseline.
        UpdateScrollbars(offset);
        RaiseValueChanged(NormalizedPosition());
        UpdatePrevData();
    }
    // Runs even when nothing moved, because a visibility mode or an axis setting can change on its
    // own.
    UpdateScrollbarVisibility();
}

void StandardScrollView::UpdatePrevData()
{
    UiRect* content = m_content.Get();
    m_prevPosition = content != nullptr ? content->AnchoredPosition() : glm::vec2(0.0f);
    m_prevViewBounds = m_viewBounds;
    m_prevContentBounds = m_contentBounds;
}

void StandardScrollView::RaiseValueChanged(const glm::vec2& normalizedPosition)
{
    ProfilerMarker::Scope marker("StandardScrollView.value");
    m_onValueChanged.Invoke(normalizedPosition);
}

void StandardScrollView::UpdateScrollbars(const glm::vec2& /*offset*/)
{
    // The scrollbars answer a changed value with their event, which this view listens to; that
    // echo of its own position must not move the content (an elastic pull reads outside 0..1,
    // which a scrollbar clamps).
    m_updatingScrollbars = true;
    if (StandardScrollbar* horizontal = m_horizontalScrollbar.Get()) {
        horizontal->Set(HorizontalNormalizedPosition(), true);
    }
    if (StandardScrollbar* vertical = m_verticalScrollbar.Get()) {
        vertical->Set(VerticalNormalizedPosition(), true);
    }
    m_updatingScrollbars = false;
}

void StandardScrollView::UpdateOneScrollbarVisibility(bool needed, bool axisEnabled, ScrollbarVisibility visibility,
                                                      StandardScrollbar* scrollbar)
{
    if (scrollbar == nullptr) {
        return;
    }
    // Permanent follows the axis setting and ignores the content size. With the axis enabled but
    // no scrolling needed, Permanent shows the scrollbar and the other modes hide it.
    const bool active = visibility == ScrollbarVisibility::Permanent ? axisEnabled : needed;
    SceneObject& object = scrollbar->Owner();
    // SetActive is called on a real change alone, since this runs in each LateUpdate that has
    // content.
    if (object.ActiveSelf() != active) {
        object.SetActive(active);
    }
}

void StandardScrollView::UpdateScrollbarVisibility()
{
    UpdateOneScrollbarVisibility(VScrollingNeeded(), m_settings.vertical, m_verticalScrollbarVisibility,
                                 m_verticalScrollbar.Get());
    UpdateOneScrollbarVisibility(HScrollingNeeded(), m_settings.horizontal, m_horizontalScrollbarVisibility,
                                 m_horizontalScrollbar.Get());
}

// ---- canvas rebuild and layout ----

void StandardScrollView::UpdateCachedData()
{
    UiRect* horizontalRect = RectOf(m_horizontalScrollbar.Get());
    UiRect* verticalRect = RectOf(m_verticalScrollbar.Get());
    m_horizontalScrollbarRect = ObjectRef<UiRect>(horizontalRect);
    m_verticalScrollbarRect = ObjectRef<UiRect>(verticalRect);

    // Only direct children of this rectangle may be resized by it.
    UiRect* own = OwnRect();
    UiRect* view = ViewRect();
    // When the viewport has fallen back to this object's own rectangle it is not its own child, so
    // viewport expansion stays off.
    const bool viewIsChild = view != nullptr && own != nullptr && view->ParentRectTransform() == own;
    // A missing scrollbar counts as a child, so a view with a single scrollbar can still expand.
    const bool horizontalIsChild = horizontalRect == nullptr || horizontalRect->ParentRectTransform() == own;
    const bool verticalIsChild = verticalRect == nullptr || verticalRect->ParentRectTransform() == own;
    const bool allAreChildren = viewIsChild && horizontalIsChild && verticalIsChild;

    m_hSliderExpand = allAreChildren && horizontalRect != nullptr &&
                      m_horizontalScrollbarVisibility == ScrollbarVisibility::AutoHideAndExpandViewport;
    m_vSliderExpand = allAreChildren && verticalRect != nullptr &&
                      m_verticalScrollbarVisibility == ScrollbarVisibility::AutoHideAndExpandViewport;
    // Kept at 0 without a scrollbar, so the room calculations in the layout passes need no null
    // test.
    m_hSliderHeight = horizontalRect != nullptr ? horizontalRect->RectHeight() : 0.0f;
    m_vSliderWidth = verticalRect != nullptr ? verticalRect->RectWidth() : 0.0f;
}

void StandardScrollView::Rebuild(CanvasRebuildStage stage)
{
    // The cached flags and sizes must be ready before the layout passes read them.
    if (stage == CanvasRebuildStage::PreLayout) {
        UpdateCachedData();
    }
    if (stage == CanvasRebuildStage::PostLayout) {
        // Layout is final here, so the boxes and scrollbars are brought up to date and stored as
        // the baseline. The next LateUpdate then does not take the rebuild itself for scrolling.
        UpdateBounds();
        UpdateScrollbars(glm::vec2(0.0f));
        UpdatePrevData();
        m_hasRebuiltLayout = true;
    }
}

void StandardScrollView::SetLayoutHorizontal()
{
    // Releases the properties driven in the last pass before deciding again, so they do not stay
    // driven after expansion is switched off.
    m_tracker.Clear();
    UiRect* view = ViewRect();
    UiRect* content = m_content.Get();
    if (view == nullptr) {
        return;
    }
    // Layout works with the measured content box, without the pivot adjustment that UpdateBounds
    // makes.
    auto measure = [this, view] {
        m_viewBounds = BoxOf(*view);
        m_contentBounds = GetBounds();
    };
    // Negative because it is used as a size delta. A scrollbar 20 wide with a spacing of -3 gives
    // -17, so a viewport stretched over 200 becomes 183 wide.
    const float verticalRoom = -(m_vSliderWidth + m_verticalScrollbarSpacing);
    if (m_hSliderExpand || m_vSliderExpand) {
        m_tracker.Add(*view, DrivenProperty::AnchoredPositionX | DrivenProperty::AnchoredPositionY |
                                 DrivenProperty::AnchorMinX | DrivenProperty::AnchorMinY | DrivenProperty::AnchorMaxX |
                                 DrivenProperty::AnchorMaxY | DrivenProperty::SizeDeltaX | DrivenProperty::SizeDeltaY);
        // The viewport fills the view, then gives room to the scrollbars that are needed.
        view->SetAnchorMin(glm::vec2(0.0f));
        view->SetAnchorMax(glm::vec2(1.0f));
        view->SetSizeDelta(glm::vec2(0.0f));
        view->SetAnchoredPosition(glm::vec2(0.0f));
        if (content != nullptr) {
            // The content's size may depend on the viewport's, so it is laid out before the boxes
            // are measured.
            LayoutRebuilder::ForceRebuildLayoutImmediate(*content);
        }
        measure();
    }
    if (m_vSliderExpand && VScrollingNeeded()) {
        // Narrowing the viewport can change the content, for instance by wrapping text into more
        // lines, so it is laid out and measured again before the horizontal check.
        view->SetSizeDelta(glm::vec2(verticalRoom, view->SizeDelta().y));
        if (content != nullptr) {
            LayoutRebuilder::ForceRebuildLayoutImmediate(*content);
        }
        measure();
    }
    if (m_hSliderExpand && HScrollingNeeded()) {
        view->SetSizeDelta(glm::vec2(view->SizeDelta().x, -(m_hSliderHeight + m_horizontalScrollbarSpacing)));
        measure();
    }
    // The vertical scrollbar may be needed only because the horizontal one took its room.
    if (m_vSliderExpand && VScrollingNeeded() && view->SizeDelta().x == 0.0f && view->SizeDelta().y < 0.0f) {
        // A width delta of 0 shows that the first vertical check did not apply, and a negative
        // height delta that the horizontal scrollbar took room. Content 90 high fits a viewport of
        // 100, but no longer fits once a scrollbar of 20 leaves 80.
        view->SetSizeDelta(glm::vec2(verticalRoom, view->SizeDelta().y));
    }
}

// The viewport was already sized in both directions by SetLayoutHorizontal. This pass fits the
// scrollbars, then measures again because the last width correction there was made without a new
// measurement.
void StandardScrollView::SetLayoutVertical()
{
    UpdateScrollbarLayout();
    if (UiRect* view = ViewRect()) {
        m_viewBounds = BoxOf(*view);
    }
    m_contentBounds = GetBounds();
}

// The flags cross over: the horizontal scrollbar is fitted when the vertical one can expand the
// viewport, and the reverse. Each stretches along its own axis and stops short of the other when
// that one is needed. Its position and size across that axis are neither changed nor tracked.
void StandardScrollView::UpdateScrollbarLayout()
{
    if (UiRect* horizontal = m_horizontalScrollbarRect.Get(); m_vSliderExpand && horizontal != nullptr) {
        m_tracker.Add(*horizontal, DrivenProperty::AnchoredPositionX | DrivenProperty::AnchorMinX |
                                       DrivenProperty::AnchorMaxX | DrivenProperty::SizeDeltaX);
        horizontal->SetAnchorMin(glm::vec2(0.0f, horizontal->AnchorMin().y));
        horizontal->SetAnchorMax(glm::vec2(1.0f, horizontal->AnchorMax().y));
        horizontal->SetAnchoredPosition(glm::vec2(0.0f, horizontal->AnchoredPosition().y));
        // With a vertical scrollbar 20 wide and a spacing of -3, this is -17, matching the width
        // taken from the viewport; otherwise the scrollbar runs the full width.
        const float width = VScrollingNeeded() ? -(m_verticalScrollbarSpacing + m_vSliderWidth) : 0.0f;
        horizontal->SetSizeDelta(glm::vec2(width, horizontal->SizeDelta().y));
    }
    if (UiRect* vertical = m_verticalScrollbarRect.Get(); m_hSliderExpand && vertical != nullptr) {
        m_tracker.Add(*vertical, DrivenProperty::AnchoredPositionY | DrivenProperty::AnchorMinY |
                                     DrivenProperty::AnchorMaxY | DrivenProperty::SizeDeltaY);
        vertical->SetAnchorMin(glm::vec2(vertical->AnchorMin().x, 0.0f));
        vertical->SetAnchorMax(glm::vec2(vertical->AnchorMax().x, 1.0f));
        vertical->SetAnchoredPosition(glm::vec2(vertical->AnchoredPosition().x, 0.0f));
        const float height = HScrollingNeeded() ? -(m_hSliderHeight + m_horizontalScrollbarSpacing) : 0.0f;
        vertical->SetSizeDelta(glm::vec2(vertical->SizeDelta().x, height));
    }
}

// ---- lifecycle ----

void StandardScrollView::OnEnable()
{
    m_listening = true;
    ListenTo(m_horizontalScrollbar.Get(), RectAxis::Horizontal, true);
    ListenTo(m_verticalScrollbar.Get(), RectAxis::Vertical, true);
    // Registered directly, as SetDirtyCaching would return early without content, and the
    // scrollbar data should be cached in that case too.
    CanvasRebuildRegistry::RegisterForLayoutRebuild(*this);
    // Its viewport and scrollbars are placed in the layout pass of its rectangle.
    SetDirty();
}

void StandardScrollView::OnDisable()
{
    CanvasRebuildRegistry::Unregister(*this);
    ListenTo(m_horizontalScrollbar.Get(), RectAxis::Horizontal, false);
    ListenTo(m_verticalScrollbar.Get(), RectAxis::Vertical, false);
    m_listening = false;
    // Makes the next use after enabling wait for a fresh layout instead of trusting sizes from
    // before.
    m_hasRebuiltLayout = false;
    m_tracker.Clear();
    m_velocity = glm::vec2(0.0f);
    // Marks the rectangle directly because SetDirty does nothing unless the view is active and
    // enabled.
    if (UiRect* own = OwnRect()) {
        LayoutRebuilder::MarkLayoutForRebuild(*own);
    }
}

void StandardScrollView::OnRectDimensionsChanged()
{
    // A new size changes what the layout passes calculate but not which scrollbars or viewport are
    // in use, so nothing is registered for caching.
    SetDirty();
}

}  // namespace Engine::UI
