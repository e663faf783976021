#pragma once

#include <cstdint>
#include <utility>

namespace CSLib::Utility {

// One line of a statistics report: a key and its count.
template <typename KEY>
class CStatisticsEntry {
public:
    CStatisticsEntry() = default;
    CStatisticsEntry(KEY key, std::int32_t num) : m_Key(std::move(key)), m_Num(num) {}

    const KEY& Key() const { return m_Key; }
    void SetKey(KEY value) { m_Key = std::move(value); }
    std::int32_t Num() const { return m_Num; }
    void SetNum(std::int32_t value) { m_Num = value; }

private:
    KEY m_Key{};
    std::int32_t m_Num = 0;
};

}  // namespace CSLib::Utility
