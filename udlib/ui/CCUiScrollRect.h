#pragma once

#include <string_view>

#include <glm/glm.hpp>

#include "cslib/utility/Event.h"
#include "engine/ui/StandardScrollView.h"
#include "engine/ui/UiRect.h"
#include "udlib/ui/CCUiScrollbar.h"
#include "udlib/ui/MovementType.h"
#include "udlib/ui/ScrollbarVisibility.h"

namespace UDLib::UI {

// The library's scroll view: moves a content rectangle inside a viewport rectangle when the user
// drags (left button), turns the wheel, moves one of its CCUiScrollbar, or code sets a normalized
// position. At the content's edges the movement is free, springs back (Elastic) or stops
// (Clamped); a released drag coasts and decelerates. The scrollbars follow the position, may hide
// when nothing needs scrolling and may shrink the viewport to make room for themselves.
//
//   auto& scroll = panel.AddComponent<UDLib::UI::CCUiScrollRect>();
//   scroll.SetContent(&list); scroll.SetVerticalScrollbar(&bar); scroll.SetVerticalNormalizedPosition(1.0f);
//
// All of that is the engine's standard scroll view, which holds the state and runs the bounds,
// the frame step, the input, the viewport expansion and the scrollbar layout. This component adds
// its names (the setters, SetNormalizedPosition and the scrollbar listeners are the base's), its
// scrollbar type, "both axes need scrolling" outside play mode, the profiler marker
// "CUiScrollRect.value" around guarded value listeners, and error lines naming itself.
class CCUiScrollRect : public Engine::Cloneable<CCUiScrollRect, Engine::UI::StandardScrollView> {
public:
    // Raised with the normalized position; listeners are removed by (target, method).
    using ScrollRectEvent = CSLib::Utility::Event<glm::vec2>;

    // ---- properties: getters under the component's names over the base's settings ----
    Engine::UI::UiRect* content() const { return Content(); }
    bool horizontal() const { return Horizontal(); }
    bool vertical() const { return Vertical(); }
    MovementType movementType() const { return GetMovementType(); }
    // Smoothing time (s) of the elastic spring-back.
    float elasticity() const { return Elasticity(); }
    bool inertia() const { return Inertia(); }
    // Fraction of the velocity kept after one second of coasting.
    float decelerationRate() const { return DecelerationRate(); }
    // Content units per wheel unit.
    float scrollSensitivity() const { return ScrollSensitivity(); }
    // Content units per second.
    const glm::vec2& velocity() const { return Velocity(); }
    ScrollRectEvent& onValueChanged() { return OnValueChanged(); }
    void SetOnValueChanged(const ScrollRectEvent& event) { OnValueChanged() = event; }

    // The visible window; when none, the component's own rectangle.
    Engine::UI::UiRect* viewport() const { return Viewport(); }
    // The scrollbars are held by the base; a plain standard scrollbar set through it reads null here.
    CCUiScrollbar* horizontalScrollbar() const;
    // Moves this component's listener from the old scrollbar's value event to the new one's.
    void SetHorizontalScrollbar(CCUiScrollbar* scrollbar) { StandardScrollView::SetHorizontalScrollbar(scrollbar); }
    CCUiScrollbar* verticalScrollbar() const;
    void SetVerticalScrollbar(CCUiScrollbar* scrollbar) { StandardScrollView::SetVerticalScrollbar(scrollbar); }
    ScrollbarVisibility horizontalScrollbarVisibility() const { return HorizontalScrollbarVisibility(); }
    ScrollbarVisibility verticalScrollbarVisibility() const { return VerticalScrollbarVisibility(); }
    // Gap between the viewport and a scrollbar that shrinks it.
    float horizontalScrollbarSpacing() const { return HorizontalScrollbarSpacing(); }
    float verticalScrollbarSpacing() const { return VerticalScrollbarSpacing(); }

    // The resolved viewport (cached once resolved).
    Engine::UI::UiRect* viewRect() { return ViewRect(); }
    // The component's own rectangle.
    Engine::UI::UiRect* rectTransform() const { return OwnRect(); }
    bool hScrollingNeeded() const { return HScrollingNeeded(); }
    bool vScrollingNeeded() const { return VScrollingNeeded(); }
    // Outside play mode both answer true.
    bool HScrollingNeeded() const override;
    bool VScrollingNeeded() const override;

    // 0 when the content's minimum edge (left, bottom) is at the viewport's minimum edge.
    glm::vec2 normalizedPosition() { return NormalizedPosition(); }
    float horizontalNormalizedPosition() { return HorizontalNormalizedPosition(); }
    float verticalNormalizedPosition() { return VerticalNormalizedPosition(); }

    bool Dragging() const { return IsDragging(); }

    // Operations the component offers to game code.
    using StandardScrollView::EnsureLayoutHasRebuilt;
    using StandardScrollView::SetDirty;
    using StandardScrollView::SetDirtyCaching;

protected:
    // Under the marker "CUiScrollRect.value"; a throwing listener is logged and the change still
    // counts as seen.
    void RaiseValueChanged(const glm::vec2& normalizedPosition) override;
    void ReportRefusal(std::string_view text) const override;
};

}  // namespace UDLib::UI
