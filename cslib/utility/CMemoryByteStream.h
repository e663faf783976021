#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "cslib/utility/IByteStream.h"

namespace CSLib::Utility {

// An IByteStream over a growable byte array in memory, with a position that reads and writes advance.
// Writing past the end extends the array.
//
//   CMemoryByteStream sink;
//   stream.Read(sink);               // drains the stream; sink.Data() holds the bytes
class CMemoryByteStream : public IByteStream {
public:
    CMemoryByteStream() = default;
    explicit CMemoryByteStream(std::vector<std::uint8_t> data, bool canRead = true)
        : m_data(std::move(data)), m_canRead(canRead)
    {
    }

    bool CanRead() const override { return m_canRead; }
    std::optional<std::int64_t> Length() const override { return static_cast<std::int64_t>(m_data.size()); }
    int Read(std::vector<std::uint8_t>& buffer, int offset, int count) override;
    void Write(const std::vector<std::uint8_t>& buffer, int offset, int count) override;

    std::size_t Position() const { return m_position; }
    // Positions beyond the end are allowed; a later write fills the gap with zeros.
    void SetPosition(std::size_t position) { m_position = position; }
    const std::vector<std::uint8_t>& Data() const { return m_data; }

private:
    std::vector<std::uint8_t> m_data;
    std::size_t m_position = 0;
    bool m_canRead = true;
};

}  // namespace CSLib::Utility
