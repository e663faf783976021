#include "engine/ui/UiRect.h"

#include <utility>

#include "engine/core/Behaviour.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/RectDimensionsReceiver.h"

namespace Engine::UI {

namespace {

int AxisIndex(RectAxis axis)
{
    return axis == RectAxis::Horizontal ? 0 : 1;
}

glm::vec2 Swapped(const glm::vec2& value)
{
    return {value.y, value.x};
}

}  // namespace

void UiRect::SetAnchorMin(const glm::vec2& anchorMin)
{
    Geometry geometry = CurrentGeometry();
    geometry.anchorMin = anchorMin;
    ApplyGeometry(geometry);
}

void UiRect::SetAnchorMax(const glm::vec2& anchorMax)
{
    Geometry geometry = CurrentGeometry();
    geometry.anchorMax = anchorMax;
    ApplyGeometry(geometry);
}

void UiRect::SetPivot(const glm::vec2& pivot)
{
    Geometry geometry = CurrentGeometry();
    geometry.pivot = pivot;
    ApplyGeometry(geometry);
}

void UiRect::SetSizeDelta(const glm::vec2& sizeDelta)
{
    Geometry geometry = CurrentGeometry();
    geometry.sizeDelta = sizeDelta;
    ApplyGeometry(geometry);
}

glm::vec2 UiRect::AnchoredPosition() const
{
    return glm::vec2(LocalPosition()) - AnchorReference(ParentArea());
}

void UiRect::SetAnchoredPosition(const glm::vec2& anchoredPosition)
{
    Geometry geometry = CurrentGeometry();
    geometry.anchoredPosition = anchoredPosition;
    ApplyGeometry(geometry);
}

glm::vec2 UiRect::OffsetMin() const
{
    return AnchoredPosition() - m_sizeDelta * m_pivot;
}

void UiRect::SetOffsetMin(const glm::vec2& offsetMin)
{
    Geometry geometry = CurrentGeometry();
    const glm::vec2 shift = offsetMin - OffsetMin();
    geometry.sizeDelta -= shift;
    geometry.anchoredPosition += shift * (glm::vec2(1.0f) - m_pivot);
    ApplyGeometry(geometry);
}

glm::vec2 UiRect::OffsetMax() const
{
    return AnchoredPosition() + m_sizeDelta * (glm::vec2(1.0f) - m_pivot);
}

void UiRect::SetOffsetMax(const glm::vec2& offsetMax)
{
    Geometry geometry = CurrentGeometry();
    const glm::vec2 shift = offsetMax - OffsetMax();
    geometry.sizeDelta += shift;
    geometry.anchoredPosition += shift * m_pivot;
    ApplyGeometry(geometry);
}

RectArea UiRect::Rect() const
{
    return AreaFor(ParentArea().size);
}

std::array<glm::vec3, 4> UiRect::LocalCorners() const
{
    const RectArea area = Rect();
    return {glm::vec3(area.XMin(), area.YMin(), 0.0f), glm::vec3(area.XMin(), area.YMax(), 0.0f),
            glm::vec3(area.XMax(), area.YMax(), 0.0f), glm::vec3(area.XMax(), area.YMin(), 0.0f)};
}

std::array<glm::vec3, 4> UiRect::WorldCorners() const
{
    std::array<glm::vec3, 4> corners = LocalCorners();
    const glm::mat4 toWorld = LocalToWorldMatrix();
    for (glm::vec3& corner : corners) {
        corner = glm::vec3(toWorld * glm::vec4(corner, 1.0f));
    }
    return corners;
}

UiRect* UiRect::ParentRect() const
{
    if (!IsAttached()) {
        return nullptr;
    }
    return dynamic_cast<UiRect*>(Parent());
}

std::vector<UiRect*> UiRect::ChildRects() const
{
    std::vector<UiRect*> result;
    if (!IsAttached()) {
        return result;
    }
    const std::size_t count = ChildCount();
    result.reserve(count);
    for (std::size_t index = 0; index < count; ++index) {
        if (auto* child = dynamic_cast<UiRect*>(Child(index))) {
            result.push_back(child);
        }
    }
    return result;
}

void UiRect::SetSizeAlongAxis(RectAxis axis, float size)
{
    const int index = AxisIndex(axis);
    const float parentSize = ParentArea().size[index];
    Geometry geometry = CurrentGeometry();
    geometry.sizeDelta[index] = size - parentSize * (m_anchorMax[index] - m_anchorMin[index]);
    ApplyGeometry(geometry);
}

void UiRect::PlaceFromParentEdge(RectEdge edge, float inset, float size)
{
    const bool horizontal = edge == RectEdge::Left || edge == RectEdge::Right;
    const int index = horizontal ? 0 : 1;
    // Right and top count inward from the far side of the parent.
    const bool farSide = edge == RectEdge::Right || edge == RectEdge::Top;
    Geometry geometry = CurrentGeometry();
    const float anchor = farSide ? 1.0f : 0.0f;
    geometry.anchorMin[index] = anchor;
    geometry.anchorMax[index] = anchor;
    geometry.sizeDelta[index] = size;
    geometry.anchoredPosition[index] =
        farSide ? -inset - size * (1.0f - geometry.pivot[index]) : inset + size * geometry.pivot[index];
    ApplyGeometry(geometry);
}

void UiRect::FlipLayoutOnAxis(UiRect& rect, RectAxis axis, bool keepPlacement, bool recursive)
{
    if (recursive) {
        for (UiRect* child : rect.ChildRects()) {
            FlipLayoutOnAxis(*child, axis, keepPlacement, recursive);
        }
    }
    const int index = AxisIndex(axis);
    const glm::vec2 oldOffsetMin = rect.OffsetMin();
    const glm::vec2 oldOffsetMax = rect.OffsetMax();
    const float parentSize = rect.ParentArea().size[index];
    Geometry geometry = rect.CurrentGeometry();
    geometry.pivot[index] = 1.0f - rect.m_pivot[index];
    geometry.anchorMin[index] = 1.0f - rect.m_anchorMax[index];
    geometry.anchorMax[index] = 1.0f - rect.m_anchorMin[index];
    if (!keepPlacement) {
        geometry.anchoredPosition[index] = -geometry.anchoredPosition[index];
    } else {
        // The corners stay in the parent: express them against the mirrored anchors.
        const float lowCorner = rect.m_anchorMin[index] * parentSize + oldOffsetMin[index];
        const float highCorner = rect.m_anchorMax[index] * parentSize + oldOffsetMax[index];
        const float newOffsetMin = lowCorner - geometry.anchorMin[index] * parentSize;
        const float newOffsetMax = highCorner - geometry.anchorMax[index] * parentSize;
        geometry.sizeDelta[index] = newOffsetMax - newOffsetMin;
        geometry.anchoredPosition[index] = newOffsetMin + geometry.sizeDelta[index] * geometry.pivot[index];
    }
    rect.ApplyGeometry(geometry);
}

void UiRect::FlipLayoutAxes(UiRect& rect, bool keepPlacement, bool recursive)
{
    if (recursive) {
        for (UiRect* child : rect.ChildRects()) {
            FlipLayoutAxes(*child, keepPlacement, recursive);
        }
    }
    Geometry geometry = rect.CurrentGeometry();
    geometry.pivot = Swapped(geometry.pivot);
    geometry.anchorMin = Swapped(geometry.anchorMin);
    geometry.anchorMax = Swapped(geometry.anchorMax);
    geometry.sizeDelta = Swapped(geometry.sizeDelta);
    if (!keepPlacement) {
        geometry.anchoredPosition = Swapped(geometry.anchoredPosition);
    }
    rect.ApplyGeometry(geometry);
}

void UiRect::NotifyDimensionsChanged()
{
    std::vector<UiRect*> changed;
    CollectDependents(changed);
    Notify(changed);
}

UiRect::Geometry UiRect::CurrentGeometry() const
{
    return {m_anchorMin, m_anchorMax, m_pivot, m_sizeDelta, AnchoredPosition()};
}

void UiRect::ApplyGeometry(const Geometry& geometry)
{
    if (geometry == CurrentGeometry()) {
        return;
    }
    const RectArea oldArea = Rect();
    m_anchorMin = geometry.anchorMin;
    m_anchorMax = geometry.anchorMax;
    m_pivot = geometry.pivot;
    m_sizeDelta = geometry.sizeDelta;
    SetLocalXY(AnchorReference(ParentArea()) + geometry.anchoredPosition);
    const RectArea newArea = Rect();
    if (newArea == oldArea) {
        return;
    }
    std::vector<UiRect*> changed;
    changed.push_back(this);
    for (UiRect* child : ChildRects()) {
        child->FollowParent(oldArea, newArea, changed);
    }
    Notify(changed);
}

RectArea UiRect::ParentArea() const
{
    if (const UiRect* parent = ParentRect()) {
        return parent->Rect();
    }
    return {};
}

RectArea UiRect::AreaFor(const glm::vec2& parentSize) const
{
    RectArea area;
    area.size = parentSize * (m_anchorMax - m_anchorMin) + m_sizeDelta;
    area.position = -m_pivot * area.size;
    return area;
}

glm::vec2 UiRect::AnchorReference(const RectArea& parentArea) const
{
    const glm::vec2 anchorPoint = m_anchorMin + (m_anchorMax - m_anchorMin) * m_pivot;
    return parentArea.position + parentArea.size * anchorPoint;
}

void UiRect::SetLocalXY(const glm::vec2& xy)
{
    const glm::vec3& current = LocalPosition();
    SetLocalPosition({xy.x, xy.y, current.z});
}

void UiRect::FollowParent(const RectArea& oldParentArea, const RectArea& newParentArea,
                          std::vector<UiRect*>& changed)
{
    const glm::vec2 anchored = glm::vec2(LocalPosition()) - AnchorReference(oldParentArea);
    const RectArea oldArea = AreaFor(oldParentArea.size);
    SetLocalXY(AnchorReference(newParentArea) + anchored);
    const RectArea newArea = AreaFor(newParentArea.size);
    if (newArea == oldArea) {
        return;
    }
    changed.push_back(this);
    for (UiRect* child : ChildRects()) {
        child->FollowParent(oldArea, newArea, changed);
    }
}

void UiRect::CollectDependents(std::vector<UiRect*>& changed)
{
    changed.push_back(this);
    for (UiRect* child : ChildRects()) {
        // Only children whose area scales with the parent's change with it.
        if (child->m_anchorMin != child->m_anchorMax) {
            child->CollectDependents(changed);
        }
    }
}

void UiRect::Notify(const std::vector<UiRect*>& changed)
{
    for (UiRect* rect : changed) {
        ++rect->m_dimensionsChangeCount;
        if (!rect->IsAttached()) {
            continue;
        }
        // The list is copied first, so a receiver that adds or removes components is safe.
        for (RectDimensionsReceiver* receiver : rect->Owner().GetComponents<RectDimensionsReceiver>()) {
            if (auto* behaviour = dynamic_cast<Behaviour*>(receiver); behaviour && !behaviour->IsActiveAndEnabled()) {
                continue;
            }
            receiver->OnRectDimensionsChanged();
        }
    }
}

}  // namespace Engine::UI
