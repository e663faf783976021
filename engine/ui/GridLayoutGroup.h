#pragma once

#include "engine/ui/LayoutGroup.h"

namespace Engine::UI {

enum class GridCorner : int { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
enum class GridConstraint : int { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

// Places its children in cells of one size, `spacing` apart, filling lines along the start axis
// (rows for horizontal, columns for vertical) from the start corner. Flexible fits as many cells
// per line as the inner width (or height) holds, at least one; a fixed column or row count
// fixes them. The block of used cells is placed in the padding by the child alignment. Children
// are always sized to the cell.
//
// Sizes: min width is one column (Flexible) or the fixed column count (the columns the fixed
// row count needs); preferred width is ceil(sqrt(n)) columns for Flexible. Height is the rows the
// children need at the current width (Flexible) or from the fixed count.
//
//   auto& grid = panel.AddComponent<Engine::UI::GridLayoutGroup>();
//   grid.SetCellSize({64, 64}); grid.SetConstraint(Engine::UI::GridConstraint::FixedColumnCount); grid.SetConstraintCount(4);
class GridLayoutGroup : public Cloneable<GridLayoutGroup, LayoutGroup> {
public:
    GridLayoutGroup() = default;

    const glm::vec2& CellSize() const { return m_cellSize; }
    void SetCellSize(const glm::vec2& size) { SetProperty(m_cellSize, size); }
    const glm::vec2& Spacing() const { return m_spacing; }
    void SetSpacing(const glm::vec2& spacing) { SetProperty(m_spacing, spacing); }
    GridCorner StartCorner() const { return m_startCorner; }
    void SetStartCorner(GridCorner corner) { SetProperty(m_startCorner, corner); }
    RectAxis StartAxis() const { return m_startAxis; }
    void SetStartAxis(RectAxis axis) { SetProperty(m_startAxis, axis); }
    GridConstraint Constraint() const { return m_constraint; }
    void SetConstraint(GridConstraint constraint) { SetProperty(m_constraint, constraint); }
    int ConstraintCount() const { return m_constraintCount; }
    // At least 1.
    void SetConstraintCount(int count);

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;

private:
    // Cells per line that fit into `inner` along an axis (at least 1).
    int FittingCells(RectAxis axis) const;
    void PlaceCells();

    glm::vec2 m_cellSize{100.0f};
    glm::vec2 m_spacing{0.0f};
    GridCorner m_startCorner = GridCorner::UpperLeft;
    RectAxis m_startAxis = RectAxis::Horizontal;
    GridConstraint m_constraint = GridConstraint::Flexible;
    int m_constraintCount = 2;
};

}  // namespace Engine::UI
