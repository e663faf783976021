#pragma once

#include "engine/core/Component.h"
#include "udlib/ui/CLoopScrollRect.h"

namespace UDLib::UI {

// A recycling list whose entries run from top to bottom. At creation it wires itself from its
// children's names: "Template..." items (deactivated; the first is the default template),
// "Content", a "ViewPort" holding a "Content", and a "Scb..." scrollbar (auto-hiding); underscores
// in the names are ignored. Give the content a vertical layout group (or a grid) and a content
// size fitter, its pivot at the top.
//
//   list.itemUpdateCallback = UDLib::UI::CallBackFunction(this, &Screen::FillRow);
//   list.totalCount = 50; list.RefillCells();
class CVerticalLoopScrollRect : public Engine::Cloneable<CVerticalLoopScrollRect, CLoopScrollRect> {
public:
    CVerticalLoopScrollRect();

protected:
    void OnCreate() override;
    // Spacing plus the grid's cell height, or the item's preferred height.
    float GetSize(Engine::UI::UiRect* item) override;
    float GetDimension(const glm::vec2& vector) override { return vector.y; }
    glm::vec2 GetVector(float value) override { return glm::vec2(0.0f, value); }
    bool UpdateItems(const Engine::Bounds& viewBounds, const Engine::Bounds& contentBounds) override;
    // Moves below 0.01 on y are ignored.
    void SetContentAnchoredPosition(const glm::vec2& position) override;
};

}  // namespace UDLib::UI
