/*
 * Reports how much room a grid of equal cells needs, then places the children in it. The steps
 * depend on their order: the horizontal input step collects the children that the later steps
 * read, and the vertical one counts rows from the width the rectangle has by then. The horizontal
 * output step sets widths, and the vertical one places each child on both axes. Setters only store
 * a property, so their effect shows in the next layout pass.
 */
#include "engine/ui/GridLayoutGroup.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace Engine::UI {

namespace {

// Division rounded up: 7 children at 3 per line need (7 + 2) / 3 = 3 lines, and 0 children need
// none. A divisor of zero or less returns the count instead of dividing.
long CeilDiv(long count, long per)
{
    return per <= 0 ? count : (count + per - 1) / per;
}

}  // namespace

void GridLayoutGroup::SetConstraintCount(int count)
{
    SetProperty(m_constraintCount, std::max(1, count));
}

// n cells have only n - 1 gaps, so one spacing is added to the inner size before dividing by cell
// plus spacing. With an inner width of 320, cells of 100 and spacing 10, 330 / 110 gives 3.
int GridLayoutGroup::FittingCells(RectAxis axis) const
{
    const int i = AxisIndex(axis);
    const float inner = RectSize()[i] - (axis == RectAxis::Horizontal ? Padding().left + Padding().right
                                                                      : Padding().top + Padding().bottom);
    const float step = m_cellSize[i] + m_spacing[i];
    // Written as a negation so that NaN also ends here. Cells that take no room fit without limit.
    if (!(step > 0.0f)) {
        return INT_MAX;
    }
    // A small allowance so a width that fits exactly is not lost to rounding.
    const float fitting = std::floor((inner + m_spacing[i] + 0.001f) / step);
    if (!(fitting >= 1.0f)) {
        return 1;
    }
    // Converting a float beyond the int range is undefined, so the limit is tested before the
    // cast.
    return fitting >= static_cast<float>(INT_MAX) ? INT_MAX : static_cast<int>(fitting);
}

void GridLayoutGroup::CalculateLayoutInputHorizontal()
{
    // Must come first: the base call refills the child list that is counted on the next line.
    LayoutGroup::CalculateLayoutInputHorizontal();
    const long n = static_cast<long>(RectChildren().size());
    long minColumns = 1;
    long preferredColumns = 1;
    switch (m_constraint) {
    case GridConstraint::FixedColumnCount:
        minColumns = preferredColumns = m_constraintCount;
        break;
    case GridConstraint::FixedRowCount:
        minColumns = preferredColumns = CeilDiv(n, m_constraintCount);
        break;
    case GridConstraint::Flexible:
        minColumns = 1;
        // The squarest grid is preferred: for 10 children the root is about 3.16, giving 4
        // columns.
        preferredColumns = static_cast<long>(std::ceil(std::sqrt(static_cast<double>(n))));
        break;
    }
    const float padding = Padding().left + Padding().right;
    auto width = [&](long columns) {
        // Each column brings a spacing and the last one is taken off again: 4 columns of 100 with
        // spacing 10 take 430 plus padding.
        return padding + (m_cellSize.x + m_spacing.x) * static_cast<float>(columns) - m_spacing.x;
    };
    SetLayoutInputForAxis(width(minColumns), width(preferredColumns), -1.0f, RectAxis::Horizontal);
}

void GridLayoutGroup::CalculateLayoutInputVertical()
{
    const long n = static_cast<long>(RectChildren().size());
    long rows = 1;
    switch (m_constraint) {
    case GridConstraint::FixedColumnCount:
        rows = CeilDiv(n, m_constraintCount);
        break;
    case GridConstraint::FixedRowCount:
        rows = m_constraintCount;
        break;
    case GridConstraint::Flexible:
        // Reads the rectangle's current width, so the horizontal output step has to be done before
        // this. 10 children at 3 per row give 4 rows.
        rows = CeilDiv(n, FittingCells(RectAxis::Horizontal));
        break;
    }
    const float height =
        Padding().top + Padding().bottom + (m_cellSize.y + m_spacing.y) * static_cast<float>(rows) - m_spacing.y;
    SetLayoutInputForAxis(height, height, -1.0f, RectAxis::Vertical);
}

