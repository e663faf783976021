/*
 * Passes log lines to the engine console as text, choosing the kind of line from the level.
 */
#include "udlib/utility/CConsole.h"

#include "engine/core/ConsoleLog.h"

namespace UDLib::Utility {

using LEVEL = CSLib::Utility::CDebugOut::LEVEL;

void CConsole::WriteLine(const CSLib::Utility::Value& value)
{
    Engine::ConsoleLog::Info(value.ToString());
}

void CConsole::WriteLine(const std::string& value)
{
    Engine::ConsoleLog::Info(value);
}

void CConsole::WriteLine(LEVEL eLevel, const CSLib::Utility::Value& value)
{
    const std::string text = value.ToString();
    // Relies on the numeric order of LEVEL: a new level placed below WARNING becomes an info line,
    // one above it an error.
    if (eLevel < LEVEL::WARNING) {
        Engine::ConsoleLog::Info(text);
    } else if (eLevel == LEVEL::WARNING) {
        Engine::ConsoleLog::Warning(text);
    } else {
        Engine::ConsoleLog::Error(text);
    }
}

}  // namespace UDLib::Utility
