/*
 * Adapts the standard scroll view to this library: scrollbars come back under the library's own
 * type, both axes count as scrollable outside play mode, and value listeners run guarded and
 * profiled.
 */
#include "udlib/ui/CCUiScrollRect.h"

#include <string>

#include "engine/core/Application.h"
#include "engine/core/ConsoleLog.h"
#include "engine/ui/ProfilerMarker.h"
#include "udlib/ui/CallbackGuard.h"

namespace UDLib::UI {

CCUiScrollbar* CCUiScrollRect::horizontalScrollbar() const
{
    return dynamic_cast<CCUiScrollbar*>(HorizontalScrollbar());
}

CCUiScrollbar* CCUiScrollRect::verticalScrollbar() const
{
    return dynamic_cast<CCUiScrollbar*>(VerticalScrollbar());
}

bool CCUiScrollRect::HScrollingNeeded() const
{
    // The short circuit skips the base's measurement outside play mode.
    return !Engine::Application::IsPlaying() || StandardScrollView::HScrollingNeeded();
}

bool CCUiScrollRect::VScrollingNeeded() const
{
    return !Engine::Application::IsPlaying() || StandardScrollView::VScrollingNeeded();
}

void CCUiScrollRect::RaiseValueChanged(const glm::vec2& normalizedPosition)
{
    // The scope has to stay alive across the Run call, so that the listeners' time falls under the
    // marker.
    Engine::UI::ProfilerMarker::Scope marker("CUiScrollRect.value");
    CallbackGuard::Run("CCUiScrollRect", "onValueChanged",
                       [this, normalizedPosition] { OnValueChanged().Invoke(normalizedPosition); });
}

void CCUiScrollRect::ReportRefusal(std::string_view text) const
{
    Engine::ConsoleLog::Error("CCUiScrollRect: " + std::string(text));
}

}  // namespace UDLib::UI