void GridLayoutGroup::SetLayoutHorizontal()
{
    // Sizes only: positions need both axes' cell counts and are set in the vertical pass.
    for (UiRect* child : RectChildren()) {
        SetChildAlongAxis(*child, RectAxis::Horizontal, 0.0f, m_cellSize.x);
    }
}

void GridLayoutGroup::SetLayoutVertical()
{
    PlaceCells();
}

void GridLayoutGroup::PlaceCells()
{
    const auto& children = RectChildren();
    const long n = static_cast<long>(children.size());
    // Besides saving work, this keeps the clamps below valid, since their upper bound must not
    // fall under 1.
    if (n == 0) {
        return;
    }
    long cellsX = 1;
    long cellsY = 1;
    switch (m_constraint) {
    case GridConstraint::FixedColumnCount:
        cellsX = m_constraintCount;
        cellsY = CeilDiv(n, cellsX);
        break;
    case GridConstraint::FixedRowCount:
        cellsY = m_constraintCount;
        cellsX = CeilDiv(n, cellsY);
        break;
    case GridConstraint::Flexible:
        cellsX = FittingCells(RectAxis::Horizontal);
        cellsY = FittingCells(RectAxis::Vertical);
        break;
    }
    const bool rowsFirst = m_startAxis == RectAxis::Horizontal;
    // A line is never longer than the number of children, so a short row is aligned by the cells
    // it really fills.
    const long perLine = std::clamp(rowsFirst ? cellsX : cellsY, 1L, n);
    const long lines = CeilDiv(n, perLine);
    // Counts the columns really used. With 5 children, 4 fixed columns and a vertical start axis,
    // 2 go in each column, so 3 columns are used.
    const long usedX = rowsFirst ? perLine : std::clamp(cellsX, 1L, lines);
    const long usedY = rowsFirst ? std::clamp(cellsY, 1L, lines) : perLine;
    // Lines beyond the fitting count still get cells; the block just overflows the padding.
    const long spanX = rowsFirst ? usedX : std::max(usedX, lines);
    const long spanY = rowsFirst ? std::max(usedY, lines) : usedY;

    const glm::vec2 required(static_cast<float>(usedX) * m_cellSize.x + static_cast<float>(usedX - 1) * m_spacing.x,
                             static_cast<float>(usedY) * m_cellSize.y + static_cast<float>(usedY - 1) * m_spacing.y);
    const glm::vec2 start(StartOffset(RectAxis::Horizontal, required.x), StartOffset(RectAxis::Vertical, required.y));
    const bool fromRight = m_startCorner == GridCorner::UpperRight || m_startCorner == GridCorner::LowerRight;
    const bool fromBottom = m_startCorner == GridCorner::LowerLeft || m_startCorner == GridCorner::LowerRight;

    for (long i = 0; i < n; ++i) {
        long column = rowsFirst ? i % perLine : i / perLine;
        long row = rowsFirst ? i / perLine : i % perLine;
        // Mirrors the index within the full span, including overflowing lines, so it never goes
        // negative: with 3 columns, column 2 becomes 0.
        if (fromRight) {
            column = spanX - 1 - column;
        }
        if (fromBottom) {
            row = spanY - 1 - row;
        }
        UiRect& child = *children[static_cast<std::size_t>(i)];
        SetChildAlongAxis(child, RectAxis::Horizontal,
                          start.x + (m_cellSize.x + m_spacing.x) * static_cast<float>(column), m_cellSize.x);
        SetChildAlongAxis(child, RectAxis::Vertical, start.y + (m_cellSize.y + m_spacing.y) * static_cast<float>(row),
                          m_cellSize.y);
    }
}

}  // namespace Engine::UI
