#pragma once

#include <array>

#include <glm/glm.hpp>

#include "cslib/utility/Event.h"
#include "engine/core/Behaviour.h"
#include "engine/core/ObjectRef.h"
#include "engine/ui/CanvasElement.h"
#include "engine/ui/DrivenRectProperties.h"
#include "engine/ui/LayoutController.h"
#include "engine/ui/LayoutItem.h"
#include "engine/ui/ScrollMechanics.h"
#include "engine/ui/UiEventReceivers.h"
#include "engine/ui/UiRect.h"
#include "engine/world/Bounds.h"
#include "udlib/ui/CCUiScrollbar.h"
#include "udlib/ui/MovementType.h"
#include "udlib/ui/ScrollbarVisibility.h"

namespace UDLib::UI {

// The library's scroll view: moves a content rectangle inside a viewport rectangle when the user
// drags (left button), turns the wheel, moves one of its CCUiScrollbar, or code sets a normalized
// position. At the content's edges the movement is free, springs back (Elastic) or stops
// (Clamped); a released drag coasts and decelerates. The physics is the engine's ScrollMechanics,
// shared with the engine's standard scroll view. The scrollbars follow the position, may hide
// when nothing needs scrolling and may shrink the viewport to make room for themselves.
//
//   auto& scroll = panel.AddComponent<UDLib::UI::CCUiScrollRect>();
//   scroll.SetContent(&list); scroll.SetVerticalScrollbar(&bar); scroll.SetVerticalNormalizedPosition(1.0f);
//
// Boxes are in the viewport's local space. Each late step springs back or coasts when not
// dragging, measures the velocity while dragging, updates the scrollbars and raises the value
// event when the position or a box changed, then shows or hides the scrollbars.
class CCUiScrollRect : public Engine::Cloneable<CCUiScrollRect, Engine::Behaviour>,
                       public Engine::UI::CanvasElement,
                       public Engine::UI::UiRectListener,
                       public Engine::UI::LayoutItem,
                       public Engine::UI::LayoutController,
                       public Engine::UI::PotentialDragReceiver,
                       public Engine::UI::DragBeginReceiver,
                       public Engine::UI::DragReceiver,
                       public Engine::UI::DragEndReceiver,
                       public Engine::UI::ScrollWheelReceiver {
public:
    // Raised with the normalized position; listeners are removed by (target, method).
    using ScrollRectEvent = CSLib::Utility::Event<glm::vec2>;

    CCUiScrollRect() = default;
    CCUiScrollRect(const CCUiScrollRect& other);
    ~CCUiScrollRect() override;

    // ---- properties ----
    Engine::UI::UiRect* content() const { return m_Content.Get(); }
    void SetContent(Engine::UI::UiRect* content);
    bool horizontal() const { return m_Horizontal; }
    void SetHorizontal(bool horizontal) { m_Horizontal = horizontal; }
    bool vertical() const { return m_Vertical; }
    void SetVertical(bool vertical) { m_Vertical = vertical; }
    MovementType movementType() const { return m_MovementType; }
    void SetMovementType(MovementType type);
    // Smoothing time (s) of the elastic spring-back.
    float elasticity() const { return m_Elasticity; }
    void SetElasticity(float seconds);
    bool inertia() const { return m_Inertia; }
    void SetInertia(bool inertia) { m_Inertia = inertia; }
    // Fraction of the velocity kept after one second of coasting.
    float decelerationRate() const { return m_DecelerationRate; }
    void SetDecelerationRate(float rate);
    // Content units per wheel unit.
    float scrollSensitivity() const { return m_ScrollSensitivity; }
    void SetScrollSensitivity(float sensitivity);
    // Content units per second.
    const glm::vec2& velocity() const { return m_Velocity; }
    void SetVelocity(const glm::vec2& velocity);
    ScrollRectEvent& onValueChanged() { return m_OnValueChanged; }
    void SetOnValueChanged(const ScrollRectEvent& event) { m_OnValueChanged = event; }

    // The visible window; when none, the component's own rectangle.
    Engine::UI::UiRect* viewport() const { return m_Viewport.Get(); }
    void SetViewport(Engine::UI::UiRect* viewport);
    CCUiScrollbar* horizontalScrollbar() const { return m_HorizontalScrollbar.Get(); }
    // Moves this component's listener from the old scrollbar's value event to the new one's.
    void SetHorizontalScrollbar(CCUiScrollbar* scrollbar);
    CCUiScrollbar* verticalScrollbar() const { return m_VerticalScrollbar.Get(); }
    void SetVerticalScrollbar(CCUiScrollbar* scrollbar);
    ScrollbarVisibility horizontalScrollbarVisibility() const { return m_HorizontalScrollbarVisibility; }
    void SetHorizontalScrollbarVisibility(ScrollbarVisibility visibility);
    ScrollbarVisibility verticalScrollbarVisibility() const { return m_VerticalScrollbarVisibility; }
    void SetVerticalScrollbarVisibility(ScrollbarVisibility visibility);
    // Gap between the viewport and a scrollbar that shrinks it.
    float horizontalScrollbarSpacing() const { return m_HorizontalScrollbarSpacing; }
    void SetHorizontalScrollbarSpacing(float spacing);
    float verticalScrollbarSpacing() const { return m_VerticalScrollbarSpacing; }
    void SetVerticalScrollbarSpacing(float spacing);

    // The resolved viewport (cached once resolved).
    Engine::UI::UiRect* viewRect();
    // The component's own rectangle (cached).
    Engine::UI::UiRect* rectTransform();
    bool hScrollingNeeded() const;
    bool vScrollingNeeded() const;

    // 0 when the content's minimum edge (left, bottom) is at the viewport's minimum edge.
    glm::vec2 normalizedPosition();
    void SetNormalizedPosition(const glm::vec2& position);
    float horizontalNormalizedPosition();
    void SetHorizontalNormalizedPosition(float value);
    float verticalNormalizedPosition();
    void SetVerticalNormalizedPosition(float value);
    // Moves the content so that `axis` (0 = x, 1 = y) shows `value`; not clamped (an elastic view
    // springs back from values outside 0..1). A move of at most 0.01 units does nothing.
    virtual void SetNormalizedPosition(float value, int axis);

    bool Dragging() const { return m_Dragging; }
    const Engine::Bounds& ContentBounds() const { return m_ContentBounds; }
    const Engine::Bounds& ViewBounds() const { return m_ViewBounds; }
    // The viewport and scrollbar properties this component drives.
    const Engine::UI::DrivenRectProperties& Tracker() const { return m_Tracker; }

    // ---- operations ----
    // The behaviour is active and there is content.
    bool IsActive() const;
    virtual void StopMovement();
    void SetDirty();
    void SetDirtyCaching();

    // Layout element: takes no part in its parent's layout.
    float MinWidth() const override { return -1.0f; }
    float PreferredWidth() const override { return -1.0f; }
    float FlexibleWidth() const override { return -1.0f; }
    float MinHeight() const override { return -1.0f; }
    float PreferredHeight() const override { return -1.0f; }
    float FlexibleHeight() const override { return -1.0f; }
    int LayoutPriority() const override { return -1; }
    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    // Layout controller: places the viewport and the scrollbars that expand.
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;

    void Rebuild(Engine::UI::CanvasRebuildStage stage) override;
    void LayoutComplete() override {}
    void GraphicUpdateComplete() override {}
    bool IsElementAlive() const override { return !IsDestroyed(); }
    const Engine::Transform* ElementTransform() const override;

    void OnScrollWheel(Engine::UI::PointerEvent& event) override;
    void OnPotentialDrag(Engine::UI::PointerEvent& event) override;
    void OnDragBegan(Engine::UI::PointerEvent& event) override;
    void OnDragEnded(Engine::UI::PointerEvent& event) override;
    void OnDragMoved(Engine::UI::PointerEvent& event) override;
    void OnRectDimensionsChanged() override;

    void RemapReferences(const Engine::CloneMap& map) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

    // Subclasses hook in here: every move of the content goes through it.
    virtual void SetContentAnchoredPosition(const glm::vec2& position);

    // The settings the shared physics reads, from this component's fields.
    Engine::UI::ScrollSettings Settings() const;
    glm::vec2 CalculateOffset(const glm::vec2& delta) const;
    void UpdateBounds();
    Engine::Bounds GetBounds();
    void EnsureLayoutHasRebuilt();
    void UpdateCachedData();
    void UpdateScrollbars(const glm::vec2& offset);
    void UpdatePrevData();
    void UpdateScrollbarVisibility();
    void UpdateScrollbarLayout();

    Engine::ObjectRef<Engine::UI::UiRect> m_Content;
    bool m_Horizontal = true;
    bool m_Vertical = true;
    MovementType m_MovementType = MovementType::Elastic;
    float m_Elasticity = 0.1f;
    bool m_Inertia = true;
    float m_DecelerationRate = 0.135f;
    float m_ScrollSensitivity = 1.0f;
    Engine::ObjectRef<Engine::UI::UiRect> m_Viewport;
    Engine::ObjectRef<CCUiScrollbar> m_HorizontalScrollbar;
    Engine::ObjectRef<CCUiScrollbar> m_VerticalScrollbar;
    ScrollbarVisibility m_HorizontalScrollbarVisibility = ScrollbarVisibility::Permanent;
    ScrollbarVisibility m_VerticalScrollbarVisibility = ScrollbarVisibility::Permanent;
    float m_HorizontalScrollbarSpacing = 0.0f;
    float m_VerticalScrollbarSpacing = 0.0f;
    ScrollRectEvent m_OnValueChanged;

    glm::vec2 m_PointerStartLocalCursor{0.0f};
    glm::vec2 m_ContentStartPosition{0.0f};
    Engine::ObjectRef<Engine::UI::UiRect> m_ViewRect;
    Engine::Bounds m_ContentBounds;
    Engine::Bounds m_ViewBounds;
    glm::vec2 m_Velocity{0.0f};
    bool m_Dragging = false;
    glm::vec2 m_PrevPosition{0.0f};
    Engine::Bounds m_PrevContentBounds;
    Engine::Bounds m_PrevViewBounds;
    bool m_HasRebuiltLayout = false;
    bool m_HSliderExpand = false;
    bool m_VSliderExpand = false;
    float m_HSliderHeight = 0.0f;
    float m_VSliderWidth = 0.0f;
    Engine::ObjectRef<Engine::UI::UiRect> m_Rect;
    Engine::ObjectRef<Engine::UI::UiRect> m_HorizontalScrollbarRect;
    Engine::ObjectRef<Engine::UI::UiRect> m_VerticalScrollbarRect;
    Engine::UI::DrivenRectProperties m_Tracker;
    std::array<glm::vec3, 4> m_Corners{};

private:
    void Listen(CCUiScrollbar* scrollbar, int axis, bool listen);
    static void UpdateOneScrollbarVisibility(bool needed, bool axisEnabled, ScrollbarVisibility visibility,
                                             CCUiScrollbar* scrollbar);

    // Set while this component writes its position into the scrollbars, so their echo (a clamped
    // value) does not move the content.
    bool m_UpdatingScrollbars = false;
    // Listening to the scrollbars' value events (between enable and disable).
    bool m_Listening = false;
};

}  // namespace UDLib::UI
