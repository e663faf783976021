#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include "cslib/utility/Delegate.h"
#include "cslib/utility/Event.h"
#include "cslib/utility/Format.h"
#include "engine/core/LogType.h"

namespace Engine {

// The engine console: info, warning and error lines (and caught exceptions and failed asserts),
// a log-message event raised for every message, and a replaceable log handler.
//
//   Engine::ConsoleLog::Warning("scroll view {0} has no content", name);
//   Engine::ConsoleLog::MessageLogged() += Handler(this, &Overlay::OnLogMessage);
//
// Output: the handler, when one is set, receives each message instead of the default output,
// which writes "[warning] text" to standard error. The event is raised for every message either
// way, with (text, stack trace, type); warnings and above carry the stack of the writing thread.
//
// Threads: the event and the handler run on the main thread only. A message written on another
// thread goes to standard error at once when no handler is set (so nothing is lost if the frame
// never comes), and is queued for the main thread, which raises the event (and calls the handler,
// when one is set) at the next frame's input-events stage or at DeliverPending. A message written
// by a handler or event subscriber while it handles a message goes to standard error only, so a
// subscriber that logs cannot loop.
class ConsoleLog {
public:
    using Handler = CSLib::Utility::Delegate<const std::string&, const std::string&, LogType>;
    using MessageEvent = CSLib::Utility::Event<const std::string&, const std::string&, LogType>;

    ConsoleLog() = delete;

    static void Info(std::string_view text) { Write(LogType::Info, text); }
    static void Warning(std::string_view text) { Write(LogType::Warning, text); }
    static void Error(std::string_view text) { Write(LogType::Error, text); }
    static void Exception(std::string_view text) { Write(LogType::Exception, text); }
    static void Assert(std::string_view text) { Write(LogType::Assert, text); }

    // Formatted forms: {0}, {1}, ... of `format` take the arguments' texts.
    template <typename... Args>
    requires(sizeof...(Args) >= 1) static void Info(std::string_view format, const Args&... args)
    {
        Write(LogType::Info, CSLib::Utility::Format(format, args...));
    }
    template <typename... Args>
    requires(sizeof...(Args) >= 1) static void Warning(std::string_view format, const Args&... args)
    {
        Write(LogType::Warning, CSLib::Utility::Format(format, args...));
    }
    template <typename... Args>
    requires(sizeof...(Args) >= 1) static void Error(std::string_view format, const Args&... args)
    {
        Write(LogType::Error, CSLib::Utility::Format(format, args...));
    }

    template <typename... Args>
    requires(sizeof...(Args) >= 1) static void Exception(std::string_view format, const Args&... args)
    {
        Write(LogType::Exception, CSLib::Utility::Format(format, args...));
    }

    // Braced argument lists: Error("{0} of {1}", {done, total}).
    static void Info(std::string_view format, std::initializer_list<CSLib::Utility::Value> args)
    {
        Write(LogType::Info, CSLib::Utility::Format(format, args));
    }
    static void Warning(std::string_view format, std::initializer_list<CSLib::Utility::Value> args)
    {
        Write(LogType::Warning, CSLib::Utility::Format(format, args));
    }
    static void Error(std::string_view format, std::initializer_list<CSLib::Utility::Value> args)
    {
        Write(LogType::Error, CSLib::Utility::Format(format, args));
    }

    // Any thread. Never throws.
    static void Write(LogType type, std::string_view text);

    // Main thread only.
    static MessageEvent& MessageLogged();
    static void SetHandler(const Handler& handler);
    static void ClearHandler();
    static bool HasHandler();
    // Delivers the messages that other threads have queued; returns how many.
    static std::size_t DeliverPending();

    // The default output's line: "[error] text", the stack trace below it for exceptions and asserts.
    static void WriteDefault(LogType type, const std::string& text, const std::string& stackTrace);
    // The prefix word of a type: "info", "warning", "error", "exception", "assert".
    static std::string_view TypeWord(LogType type);
    // Whether messages of this type carry a stack trace.
    static bool CarriesStackTrace(LogType type) { return type != LogType::Info; }
};

}  // namespace Engine
