#pragma once

#include <cstdint>

namespace OmnigateV4 {

class OmnigateConstants {
public:
    OmnigateConstants() = delete;

    // The "code" of a result document that reports success.
    static constexpr std::int32_t SUCCESS = 1;
};

}  // namespace OmnigateV4
