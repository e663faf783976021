#pragma once

#include <string>

namespace Engine {

// The crash-report agent. Init installs handlers for SIGSEGV, SIGABRT, SIGBUS, SIGFPE and SIGILL
// that run on an alternate signal stack (so a stack overflow can still be reported), write a short
// report into <persistentDir>/crash/<yyyyMMdd-HHmmss>.txt (UTC; "-1", "-2"... when the name is
// taken), and then let the signal take its default action, so the process still dies as it would
// have. The report holds the signal, the time, the process id, the version text and a backtrace.
//
//   Engine::CrashReporter::Init(Engine::Application::PersistentDataPath());
//
// The handler uses only async-signal-safe calls: the folder is opened and the fixed texts are
// formatted in Init. The alternate stack serves the thread that called Init.
class CrashReporter {
public:
    CrashReporter() = delete;

    // False, with an error line, when the crash folder cannot be made or opened; the handlers are
    // then not installed. A second Init moves the reports to the new folder. An empty version
    // text stands for the application's version.
    static bool Init(const std::string& persistentDir, const std::string& versionText = std::string());
    static bool IsInstalled();
    // The folder reports go to ("" before Init).
    static std::string ReportDirectory();
};

}  // namespace Engine
