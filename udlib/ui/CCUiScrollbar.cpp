/*
 * Adds a checked size setter, guarded listeners and a remappable scroll view reference to the
 * standard scrollbar, whose state it writes directly.
 */
#include "udlib/ui/CCUiScrollbar.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "cslib/utility/Format.h"
#include "engine/core/CloneMap.h"
#include "engine/core/ConsoleLog.h"
#include "udlib/ui/CallbackGuard.h"

namespace UDLib::UI {

// The copy first points at the source's scroll view; RemapReferences then redirects it through the
// clone map.
CCUiScrollbar::CCUiScrollbar(const CCUiScrollbar& other)
    : Engine::Cloneable<CCUiScrollbar, Engine::UI::StandardScrollbar>(other), TargetScrollrect(other.TargetScrollrect)
{
}

void CCUiScrollbar::RemapReferences(const Engine::CloneMap& map)
{
    StandardScrollbar::RemapReferences(map);
    map.Remap(TargetScrollrect);
}

void CCUiScrollbar::SetSize(float size)
{
    // This test must precede the clamp: comparisons with NaN are false, so std::clamp would hand
    // NaN through. Infinity is refused here too, while a finite 1.3 is reported and stored as 1.
    if (!std::isfinite(size)) {
        ReportRefusal(CSLib::Utility::Format("size {0} refused; the size stays {1}", size, m_size));
        return;
    }
    // A handle longer than its track or of negative length would leave it; 0..1 is all it can show.
    const float clamped = std::clamp(size, 0.0f, 1.0f);
    if (clamped != size) {
        ReportRefusal(CSLib::Utility::Format("size {0} is outside 0..1; {1} is used", size, clamped));
    }
    m_size = clamped;
}

void CCUiScrollbar::InvokeValueChanged(float value)
{
    CallbackGuard::Run("CCUiScrollbar", "onValueChanged", [this, value] { OnValueChanged().Invoke(value); });
}

void CCUiScrollbar::ReportRefusal(std::string_view text) const
{
    Engine::ConsoleLog::Error("CCUiScrollbar: " + std::string(text));
}

}  // namespace UDLib::UI
