#pragma once

#include "cslib/utility/CBaseDateTime.h"
#include "cslib/utility/DateTime.h"

namespace CSLib::Utility {

// Three fixed boundary date-times, parsed from their texts at every access.
//
//   if (deadline == CDateTime::Invalid()) { /* never set */ }
class CDateTime : public CBaseDateTime {
public:
    // 1753-01-01 00:00:00.
    static DateTime Invalid();
    // 1753-01-01 00:00:00, the smallest date-time the game uses.
    static DateTime MixValue();
    // 9999-12-31 00:00:00.
    static DateTime MaxValue();
};

}  // namespace CSLib::Utility
