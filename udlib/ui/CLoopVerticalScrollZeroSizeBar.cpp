/*
 * Ignores the content offset and refreshes only the scrollbars' values.
 */
#include "udlib/ui/CLoopVerticalScrollZeroSizeBar.h"

namespace UDLib::UI {

void CLoopVerticalScrollZeroSizeBar::UpdateScrollbars(const glm::vec2& /*offset*/)
{
    UpdateScrollbarValues();
}

}  // namespace UDLib::UI
