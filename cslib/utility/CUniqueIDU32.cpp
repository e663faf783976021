/*
 * Supplies the range arithmetic that the base allocator calls for 32-bit ids, while the cursor and
 * both bounds live in the base.
 */
#include "cslib/utility/CUniqueIDU32.h"

namespace CSLib::Utility {

CUniqueIDU32::CUniqueIDU32() : CUniqueID<std::uint32_t>(DeferInit{})
{
    // The base constructor cannot reach this override, so the range is set up here.
    CUniqueIDU32::_Init();
}

std::int32_t CUniqueIDU32::_Compare(std::uint32_t a, std::uint32_t b)
{
    if (a < b) {
        return -1;
    }
    return a == b ? 0 : 1;
}

void CUniqueIDU32::_Init()
{
    m_startID = 1;
    m_allocID = 1;
    m_endID = 0xFFFFFFFFu;
}

std::uint32_t CUniqueIDU32::_AllocNextID()
{
    std::uint32_t next = m_allocID + 1;
    if (next >= m_endID || next < m_allocID) {
        next = m_startID;
    }
    m_allocID = next;
    return next;
}

std::uint64_t CUniqueIDU32::_AllocIDCount()
{
    // One try per id in the range, so when all ids are taken the base's search ends after a single
    // lap.
    return static_cast<std::uint32_t>(m_endID - m_startID);
}

bool CUniqueIDU32::_InvalidID(std::uint32_t id)
{
    return id == m_endID;
}

}  // namespace CSLib::Utility
