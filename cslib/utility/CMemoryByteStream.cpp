/*
 * Copies bytes between caller buffers and the in-memory array at one position shared by reading
 * and writing, so bytes just written can be read back only after SetPosition moves it back.
 */
#include "cslib/utility/CMemoryByteStream.h"

#include <algorithm>
#include <cstring>

namespace CSLib::Utility {

int CMemoryByteStream::Read(std::vector<std::uint8_t>& buffer, int offset, int count)
{
    CheckRange(buffer.size(), offset, count);
    // Must come before the unsigned subtraction below, which would wrap for a position beyond the
    // end.
    if (m_position >= m_data.size() || count == 0) {
        return 0;
    }
    const std::size_t available = std::min(m_data.size() - m_position, static_cast<std::size_t>(count));
    std::memcpy(buffer.data() + offset, m_data.data() + m_position, available);
    m_position += available;
    return static_cast<int>(available);
}

void CMemoryByteStream::Write(const std::vector<std::uint8_t>& buffer, int offset, int count)
{
    CheckRange(buffer.size(), offset, count);
    if (count == 0) {
        return;
    }
    const std::size_t end = m_position + static_cast<std::size_t>(count);
    // The array only grows: with 10 bytes, position 4 and count 3, end is 7 and the last 3 bytes
    // stay.
    if (end > m_data.size()) {
        m_data.resize(end);
    }
    std::memcpy(m_data.data() + m_position, buffer.data() + offset, static_cast<std::size_t>(count));
    m_position = end;
}

}  // namespace CSLib::Utility
