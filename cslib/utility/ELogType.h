#pragma once

#include <cstdint>

namespace CSLib::Utility {

// The kind of a record of the log record list.
enum class ELogType : std::int32_t { E_LOG_TYPE_MESSAGE = 0, E_LOG_TYPE_ERROR = 1, E_LOG_TYPE_WARNING = 2 };

}  // namespace CSLib::Utility
