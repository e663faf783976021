#pragma once

#include <cstdint>

#include "cslib/utility/CUniqueID.h"

namespace CSLib::Utility {

// Unsigned 32-bit ids in [1, 4294967295): the first id handed out is 2, the cursor wraps to the
// start after 4294967294, ids in use are skipped, and 4294967295 is the invalid id.
class CUniqueIDU32 : public CUniqueID<std::uint32_t> {
public:
    CUniqueIDU32();

protected:
    std::int32_t _Compare(std::uint32_t a, std::uint32_t b) override;
    void _Init() override;
    std::uint32_t _AllocNextID() override;
    std::uint64_t _AllocIDCount() override;
    bool _InvalidID(std::uint32_t id) override;
};

}  // namespace CSLib::Utility
