#pragma once

#include <string>

// Where the manifest code's error and warning lines go. Until a sink is set they go to the core
// debug output (the content tool shows them from there); the launcher points the sink at its
// categorised log, CLRLog, when its library is loaded.
//
//   CLRManifestLog::SetSink(&ToLauncherLog);
class CLRManifestLog {
public:
    CLRManifestLog() = delete;

    enum class Level { Warning, Error };
    using Sink = void (*)(Level level, const std::string& text);

    // nullptr puts the core debug output back.
    static void SetSink(Sink sink);
    static void Warning(const std::string& text);
    static void Error(const std::string& text);
};
