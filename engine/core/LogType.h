#pragma once

#include "cslib/utility/EnumNames.h"

namespace Engine {

// The severities of the engine console. Info, Warning and Error are what game code writes;
// Exception and Assert carry failures the engine caught (a throwing step, a broken promise of
// the caller) so that a log reader can tell them from ordinary errors.
enum class LogType : int { Info = 0, Warning = 1, Error = 2, Exception = 3, Assert = 4 };

}  // namespace Engine

CSLIB_ENUM_NAMES(Engine::LogType, Info, Warning, Error, Exception, Assert)
