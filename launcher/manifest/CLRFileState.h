#pragma once

#include <cstdint>

#include "cslib/utility/EnumNames.h"

// What a download run did with a file; journaled as its number, read back by number or name.
enum class CLRFileState : std::int32_t { Normal = 0, Add = 1, Update = 2, Delete = 3 };

CSLIB_ENUM_NAMES(CLRFileState, Normal, Add, Update, Delete)
