#include "udlib/ui/CLoopVerticalScrollZeroSizeBar.h"

#include "engine/ui/StandardScrollbar.h"

namespace UDLib::UI {

void CLoopVerticalScrollZeroSizeBar::UpdateScrollbars(const glm::vec2& /*offset*/) {
    m_updatingScrollbars = true;
    if (Engine::UI::StandardScrollbar* horizontal = HorizontalScrollbar()) {
        horizontal->Set(HorizontalNormalizedPosition(), true);
    }
    if (Engine::UI::StandardScrollbar* vertical = VerticalScrollbar()) {
        vertical->Set(VerticalNormalizedPosition(), true);
    }
    m_updatingScrollbars = false;
}

}  // namespace UDLib::UI
