#pragma once

#include <exception>
#include <string_view>
#include <utility>

#include "engine/core/ConsoleLog.h"

namespace UDLib::UI {

// Runs a call into game code (an event's listeners, an item callback) so that a throwing listener
// ends in an error line naming the component and the step, and the component goes on in a
// consistent state instead of abandoning its step half done.
//
//   CallbackGuard::Run("CCUiScrollbar", "onValueChanged", [&] { OnValueChanged().Invoke(value); });
class CallbackGuard {
public:
    CallbackGuard() = delete;

    // True when the call returned normally.
    template <typename Call>
    static bool Run(std::string_view component, std::string_view step, Call&& call) noexcept
    {
        try {
            std::forward<Call>(call)();
            return true;
        } catch (const std::exception& error) {
            Engine::ConsoleLog::Error("{0}: a listener of {1} failed: {2}", component, step, error.what());
        } catch (...) {
            Engine::ConsoleLog::Error("{0}: a listener of {1} failed", component, step);
        }
        return false;
    }
};

}  // namespace UDLib::UI
