#pragma once

#include <cstdint>

namespace CSLib::Utility {

// Result codes of the containers' add operations.
enum ERETURN_CODE : std::int32_t {
    ERETURN_SUCCESS = 0,
    ERETURN_NULL = 1,
    ERETURN_EXIST = 2,
};

}  // namespace CSLib::Utility
