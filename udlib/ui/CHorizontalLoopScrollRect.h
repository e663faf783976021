#pragma once

#include <string>

#include "engine/core/Component.h"
#include "udlib/ui/CLoopScrollRect.h"

namespace Engine::UI {
class UiText;
}

namespace UDLib::UI {

// A recycling list whose entries run from left to right; it wires itself from its children's
// names like the vertical list, the "Scb..." scrollbar becoming its horizontal one. Give the
// content a horizontal layout group (or a grid) and a content size fitter, its pivot at the left.
//
//   list.totalCount = 30; list.RefillCells();
//   list.SetScrollRectNum(&counterLabel);   // "15/30"
class CHorizontalLoopScrollRect : public Engine::Cloneable<CHorizontalLoopScrollRect, CLoopScrollRect> {
public:
    CHorizontalLoopScrollRect();

    // Shows "{0}/{1}": the horizontal scrollbar's value x totalCount (halves to even) and
    // totalCount.
    void SetScrollRectNum(Engine::UI::UiText* label);

protected:
    // "{0}/{1}": value x count rounded to the nearest integer, halves to even, and count.
    static std::string CounterText(float value, int count);

    void OnCreate() override;
    // Spacing plus the grid's cell width, or the item's preferred width.
    float GetSize(Engine::UI::UiRect* item) override;
    float GetDimension(const glm::vec2& vector) override { return -vector.x; }
    glm::vec2 GetVector(float value) override { return glm::vec2(-value, 0.0f); }
    bool UpdateItems(const Engine::Bounds& viewBounds, const Engine::Bounds& contentBounds) override;
    // Moves below 0.01 on x are ignored.
    void SetContentAnchoredPosition(const glm::vec2& position) override;
};

}  // namespace UDLib::UI
