#pragma once

#include <array>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Transform.h"

namespace Engine::UI {

// The two layout axes of a rectangle.
enum class RectAxis : int { Horizontal = 0, Vertical = 1 };

// The axis' component in a vector (x = 0, y = 1).
constexpr int AxisIndex(RectAxis axis)
{
    return static_cast<int>(axis);
}

// Told when the rectangle of the UI rectangle on its object changes (size or its place around the
// pivot). A behaviour on the same object implements it; it is called while the behaviour is
// active and enabled, right after the change.
class UiRectListener {
public:
    virtual ~UiRectListener() = default;
    virtual void OnRectDimensionsChanged() = 0;
};

// A transform that is a rectangle inside its parent's rectangle. Anchors (0..1 of the parent
// rectangle, from its bottom-left corner) pin the rectangle's corners to the parent: equal
// anchors pin a point, different anchors stretch with the parent. The pivot (0..1 of this
// rectangle) is the point the local position, rotation and scale refer to.
//
//   size            = (anchorMax - anchorMin) * parentSize + sizeDelta
//   anchor point    = parentRect.min + parentSize * lerp(anchorMin, anchorMax, pivot)
//   local position  = anchor point + anchoredPosition   (x, y; z is free)
//   rect            = (-pivot * size, size)             in local space
//   offsetMin       = anchoredPosition - sizeDelta * pivot         (corner to anchorMin corner)
//   offsetMax       = anchoredPosition + sizeDelta * (1 - pivot)   (corner to anchorMax corner)
//
// Without a UI rectangle as parent the parent rectangle is a zero-size point at the origin.
// Anchors, pivot, anchored position and size delta are kept when the parent's rectangle changes
// through a UI rectangle setter, so children follow it. The local position is the transform's
// own: moving the transform, or reparenting it with its world placement kept, moves the anchored
// position with it; a rectangle attached under a new parent with its local values kept keeps its
// local position, so set its anchored values after attaching it.
//
//   auto& rect = object.UseTransform<Engine::UI::UiRect>();
//   rect.SetAnchorMin({0, 0}); rect.SetAnchorMax({1, 1}); rect.SetSizeDelta({-20, -20});   // 10 px inset
class UiRect : public Cloneable<UiRect, Transform> {
public:
    UiRect() = default;

    const glm::vec2& AnchorMin() const { return m_anchorMin; }
    void SetAnchorMin(const glm::vec2& anchor);
    const glm::vec2& AnchorMax() const { return m_anchorMax; }
    void SetAnchorMax(const glm::vec2& anchor);
    const glm::vec2& Pivot() const { return m_pivot; }
    void SetPivot(const glm::vec2& pivot);
    glm::vec2 AnchoredPosition() const;
    void SetAnchoredPosition(const glm::vec2& position);
    const glm::vec2& SizeDelta() const { return m_sizeDelta; }
    void SetSizeDelta(const glm::vec2& sizeDelta);
    // The lower-left corner relative to the anchorMin corner; setting it keeps the other corner.
    glm::vec2 OffsetMin() const;
    void SetOffsetMin(const glm::vec2& offset);
    // The upper-right corner relative to the anchorMax corner; setting it keeps the other corner.
    glm::vec2 OffsetMax() const;
    void SetOffsetMax(const glm::vec2& offset);

    // The rectangle (x, y, width, height) in local space: (x, y) is its lower-left corner.
    glm::vec4 Rect() const;
    glm::vec2 RectPosition() const;
    glm::vec2 RectSize() const;
    glm::vec2 RectCenter() const;
    float RectWidth() const { return RectSize().x; }
    float RectHeight() const { return RectSize().y; }
    // The parent's rectangle when the parent is a UI rectangle, zero otherwise.
    glm::vec4 ParentRect() const;
    // The parent transform when it is a UI rectangle.
    UiRect* ParentRectTransform() const;

    // Corners in local / world space: bottom-left, top-left, top-right, bottom-right.
    std::array<glm::vec3, 4> LocalCorners() const;
    std::array<glm::vec3, 4> WorldCorners() const;

    // Sets the size along one axis from the anchors' span (sizeDelta = size - span * parentSize).
    void SetSizeWithCurrentAnchors(RectAxis axis, float size);

    // Mirrors the rectangle's layout on one axis: anchors and pivot become 1 - value. With
    // keepOffsets the anchored position is mirrored too, so the rectangle keeps its distances to
    // the (now opposite) anchor edges; without it the anchored position stays. Recursive also
    // flips every descendant UI rectangle.
    void FlipLayoutOnAxis(RectAxis axis, bool keepOffsets, bool recursive);
    // Swaps the x and y of anchors and pivot, and with keepOffsets also of the anchored position
    // and size delta.
    void FlipLayoutAxes(bool keepOffsets, bool recursive);

private:
    struct Saved {
        UiRect* rect;
        glm::vec2 anchored;
        glm::vec4 before;
    };
    // Collects this rectangle and its descendant UI rectangles (through UI rectangle parents),
    // each with its anchored position and rectangle before a change.
    void CollectSubtree(std::vector<Saved>& out);
    // Runs `change` (which may edit the saved anchored positions), then places each rectangle of
    // the subtree at its anchored position again and notifies those whose rectangle changed.
    template <typename F>
    void Change(F&& change);
    void PlaceAt(const glm::vec2& anchored);
    glm::vec2 AnchorPoint() const;
    void NotifyDimensionsChanged();

    glm::vec2 m_anchorMin{0.5f};
    glm::vec2 m_anchorMax{0.5f};
    glm::vec2 m_pivot{0.5f};
    glm::vec2 m_sizeDelta{100.0f};
};

}  // namespace Engine::UI
