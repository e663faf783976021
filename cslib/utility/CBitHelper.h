#pragma once

#include <cstdint>

namespace CSLib::Utility {

// Merges and splits the 8- and 16-bit halves of unsigned integers.
//
//   std::uint16_t word = CBitHelper::MergeUInt8(0x12, 0x34);   // 0x1234
//   std::uint8_t high = CBitHelper::GetHighUInt8(word);        // 0x12
class CBitHelper {
public:
    static constexpr std::uint16_t MergeUInt8(std::uint8_t high, std::uint8_t low)
    {
        return static_cast<std::uint16_t>((high << 8) | low);
    }
    static constexpr std::uint32_t MergeUInt16(std::uint16_t high, std::uint16_t low)
    {
        return (static_cast<std::uint32_t>(high) << 16) | low;
    }
    static constexpr std::uint8_t GetHighUInt8(std::uint16_t data) { return static_cast<std::uint8_t>(data >> 8); }
    static constexpr std::uint8_t GetLowUInt8(std::uint16_t data) { return static_cast<std::uint8_t>(data & 0xFF); }
    static constexpr std::uint16_t GetHighUInt16(std::uint32_t data) { return static_cast<std::uint16_t>(data >> 16); }
    static constexpr std::uint16_t GetLowUInt16(std::uint32_t data)
    {
        return static_cast<std::uint16_t>(data & 0xFFFF);
    }
};

}  // namespace CSLib::Utility
