#pragma once

#include <string>

#include "cslib/utility/CDebugOut.h"
#include "cslib/utility/Value.h"

namespace CSLib::Utility {

// The console sink of the core library. It has no console to write to, so every operation does
// nothing; the engine-side console of the same name writes to the engine's console.
class CConsole {
public:
    static void WriteLine(const Value& /*value*/) {}
    static void WriteLine(const std::string& /*value*/) {}
    static void WriteLine(CDebugOut::LEVEL /*eLevel*/, const Value& /*value*/) {}
};

}  // namespace CSLib::Utility
