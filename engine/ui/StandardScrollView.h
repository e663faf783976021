#pragma once

#include <string_view>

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

namespace Engine::UI {

class StandardScrollbar;

// Moves a content rectangle inside a viewport rectangle when the user drags (left button), turns
// the wheel, moves a scrollbar, or code sets a normalized position. At the content's edges the
// movement is free, springs back (Elastic) or stops (Clamped); a released drag coasts with
// inertia. The movement itself is ScrollMechanics'. Up to two scrollbars follow the position,
// may hide when nothing needs scrolling, and may shrink the viewport to make room for themselves.
//
//   auto& view = panel.AddComponent<Engine::UI::StandardScrollView>();
//   view.SetContent(&list); view.SetVerticalScrollbar(&bar); view.SetVerticalNormalizedPosition(1.0f);
//
// Boxes are in the viewport's local space. Per frame (late update): spring back or coast when not
// dragging, measure the velocity while dragging, update the scrollbars and raise the value event
// when the position or a box changed, then show or hide the scrollbars.
class StandardScrollView : public Cloneable<StandardScrollView, Behaviour>,
                           public CanvasElement,
                           public UiRectListener,
                           public LayoutItem,
                           public LayoutController,
                           public PotentialDragReceiver,
                           public DragBeginReceiver,
                           public DragReceiver,
                           public DragEndReceiver,
                           public ScrollWheelReceiver {
public:
    StandardScrollView() = default;
    StandardScrollView(const StandardScrollView& other);
    ~StandardScrollView() override;

    UiRect* Content() const { return m_content.Get(); }
    void SetContent(UiRect* content) { m_content = ObjectRef<UiRect>(content); }
    bool Horizontal() const { return m_settings.horizontal; }
    void SetHorizontal(bool horizontal) { m_settings.horizontal = horizontal; }
    bool Vertical() const { return m_settings.vertical; }
    void SetVertical(bool vertical) { m_settings.vertical = vertical; }
    // The setters below refuse what the physics cannot work with (a movement type outside the
    // three, numbers that are not finite, a negative elasticity or deceleration rate), saying so
    // through ReportRefusal.
    MovementType GetMovementType() const { return m_settings.movementType; }
    void SetMovementType(MovementType type);
    // Smoothing time (s) of the elastic spring-back.
    float Elasticity() const { return m_settings.elasticity; }
    void SetElasticity(float seconds);
    bool Inertia() const { return m_settings.inertia; }
    void SetInertia(bool inertia) { m_settings.inertia = inertia; }
    // Fraction of the velocity kept after one second of coasting.
    float DecelerationRate() const { return m_settings.decelerationRate; }
    void SetDecelerationRate(float rate);
    // Content units per wheel unit.
    float ScrollSensitivity() const { return m_scrollSensitivity; }
    void SetScrollSensitivity(float sensitivity);
    // Content units per second.
    const glm::vec2& Velocity() const { return m_velocity; }
    void SetVelocity(const glm::vec2& velocity);
    const ScrollSettings& Settings() const { return m_settings; }

    // The visible window; when none is set, the view's own rectangle.
    UiRect* Viewport() const { return m_viewport.Get(); }
    void SetViewport(UiRect* viewport);
    // The resolved viewport (cached once resolved).
    UiRect* ViewRect();

    StandardScrollbar* HorizontalScrollbar() const { return m_horizontalScrollbar.Get(); }
    // Moves this view's listener from the old scrollbar's value event to the new one's.
    void SetHorizontalScrollbar(StandardScrollbar* scrollbar);
    StandardScrollbar* VerticalScrollbar() const { return m_verticalScrollbar.Get(); }
    void SetVerticalScrollbar(StandardScrollbar* scrollbar);
    ScrollbarVisibility HorizontalScrollbarVisibility() const { return m_horizontalScrollbarVisibility; }
    void SetHorizontalScrollbarVisibility(ScrollbarVisibility visibility);
    ScrollbarVisibility VerticalScrollbarVisibility() const { return m_verticalScrollbarVisibility; }
    void SetVerticalScrollbarVisibility(ScrollbarVisibility visibility);
    // Gap between the viewport and a scrollbar that shrinks it.
    float HorizontalScrollbarSpacing() const { return m_horizontalScrollbarSpacing; }
    void SetHorizontalScrollbarSpacing(float spacing);
    float VerticalScrollbarSpacing() const { return m_verticalScrollbarSpacing; }
    void SetVerticalScrollbarSpacing(float spacing);

    // Raised with the normalized position in frames in which the position or a box changed.
    CSLib::Utility::Event<glm::vec2>& OnValueChanged() { return m_onValueChanged; }

    // 0 when the content's minimum edge (left, bottom) is at the viewport's minimum edge.
    glm::vec2 NormalizedPosition();
    void SetNormalizedPosition(const glm::vec2& position);
    // Virtual so that a view with another sense of position (a recycling list) answers its own.
    virtual float HorizontalNormalizedPosition();
    void SetHorizontalNormalizedPosition(float value) { SetNormalizedPosition(value, RectAxis::Horizontal); }
    virtual float VerticalNormalizedPosition();
    void SetVerticalNormalizedPosition(float value) { SetNormalizedPosition(value, RectAxis::Vertical); }
    // Moves the content so that `axis` shows `value`; not clamped (an elastic view springs back
    // from values outside 0..1). A move under 0.01 units does nothing.
    virtual void SetNormalizedPosition(float value, RectAxis axis);

    // The content box is wider (taller) than the view box by more than 0.01. Virtual so that a
    // view may answer otherwise outside play mode.
    virtual bool HScrollingNeeded() const;
    virtual bool VScrollingNeeded() const;
    bool IsDragging() const { return m_dragging; }
    const Bounds& ContentBounds() const { return m_contentBounds; }
    const Bounds& ViewBounds() const { return m_viewBounds; }

    virtual void StopMovement() { m_velocity = glm::vec2(0.0f); }
    // An active view with content.
    bool IsActive() const;

    // Layout roles: the view takes no part in its parent's layout (every size and the priority
    // read -1) and places its viewport and scrollbars when the layout of its rectangle runs.
    float MinWidth() const override { return -1.0f; }
    float PreferredWidth() const override { return -1.0f; }
    float FlexibleWidth() const override { return -1.0f; }
    float MinHeight() const override { return -1.0f; }
    float PreferredHeight() const override { return -1.0f; }
    float FlexibleHeight() const override { return -1.0f; }
    int LayoutPriority() const override { return -1; }
    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
    // The viewport and scrollbar properties this view drives.
    const DrivenRectProperties& Tracker() const { return m_tracker; }

    void OnPotentialDrag(PointerEvent& event) override;
    void OnDragBegan(PointerEvent& event) override;
    void OnDragMoved(PointerEvent& event) override;
    void OnDragEnded(PointerEvent& event) override;
    void OnScrollWheel(PointerEvent& event) override;
    void OnRectDimensionsChanged() override;

    void Rebuild(CanvasRebuildStage stage) override;
    bool IsElementAlive() const override { return !IsDestroyed(); }
    const Transform* ElementTransform() const override;

    void RemapReferences(const CloneMap& map) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

    // Every move of the content goes through here; a position that is not finite is refused.
    virtual void SetContentAnchoredPosition(const glm::vec2& position);
    void UpdateBounds();
    Bounds GetBounds();
    // The box of `rect`'s world corners in the viewport's local space.
    Bounds BoundsInView(const UiRect& rect);
    void EnsureLayoutHasRebuilt();
    void SetDirty();
    void SetDirtyCaching();
    UiRect* OwnRect() const;
    // Writes the position into the scrollbars; `offset` is the content's distance past its limits
    // (unused here; a subclass may size the handles by it).
    virtual void UpdateScrollbars(const glm::vec2& offset);
    void UpdatePrevData();
    virtual void UpdateScrollbarVisibility();
    // Raises the value event in a late step that saw a change (under a profiler marker); a
    // subclass may name its marker and guard its listeners.
    virtual void RaiseValueChanged(const glm::vec2& normalizedPosition);
    // Says why a setting or call was refused (a warning naming this view); a subclass names itself.
    virtual void ReportRefusal(std::string_view text) const;
    void UpdateCachedData();
    void UpdateScrollbarLayout();

    // The movement state, shared with subclasses that run their own frame step.
    ScrollSettings m_settings;
    glm::vec2 m_pointerStartLocalCursor{0.0f};
    glm::vec2 m_contentStartPosition{0.0f};
    Bounds m_contentBounds;
    Bounds m_viewBounds;
    glm::vec2 m_velocity{0.0f};
    bool m_dragging = false;
    glm::vec2 m_prevPosition{0.0f};
    Bounds m_prevContentBounds;
    Bounds m_prevViewBounds;
    bool m_hasRebuiltLayout = false;
    // Set while this view writes its position into the scrollbars, so their echo does not move it.
    bool m_updatingScrollbars = false;

private:
    // A finite value, not negative when `nonNegative`; otherwise refused.
    bool Accepts(std::string_view name, float value, bool nonNegative) const;
    void ListenTo(StandardScrollbar* scrollbar, RectAxis axis, bool listen);
    static void UpdateOneScrollbarVisibility(bool needed, bool axisEnabled, ScrollbarVisibility visibility,
                                             StandardScrollbar* scrollbar);

    ObjectRef<UiRect> m_content;
    float m_scrollSensitivity = 1.0f;
    ObjectRef<UiRect> m_viewport;
    ObjectRef<StandardScrollbar> m_horizontalScrollbar;
    ObjectRef<StandardScrollbar> m_verticalScrollbar;
    ScrollbarVisibility m_horizontalScrollbarVisibility = ScrollbarVisibility::Permanent;
    ScrollbarVisibility m_verticalScrollbarVisibility = ScrollbarVisibility::Permanent;
    float m_horizontalScrollbarSpacing = 0.0f;
    float m_verticalScrollbarSpacing = 0.0f;
    CSLib::Utility::Event<glm::vec2> m_onValueChanged;

    ObjectRef<UiRect> m_viewRect;
    bool m_hSliderExpand = false;
    bool m_vSliderExpand = false;
    float m_hSliderHeight = 0.0f;
    float m_vSliderWidth = 0.0f;
    ObjectRef<UiRect> m_horizontalScrollbarRect;
    ObjectRef<UiRect> m_verticalScrollbarRect;
    DrivenRectProperties m_tracker;
    // Listening to the scrollbars' value events (between enable and disable).
    bool m_listening = false;
};

}  // namespace Engine::UI
