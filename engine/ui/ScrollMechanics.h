#pragma once

#include <glm/glm.hpp>

#include "engine/ui/UiRect.h"
#include "engine/world/Bounds.h"

namespace Engine::UI {

// What a scroll view does where its content meets the viewport's edges.
enum class MovementType : int {
    Unrestricted = 0,  // the content moves freely
    Elastic = 1,       // it may be pulled past an edge and springs back
    Clamped = 2,       // it stops at the edge
};

// When a scroll view's scrollbar is shown.
enum class ScrollbarVisibility : int {
    Permanent = 0,                  // whenever its axis may move
    AutoHide = 1,                   // only while the content needs scrolling on its axis
    AutoHideAndExpandViewport = 2,  // like AutoHide, and the viewport shrinks to make room for it
};

// The movement settings the shared mechanics read.
struct ScrollSettings {
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;  // smoothing time (s) of the elastic spring-back
    bool inertia = true;
    float decelerationRate = 0.135f;  // fraction of the velocity kept after one second
    float rubberScale = 1.0f;         // multiplier of the rubber band's displacement under a drag
};

// The movement physics every scroll view shares: the offset that brings content back inside its
// limits, the rubber band, the critically damped spring step and the inertia step. Pure functions
// on boxes in the viewport's local space (z ignored); the scroll views own the state.
//
//   glm::vec2 offset = ScrollMechanics::CalculateOffset(view, content, settings, glm::vec2(0.0f));
//   position = ScrollMechanics::ReleasedStep(view, content, settings, position, offset, velocity, dt);
class ScrollMechanics {
public:
    ScrollMechanics() = delete;

    // Squared distance below 9.99999944e-11.
    static bool Approximately(const glm::vec2& left, const glm::vec2& right);
    static bool Approximately(const glm::vec3& left, const glm::vec3& right);
    static bool Approximately(const Bounds& left, const Bounds& right);

    // The content box widened to at least the viewport's size on each axis, its centre moved by
    // the content's pivot so that the pivot's point stays where it is.
    static Bounds AdjustBounds(const Bounds& view, const glm::vec2& contentPivot, Bounds content);

    // How far the content box, shifted by `delta`, must move to be back inside its limits; zero
    // for Unrestricted and on disabled axes. Horizontally the minimum edge is tested first,
    // vertically the maximum edge.
    static glm::vec2 CalculateOffset(const Bounds& view, const Bounds& content, const ScrollSettings& settings,
                                     const glm::vec2& delta);

    // The displacement shown for a pull of `overStretching` past an edge: it grows with the pull
    // and stays below viewSize. Zero for an empty view.
    static float RubberDelta(float overStretching, float viewSize);

    // One critically damped spring step from current towards target; updates `speed`. Never
    // overshoots: an output past the target is the target with speed 0.
    static float SmoothDamp(float current, float target, float& speed, float smoothTime, float maxSpeed, float dt);

    // Where a drag puts the content: the start position moved by the pointer's travel, then held
    // to the limits (Clamped) or pulled back by the rubber band (Elastic, scaled by rubberScale).
    static glm::vec2 DragPosition(const Bounds& view, const Bounds& content, const ScrollSettings& settings,
                                  const glm::vec2& anchoredPosition, const glm::vec2& contentStartPosition,
                                  const glm::vec2& pointerStart, const glm::vec2& pointerNow);

    // One frame of released movement from `position` with the content's current `offset`: the
    // elastic spring-back on axes past a limit, otherwise inertia decay (or a stop without
    // inertia); Clamped results are held inside the limits. Updates `velocity`; speeds below 1
    // unit per second become 0.
    static glm::vec2 ReleasedStep(const Bounds& view, const Bounds& content, const ScrollSettings& settings,
                                  const glm::vec2& position, const glm::vec2& offset, glm::vec2& velocity, float dt);

    // The inertia's decay of one axis' velocity over dt seconds.
    static float Decelerate(float velocity, float decelerationRate, float dt);

    // One frame of a page snap: the position eased from `current` towards `target` by `progress`
    // (0..1 of the snap's duration). The snap is finished (`finished`, and the result is the
    // target) once the content moves away from the target again (`lastDistance` keeps the
    // previous frame's distance; 0 before the first) or comes within 0.1 units of it.
    static float PageSnapStep(float current, float target, float progress, float& lastDistance, bool& finished);

    // The velocity measured while dragging, eased towards the frame's movement. A frame without
    // elapsed time measures nothing (it would divide by zero).
    static glm::vec2 DragVelocity(const glm::vec2& velocity, const glm::vec2& position, const glm::vec2& previous,
                                  float dt);

    // The wheel's delta as content movement: y negated, and moved onto the one enabled axis when
    // that axis' component is the smaller one.
    static glm::vec2 WheelDelta(const glm::vec2& scrollDelta, bool horizontal, bool vertical);

    // 0 when the content's minimum edge is at the viewport's minimum edge, 1 at the maximum;
    // content no larger than the view reads 1 when viewMin > contentMin, else 0.
    static float NormalizedPosition(const Bounds& view, const Bounds& content, RectAxis axis);
    // The content local coordinate on `axis` that shows normalized position `value` (not clamped).
    static float LocalPositionForNormalized(const Bounds& view, const Bounds& content, RectAxis axis, float value,
                                            float contentLocalPosition);

    // The normalized position of a recycling list whose content holds the entries
    // itemTypeStart..itemTypeEnd-1 of totalCount: the whole list's length is estimated from the
    // average entry of the content. Horizontally 0 puts the first entry at the left edge;
    // vertically 0 puts the first entry at the top edge (the opposite of NormalizedPosition).
    // 0.5 for an empty or unbounded list.
    static float ListNormalizedPosition(const Bounds& view, const Bounds& content, RectAxis axis, int itemTypeStart,
                                        int itemTypeEnd, int totalCount);
    // The content local coordinate on `axis` that shows list position `value`; the current
    // coordinate for an empty or unbounded list.
    static float ListLocalPositionForNormalized(const Bounds& view, const Bounds& content, RectAxis axis, float value,
                                                int itemTypeStart, int itemTypeEnd, int totalCount,
                                                float contentLocalPosition);

    // The content is more than 0.01 units larger than the view on `axis`.
    static bool ScrollingNeeded(const Bounds& view, const Bounds& content, RectAxis axis);
};

}  // namespace Engine::UI
