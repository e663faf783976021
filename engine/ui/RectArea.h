#pragma once

#include <glm/glm.hpp>

namespace Engine::UI {

// An axis-aligned rectangle in a UI rectangle's local space: `position` is its bottom-left
// corner, `size` its width and height (y up).
//
//   Engine::UI::RectArea area = rect.Rect();
//   glm::vec2 middle = area.Center();
struct RectArea {
    glm::vec2 position{0.0f};
    glm::vec2 size{0.0f};

    float X() const { return position.x; }
    float Y() const { return position.y; }
    float Width() const { return size.x; }
    float Height() const { return size.y; }
    glm::vec2 Size() const { return size; }
    glm::vec2 Position() const { return position; }
    glm::vec2 Min() const { return position; }
    glm::vec2 Max() const { return position + size; }
    float XMin() const { return position.x; }
    float YMin() const { return position.y; }
    float XMax() const { return position.x + size.x; }
    float YMax() const { return position.y + size.y; }
    glm::vec2 Center() const { return position + size * 0.5f; }
    // Edges count as inside.
    bool Contains(const glm::vec2& point) const
    {
        return point.x >= XMin() && point.x <= XMax() && point.y >= YMin() && point.y <= YMax();
    }
    // (x, y, width, height), the form the screen-point tests take.
    glm::vec4 ToVec4() const { return {position.x, position.y, size.x, size.y}; }

    bool operator==(const RectArea&) const = default;
};

}  // namespace Engine::UI
