#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace CSLib::Utility {

// A sequential source or sink of bytes that CBuffer and CStream fill from and drain into.
// Failures of the underlying device (an I/O error, a stream that cannot be written) are thrown as
// std::runtime_error; a range outside `buffer` throws std::out_of_range.
//
//   CMemoryByteStream source(bytes);
//   stream.Write(source);            // appends every byte of `source`
class IByteStream {
public:
    virtual ~IByteStream() = default;

    virtual bool CanRead() const = 0;
    // The total length in bytes; std::nullopt when the device cannot tell (a pipe, a socket).
    virtual std::optional<std::int64_t> Length() const = 0;
    // Reads up to `count` bytes from the current position into `buffer` at `offset`; answers the count
    // delivered, 0 at the end.
    virtual int Read(std::vector<std::uint8_t>& buffer, int offset, int count) = 0;
    // Writes `count` bytes of `buffer` from `offset` at the current position.
    virtual void Write(const std::vector<std::uint8_t>& buffer, int offset, int count) = 0;

protected:
    // Throws std::out_of_range unless [offset, offset + count) lies inside a buffer of `size` bytes.
    static void CheckRange(std::size_t size, int offset, int count);
};

}  // namespace CSLib::Utility
