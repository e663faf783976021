#include "udlib/ui/CCUiScrollRect.h"

#include <cmath>
#include <limits>
#include <optional>

#include "engine/core/Application.h"
#include "engine/core/CloneMap.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/ConsoleLog.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasRebuildRegistry.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/ProfilerMarker.h"
#include "engine/ui/UiRectPoints.h"
#include "udlib/ui/CallbackGuard.h"

namespace UDLib::UI {

using Engine::Bounds;
using Engine::ConsoleLog;
using Engine::ObjectRef;
using Engine::UI::CanvasRebuildRegistry;
using Engine::UI::CanvasRebuildStage;
using Engine::UI::DrivenProperty;
using Engine::UI::LayoutRebuilder;
using Engine::UI::PointerButton;
using Engine::UI::PointerEvent;
using Engine::UI::ScrollMechanics;
using Engine::UI::UiRect;

namespace {

Bounds BoxOf(const UiRect& rect)
{
    return Bounds(glm::vec3(rect.RectCenter(), 0.0f), glm::vec3(rect.RectSize(), 0.0f));
}

UiRect* RectOf(const CCUiScrollbar* scrollbar)
{
    return scrollbar != nullptr && scrollbar->IsAttached() ? dynamic_cast<UiRect*>(&scrollbar->GetTransform())
                                                           : nullptr;
}

// A setting from game code that the physics cannot work with is refused with an error line.
bool Acceptable(const char* name, float value, float low)
{
    if (std::isfinite(value) && value >= low) {
        return true;
    }
    ConsoleLog::Error("CCUiScrollRect: {0} {1} refused; it must be a finite number of at least {2}", name, value,
                      low);
    return false;
}

}  // namespace

CCUiScrollRect::CCUiScrollRect(const CCUiScrollRect& other)
    : Engine::Cloneable<CCUiScrollRect, Engine::Behaviour>(other),
      CanvasElement(other),
      UiRectListener(other),
      LayoutItem(other),
      LayoutController(other),
      m_Content(other.m_Content),
      m_Horizontal(other.m_Horizontal),
      m_Vertical(other.m_Vertical),
      m_MovementType(other.m_MovementType),
      m_Elasticity(other.m_Elasticity),
      m_Inertia(other.m_Inertia),
      m_DecelerationRate(other.m_DecelerationRate),
      m_ScrollSensitivity(other.m_ScrollSensitivity),
      m_Viewport(other.m_Viewport),
      m_HorizontalScrollbar(other.m_HorizontalScrollbar),
      m_VerticalScrollbar(other.m_VerticalScrollbar),
      m_HorizontalScrollbarVisibility(other.m_HorizontalScrollbarVisibility),
      m_VerticalScrollbarVisibility(other.m_VerticalScrollbarVisibility),
      m_HorizontalScrollbarSpacing(other.m_HorizontalScrollbarSpacing),
      m_VerticalScrollbarSpacing(other.m_VerticalScrollbarSpacing)
{
}

CCUiScrollRect::~CCUiScrollRect()
{
    if (m_Listening) {
        Listen(m_HorizontalScrollbar.Get(), 0, false);
        Listen(m_VerticalScrollbar.Get(), 1, false);
    }
}

void CCUiScrollRect::RemapReferences(const Engine::CloneMap& map)
{
    Behaviour::RemapReferences(map);
    map.Remap(m_Content);
    map.Remap(m_Viewport);
    map.Remap(m_HorizontalScrollbar);
    map.Remap(m_VerticalScrollbar);
    m_ViewRect.Reset();
    m_Rect.Reset();
}

const Engine::Transform* CCUiScrollRect::ElementTransform() const
{
    return IsAttached() ? &GetTransform() : nullptr;
}

bool CCUiScrollRect::IsActive() const
{
    return IsActiveAndEnabled() && m_Content.Get() != nullptr;
}

Engine::UI::ScrollSettings CCUiScrollRect::Settings() const
{
    return {m_Horizontal, m_Vertical, m_MovementType, m_Elasticity, m_Inertia, m_DecelerationRate};
}

// ---- properties ----

void CCUiScrollRect::SetContent(UiRect* content)
{
    m_Content = ObjectRef<UiRect>(content);
}

void CCUiScrollRect::SetMovementType(MovementType type)
{
    if (type != MovementType::Unrestricted && type != MovementType::Elastic && type != MovementType::Clamped) {
        ConsoleLog::Error("CCUiScrollRect: movement type {0} refused", static_cast<int>(type));
        return;
    }
    m_MovementType = type;
}

void CCUiScrollRect::SetElasticity(float seconds)
{
    if (Acceptable("elasticity", seconds, 0.0f)) {
        m_Elasticity = seconds;
    }
}

void CCUiScrollRect::SetDecelerationRate(float rate)
{
    if (Acceptable("decelerationRate", rate, 0.0f)) {
        m_DecelerationRate = rate;
    }
}

void CCUiScrollRect::SetScrollSensitivity(float sensitivity)
{
    if (Acceptable("scrollSensitivity", sensitivity, -std::numeric_limits<float>::max())) {
        m_ScrollSensitivity = sensitivity;
    }
}

void CCUiScrollRect::SetVelocity(const glm::vec2& velocity)
{
    if (!std::isfinite(velocity.x) || !std::isfinite(velocity.y)) {
        ConsoleLog::Error("CCUiScrollRect: velocity ({0}, {1}) refused; it must be finite", velocity.x, velocity.y);
        return;
    }
    m_Velocity = velocity;
}

void CCUiScrollRect::SetViewport(UiRect* viewport)
{
    m_Viewport = ObjectRef<UiRect>(viewport);
    // The resolved viewport follows the new setting.
    m_ViewRect.Reset();
    SetDirtyCaching();
}

void CCUiScrollRect::Listen(CCUiScrollbar* scrollbar, int axis, bool listen)
{
    if (scrollbar == nullptr) {
        return;
    }
    const CSLib::Utility::Delegate<float> handler =
        axis == 0 ? CSLib::Utility::Delegate<float>(this, &CCUiScrollRect::SetHorizontalNormalizedPosition)
                  : CSLib::Utility::Delegate<float>(this, &CCUiScrollRect::SetVerticalNormalizedPosition);
    if (listen) {
        scrollbar->onValueChanged().Add(handler);
    } else {
        scrollbar->onValueChanged().Remove(handler);
    }
}

void CCUiScrollRect::SetHorizontalScrollbar(CCUiScrollbar* scrollbar)
{
    if (m_Listening) {
        Listen(m_HorizontalScrollbar.Get(), 0, false);
    }
    m_HorizontalScrollbar = ObjectRef<CCUiScrollbar>(scrollbar);
    if (m_Listening) {
        Listen(scrollbar, 0, true);
    }
    SetDirtyCaching();
}

void CCUiScrollRect::SetVerticalScrollbar(CCUiScrollbar* scrollbar)
{
    if (m_Listening) {
        Listen(m_VerticalScrollbar.Get(), 1, false);
    }
    m_VerticalScrollbar = ObjectRef<CCUiScrollbar>(scrollbar);
    if (m_Listening) {
        Listen(scrollbar, 1, true);
    }
    SetDirtyCaching();
}

void CCUiScrollRect::SetHorizontalScrollbarVisibility(ScrollbarVisibility visibility)
{
    m_HorizontalScrollbarVisibility = visibility;
    SetDirtyCaching();
}

void CCUiScrollRect::SetVerticalScrollbarVisibility(ScrollbarVisibility visibility)
{
    m_VerticalScrollbarVisibility = visibility;
    SetDirtyCaching();
}

void CCUiScrollRect::SetHorizontalScrollbarSpacing(float spacing)
{
    if (Acceptable("horizontalScrollbarSpacing", spacing, -std::numeric_limits<float>::max())) {
        m_HorizontalScrollbarSpacing = spacing;
        SetDirty();
    }
}

void CCUiScrollRect::SetVerticalScrollbarSpacing(float spacing)
{
    if (Acceptable("verticalScrollbarSpacing", spacing, -std::numeric_limits<float>::max())) {
        m_VerticalScrollbarSpacing = spacing;
        SetDirty();
    }
}

UiRect* CCUiScrollRect::viewRect()
{
    if (m_ViewRect.Get() == nullptr) {
        m_ViewRect = m_Viewport.Get() != nullptr ? m_Viewport : ObjectRef<UiRect>(rectTransform());
    }
    return m_ViewRect.Get();
}

UiRect* CCUiScrollRect::rectTransform()
{
    if (m_Rect.Get() == nullptr && IsAttached()) {
        m_Rect = ObjectRef<UiRect>(dynamic_cast<UiRect*>(&GetTransform()));
    }
    return m_Rect.Get();
}

void CCUiScrollRect::StopMovement()
{
    m_Velocity = glm::vec2(0.0f);
}

void CCUiScrollRect::SetDirty()
{
    if (!IsActive()) {
        return;
    }
    if (UiRect* own = rectTransform()) {
        LayoutRebuilder::MarkLayoutForRebuild(*own);
    }
}

void CCUiScrollRect::SetDirtyCaching()
{
    if (!IsActive()) {
        return;
    }
    CanvasRebuildRegistry::RegisterForLayoutRebuild(*this);
    if (UiRect* own = rectTransform()) {
        LayoutRebuilder::MarkLayoutForRebuild(*own);
    }
}

void CCUiScrollRect::EnsureLayoutHasRebuilt()
{
    // Forcing canvases from inside a rebuild would run the pass re-entrantly.
    if (!m_HasRebuiltLayout && !CanvasRebuildRegistry::IsRebuilding()) {
        Engine::UI::Canvas::ForceUpdateCanvases();
    }
}

// ---- boxes and positions ----

Bounds CCUiScrollRect::GetBounds()
{
    UiRect* content = m_Content.Get();
    UiRect* view = viewRect();
    if (content == nullptr || view == nullptr) {
        return Bounds();
    }
    m_Corners = content->WorldCorners();
    const glm::mat4 toView = view->WorldToLocalMatrix();
    glm::vec3 min(std::numeric_limits<float>::max());
    glm::vec3 max(std::numeric_limits<float>::lowest());
    for (const glm::vec3& corner : m_Corners) {
        const glm::vec3 local = glm::vec3(toView * glm::vec4(corner, 1.0f));
        min = glm::min(min, local);
        max = glm::max(max, local);
    }
    return Bounds::FromMinMax(min, max);
}

void CCUiScrollRect::UpdateBounds()
{
    UiRect* view = viewRect();
    m_ViewBounds = view != nullptr ? BoxOf(*view) : Bounds();
    m_ContentBounds = GetBounds();
    UiRect* content = m_Content.Get();
    if (content == nullptr) {
        return;
    }
    m_ContentBounds = ScrollMechanics::AdjustBounds(m_ViewBounds, content->Pivot(), m_ContentBounds);
}

glm::vec2 CCUiScrollRect::CalculateOffset(const glm::vec2& delta) const
{
    return ScrollMechanics::CalculateOffset(m_ViewBounds, m_ContentBounds, Settings(), delta);
}

void CCUiScrollRect::SetContentAnchoredPosition(const glm::vec2& position)
{
    UiRect* content = m_Content.Get();
    if (content == nullptr) {
        return;
    }
    const glm::vec2 current = content->AnchoredPosition();
    glm::vec2 target = position;
    if (!m_Horizontal) {
        target.x = current.x;
    }
    if (!m_Vertical) {
        target.y = current.y;
    }
    if (!std::isfinite(target.x) || !std::isfinite(target.y)) {
        ConsoleLog::Error("CCUiScrollRect: content position ({0}, {1}) refused; it must be finite", target.x,
                          target.y);
        return;
    }
    if (ScrollMechanics::Approximately(target, current)) {
        return;
    }
    content->SetAnchoredPosition(target);
    UpdateBounds();
}

glm::vec2 CCUiScrollRect::normalizedPosition()
{
    return {horizontalNormalizedPosition(), verticalNormalizedPosition()};
}

void CCUiScrollRect::SetNormalizedPosition(const glm::vec2& position)
{
    SetNormalizedPosition(position.x, 0);
    SetNormalizedPosition(position.y, 1);
}

float CCUiScrollRect::horizontalNormalizedPosition()
{
    UpdateBounds();
    return ScrollMechanics::NormalizedPosition(m_ViewBounds, m_ContentBounds, 0);
}

void CCUiScrollRect::SetHorizontalNormalizedPosition(float value)
{
    SetNormalizedPosition(value, 0);
}

float CCUiScrollRect::verticalNormalizedPosition()
{
    UpdateBounds();
    return ScrollMechanics::NormalizedPosition(m_ViewBounds, m_ContentBounds, 1);
}

void CCUiScrollRect::SetVerticalNormalizedPosition(float value)
{
    SetNormalizedPosition(value, 1);
}

void CCUiScrollRect::SetNormalizedPosition(float value, int axis)
{
    if (m_UpdatingScrollbars) {
        return;
    }
    if (axis != 0 && axis != 1) {
        ConsoleLog::Error("CCUiScrollRect: axis {0} refused; use 0 (x) or 1 (y)", axis);
        return;
    }
    if (!std::isfinite(value)) {
        ConsoleLog::Error("CCUiScrollRect: normalized position {0} refused; it must be finite", value);
        return;
    }
    UiRect* content = m_Content.Get();
    if (content == nullptr) {
        return;
    }
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    glm::vec3 local = content->LocalPosition();
    const float newLocal =
        ScrollMechanics::LocalPositionForNormalized(m_ViewBounds, m_ContentBounds, axis, value, local[axis]);
    if (std::isfinite(newLocal) && std::fabs(local[axis] - newLocal) > 0.01f) {
        local[axis] = newLocal;
        content->SetLocalPosition(local);
        m_Velocity[axis] = 0.0f;
        UpdateBounds();
    }
}

bool CCUiScrollRect::hScrollingNeeded() const
{
    if (!Engine::Application::IsPlaying()) {
        return true;
    }
    return ScrollMechanics::ScrollingNeeded(m_ViewBounds, m_ContentBounds, 0);
}

bool CCUiScrollRect::vScrollingNeeded() const
{
    if (!Engine::Application::IsPlaying()) {
        return true;
    }
    return ScrollMechanics::ScrollingNeeded(m_ViewBounds, m_ContentBounds, 1);
}

// ---- pointer input ----

void CCUiScrollRect::OnPotentialDrag(PointerEvent& event)
{
    if (event.button == PointerButton::Left) {
        m_Velocity = glm::vec2(0.0f);
    }
}

void CCUiScrollRect::OnDragBegan(PointerEvent& event)
{
    UiRect* view = viewRect();
    if (event.button != PointerButton::Left || !IsActive() || view == nullptr) {
        return;
    }
    UpdateBounds();
    m_PointerStartLocalCursor = glm::vec2(0.0f);
    if (const std::optional<glm::vec2> local =
            Engine::UI::UiRectPoints::ScreenPointToLocalPoint(*view, event.position, event.pressCamera.Get())) {
        m_PointerStartLocalCursor = *local;
    }
    m_ContentStartPosition = m_Content->AnchoredPosition();
    m_Dragging = true;
}

void CCUiScrollRect::OnDragMoved(PointerEvent& event)
{
    UiRect* view = viewRect();
    if (event.button != PointerButton::Left || !IsActive() || view == nullptr) {
        return;
    }
    const std::optional<glm::vec2> local =
        Engine::UI::UiRectPoints::ScreenPointToLocalPoint(*view, event.position, event.pressCamera.Get());
    if (!local) {
        return;
    }
    UpdateBounds();
    SetContentAnchoredPosition(ScrollMechanics::DragPosition(m_ViewBounds, m_ContentBounds, Settings(),
                                                             m_Content->AnchoredPosition(), m_ContentStartPosition,
                                                             m_PointerStartLocalCursor, *local));
}

void CCUiScrollRect::OnDragEnded(PointerEvent& event)
{
    if (event.button == PointerButton::Left) {
        m_Dragging = false;
    }
}

void CCUiScrollRect::OnScrollWheel(PointerEvent& event)
{
    if (!IsActive()) {
        return;
    }
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    const glm::vec2 delta = ScrollMechanics::WheelDelta(event.scrollDelta, m_Horizontal, m_Vertical);
    const glm::vec2 anchored = m_Content->AnchoredPosition();
    glm::vec2 position = anchored + delta * m_ScrollSensitivity;
    if (m_MovementType == MovementType::Clamped) {
        position += CalculateOffset(position - anchored);
    }
    SetContentAnchoredPosition(position);
    UpdateBounds();
}

// ---- the frame ----

void CCUiScrollRect::LateUpdate()
{
    UiRect* content = m_Content.Get();
    if (content == nullptr) {
        return;
    }
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    const float dt = Engine::Time::UnscaledDeltaTime();
    const glm::vec2 offset = CalculateOffset(glm::vec2(0.0f));
    if (!m_Dragging && (offset != glm::vec2(0.0f) || m_Velocity != glm::vec2(0.0f))) {
        SetContentAnchoredPosition(ScrollMechanics::ReleasedStep(m_ViewBounds, m_ContentBounds, Settings(),
                                                                 content->AnchoredPosition(), offset, m_Velocity,
                                                                 dt));
    }
    if (m_Dragging && m_Inertia) {
        m_Velocity = ScrollMechanics::DragVelocity(m_Velocity, content->AnchoredPosition(), m_PrevPosition, dt);
    }
    if (!ScrollMechanics::Approximately(m_ViewBounds, m_PrevViewBounds) ||
        !ScrollMechanics::Approximately(m_ContentBounds, m_PrevContentBounds) ||
        !ScrollMechanics::Approximately(content->AnchoredPosition(), m_PrevPosition)) {
        UpdateScrollbars(offset);
        Engine::UI::ProfilerMarker::Scope marker("CUiScrollRect.value");
        const glm::vec2 position = normalizedPosition();
        CallbackGuard::Run("CCUiScrollRect", "onValueChanged", [this, position] { m_OnValueChanged.Invoke(position); });
        UpdatePrevData();
    }
    UpdateScrollbarVisibility();
}

void CCUiScrollRect::UpdatePrevData()
{
    UiRect* content = m_Content.Get();
    m_PrevPosition = content != nullptr ? content->AnchoredPosition() : glm::vec2(0.0f);
    m_PrevViewBounds = m_ViewBounds;
    m_PrevContentBounds = m_ContentBounds;
}

void CCUiScrollRect::UpdateScrollbars(const glm::vec2& /*offset*/)
{
    // A scrollbar answers a changed value with its event, which this component listens to; that
    // echo of its own position must not move the content (an elastic pull reads outside 0..1,
    // which the scrollbar clamps, and the echo would cut the pull short).
    m_UpdatingScrollbars = true;
    if (CCUiScrollbar* horizontal = m_HorizontalScrollbar.Get()) {
        horizontal->Set(horizontalNormalizedPosition(), true);
    }
    if (CCUiScrollbar* vertical = m_VerticalScrollbar.Get()) {
        vertical->Set(verticalNormalizedPosition(), true);
    }
    m_UpdatingScrollbars = false;
}

void CCUiScrollRect::UpdateOneScrollbarVisibility(bool needed, bool axisEnabled, ScrollbarVisibility visibility,
                                                  CCUiScrollbar* scrollbar)
{
    if (scrollbar == nullptr) {
        return;
    }
    const bool active = visibility == ScrollbarVisibility::Permanent ? axisEnabled : needed;
    Engine::SceneObject& object = scrollbar->Owner();
    if (object.ActiveSelf() != active) {
        object.SetActive(active);
    }
}

void CCUiScrollRect::UpdateScrollbarVisibility()
{
    UpdateOneScrollbarVisibility(vScrollingNeeded(), m_Vertical, m_VerticalScrollbarVisibility,
                                 m_VerticalScrollbar.Get());
    UpdateOneScrollbarVisibility(hScrollingNeeded(), m_Horizontal, m_HorizontalScrollbarVisibility,
                                 m_HorizontalScrollbar.Get());
}

// ---- canvas rebuild and layout ----

void CCUiScrollRect::UpdateCachedData()
{
    UiRect* horizontalRect = RectOf(m_HorizontalScrollbar.Get());
    UiRect* verticalRect = RectOf(m_VerticalScrollbar.Get());
    m_HorizontalScrollbarRect = ObjectRef<UiRect>(horizontalRect);
    m_VerticalScrollbarRect = ObjectRef<UiRect>(verticalRect);

    // Only direct children of this rectangle may be resized by it.
    UiRect* own = rectTransform();
    UiRect* view = viewRect();
    const bool viewIsChild = view != nullptr && own != nullptr && view->ParentRectTransform() == own;
    const bool horizontalIsChild = horizontalRect == nullptr || horizontalRect->ParentRectTransform() == own;
    const bool verticalIsChild = verticalRect == nullptr || verticalRect->ParentRectTransform() == own;
    const bool allAreChildren = viewIsChild && horizontalIsChild && verticalIsChild;

    m_HSliderExpand = allAreChildren && horizontalRect != nullptr &&
                      m_HorizontalScrollbarVisibility == ScrollbarVisibility::AutoHideAndExpandViewport;
    m_VSliderExpand = allAreChildren && verticalRect != nullptr &&
                      m_VerticalScrollbarVisibility == ScrollbarVisibility::AutoHideAndExpandViewport;
    m_HSliderHeight = horizontalRect != nullptr ? horizontalRect->RectHeight() : 0.0f;
    m_VSliderWidth = verticalRect != nullptr ? verticalRect->RectWidth() : 0.0f;
}

void CCUiScrollRect::Rebuild(CanvasRebuildStage stage)
{
    if (stage == CanvasRebuildStage::PreLayout) {
        UpdateCachedData();
    }
    if (stage == CanvasRebuildStage::PostLayout) {
        UpdateBounds();
        UpdateScrollbars(glm::vec2(0.0f));
        UpdatePrevData();
        m_HasRebuiltLayout = true;
    }
}

void CCUiScrollRect::SetLayoutHorizontal()
{
    m_Tracker.Clear();
    UiRect* view = viewRect();
    UiRect* content = m_Content.Get();
    if (view == nullptr) {
        return;
    }
    auto measure = [this, view] {
        m_ViewBounds = BoxOf(*view);
        m_ContentBounds = GetBounds();
    };
    const float verticalRoom = -(m_VSliderWidth + m_VerticalScrollbarSpacing);
    if (m_HSliderExpand || m_VSliderExpand) {
        m_Tracker.Add(*view, DrivenProperty::AnchoredPositionX | DrivenProperty::AnchoredPositionY |
                                 DrivenProperty::AnchorMinX | DrivenProperty::AnchorMinY |
                                 DrivenProperty::AnchorMaxX | DrivenProperty::AnchorMaxY |
                                 DrivenProperty::SizeDeltaX | DrivenProperty::SizeDeltaY);
        // The viewport fills the component, then gives room to the scrollbars that are needed.
        view->SetAnchorMin(glm::vec2(0.0f));
        view->SetAnchorMax(glm::vec2(1.0f));
        view->SetSizeDelta(glm::vec2(0.0f));
        view->SetAnchoredPosition(glm::vec2(0.0f));
        if (content != nullptr) {
            LayoutRebuilder::ForceRebuildLayoutImmediate(*content);
        }
        measure();
    }
    if (m_VSliderExpand && vScrollingNeeded()) {
        view->SetSizeDelta(glm::vec2(verticalRoom, view->SizeDelta().y));
        if (content != nullptr) {
            LayoutRebuilder::ForceRebuildLayoutImmediate(*content);
        }
        measure();
    }
    if (m_HSliderExpand && hScrollingNeeded()) {
        view->SetSizeDelta(glm::vec2(view->SizeDelta().x, -(m_HSliderHeight + m_HorizontalScrollbarSpacing)));
        measure();
    }
    // The vertical scrollbar may be needed only because the horizontal one took its room.
    if (m_VSliderExpand && vScrollingNeeded() && view->SizeDelta().x == 0.0f && view->SizeDelta().y < 0.0f) {
        view->SetSizeDelta(glm::vec2(verticalRoom, view->SizeDelta().y));
    }
}

void CCUiScrollRect::SetLayoutVertical()
{
    UpdateScrollbarLayout();
    if (UiRect* view = viewRect()) {
        m_ViewBounds = BoxOf(*view);
    }
    m_ContentBounds = GetBounds();
}

void CCUiScrollRect::UpdateScrollbarLayout()
{
    if (UiRect* horizontal = m_HorizontalScrollbarRect.Get(); m_VSliderExpand && horizontal != nullptr) {
        m_Tracker.Add(*horizontal, DrivenProperty::AnchoredPositionX | DrivenProperty::AnchorMinX |
                                       DrivenProperty::AnchorMaxX | DrivenProperty::SizeDeltaX);
        horizontal->SetAnchorMin(glm::vec2(0.0f, horizontal->AnchorMin().y));
        horizontal->SetAnchorMax(glm::vec2(1.0f, horizontal->AnchorMax().y));
        horizontal->SetAnchoredPosition(glm::vec2(0.0f, horizontal->AnchoredPosition().y));
        const float width = vScrollingNeeded() ? -(m_VerticalScrollbarSpacing + m_VSliderWidth) : 0.0f;
        horizontal->SetSizeDelta(glm::vec2(width, horizontal->SizeDelta().y));
    }
    if (UiRect* vertical = m_VerticalScrollbarRect.Get(); m_HSliderExpand && vertical != nullptr) {
        m_Tracker.Add(*vertical, DrivenProperty::AnchoredPositionY | DrivenProperty::AnchorMinY |
                                     DrivenProperty::AnchorMaxY | DrivenProperty::SizeDeltaY);
        vertical->SetAnchorMin(glm::vec2(vertical->AnchorMin().x, 0.0f));
        vertical->SetAnchorMax(glm::vec2(vertical->AnchorMax().x, 1.0f));
        vertical->SetAnchoredPosition(glm::vec2(vertical->AnchoredPosition().x, 0.0f));
        const float height = hScrollingNeeded() ? -(m_HSliderHeight + m_HorizontalScrollbarSpacing) : 0.0f;
        vertical->SetSizeDelta(glm::vec2(vertical->SizeDelta().x, height));
    }
}

// ---- lifecycle ----

void CCUiScrollRect::OnEnable()
{
    m_Listening = true;
    Listen(m_HorizontalScrollbar.Get(), 0, true);
    Listen(m_VerticalScrollbar.Get(), 1, true);
    CanvasRebuildRegistry::RegisterForLayoutRebuild(*this);
    // Its viewport and scrollbars are placed in the layout pass of its rectangle.
    SetDirty();
}

void CCUiScrollRect::OnDisable()
{
    CanvasRebuildRegistry::Unregister(*this);
    Listen(m_HorizontalScrollbar.Get(), 0, false);
    Listen(m_VerticalScrollbar.Get(), 1, false);
    m_Listening = false;
    m_HasRebuiltLayout = false;
    m_Tracker.Clear();
    m_Velocity = glm::vec2(0.0f);
    if (UiRect* own = rectTransform()) {
        LayoutRebuilder::MarkLayoutForRebuild(*own);
    }
}

void CCUiScrollRect::OnRectDimensionsChanged()
{
    SetDirty();
}

}  // namespace UDLib::UI
