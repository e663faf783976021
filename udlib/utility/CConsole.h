#pragma once

#include <string>

#include "cslib/utility/CDebugOut.h"
#include "cslib/utility/Value.h"

namespace UDLib::Utility {

// The engine console as a sink of the leveled log: lines go to Engine::ConsoleLog.
//
//   UDLib::Utility::CConsole::WriteLine(CSLib::Utility::CDebugOut::LEVEL::WARNING, "disk almost full");
//
// Levels below WARNING are info lines, WARNING a warning, ERROR and above (SYSTEM, STACK) errors,
// so that system and stack dumps stand out in the console like errors do.
class CConsole {
public:
    CConsole() = delete;

    static void WriteLine(const CSLib::Utility::Value& value);
    static void WriteLine(const std::string& value);
    static void WriteLine(CSLib::Utility::CDebugOut::LEVEL eLevel, const CSLib::Utility::Value& value);
};

}  // namespace UDLib::Utility
