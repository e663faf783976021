/*
 * Moves bytes in and out of one array through a read and a write position. A write first reserves
 * room, which may grow the array, then copies and only then advances the write position. A read
 * copies from the read position and passes the amount to ReadFlip, which advances or resets.
 * Compact reclaims the space before the unread bytes, but runs only from ReadIndex and WriteFlip.
 */
#include "cslib/utility/CBuffer.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace CSLib::Utility {

namespace {

// Positions are ints, so this is the largest usable capacity; the 64-bit type lets sums be
// compared with it without overflowing.
constexpr std::int64_t MaxCapacity = std::numeric_limits<int>::max();

void CheckRange(std::size_t size, int offset, int count)
{
    // Subtracting the offset avoids an overflowing sum. For size 10, offset 8 with count 3 fails
    // since 3 > 2, while offset 10 with count 0 passes.
    if (offset < 0 || count < 0 || static_cast<std::size_t>(offset) > size ||
        static_cast<std::size_t>(count) > size - static_cast<std::size_t>(offset)) {
        throw std::out_of_range("CBuffer: range outside the array");
    }
}

}  // namespace

void CBuffer::ThrowNegativeLength()
{
    throw std::out_of_range("CBuffer: negative length");
}

bool CBuffer::Init(int size)
{
    // Tested before the size, so a negative size on a buffer with storage returns false rather
    // than throwing. The flag is separate from the array size because Init(0) also counts as
    // storage.
    if (m_hasStorage) {
        return false;
    }
    if (size < 0) {
        ThrowNegativeLength();
    }
    m_bytes.assign(static_cast<std::size_t>(size), 0);
    m_hasStorage = true;
    return true;
}

bool CBuffer::Grow(int size)
{
    const std::int64_t capacity = m_hasStorage ? static_cast<std::int64_t>(m_bytes.size()) : 0;
    const std::int64_t needed = static_cast<std::int64_t>(m_writeIndex) + size;
    if (needed > MaxCapacity) {
        throw std::length_error("CBuffer: content beyond 2 GiB");
    }
    // Doubling the sum keeps repeated small writes amortised; near the 32-bit limit the capacity stops
    // at the limit instead of overflowing the positions.
    const std::int64_t grown = std::min<std::int64_t>(2 * (capacity + size), MaxCapacity);
    // With capacity 8, write position 6 and a request for 4, needed is 10 and the array becomes 24
    // bytes. Resizing may reallocate, so pointers from UnreadData() do not survive it.
    m_bytes.resize(static_cast<std::size_t>(grown), 0);
    m_hasStorage = true;
    return true;
}

bool CBuffer::Write(const std::vector<std::uint8_t>& data, int index, int length)
{
    // Checked before reserving, so a bad range never grows the storage for nothing.
    CheckRange(data.size(), index, length);
    if (!WriteReserve(length)) {
        return false;
    }
    if (length > 0) {
        std::memcpy(m_bytes.data() + m_writeIndex, data.data() + index, static_cast<std::size_t>(length));
    }
    m_writeIndex += length;
    return true;
}

bool CBuffer::Write(IByteStream& stream, int length)
{
    if (!stream.CanRead()) {
        return false;
    }
    if (!stream.Length().has_value()) {
        throw std::runtime_error("CBuffer: the source stream cannot report its length");
    }
    if (length < 0) {
        ThrowNegativeLength();
    }
    if (!WriteReserve(length)) {
        return false;
    }
    int delivered = 0;
    // A source may deliver in pieces: for length 10, reads of 4, 3 and 0 end the loop at 7 and the
    // last 3 bytes are zeroed below. If Read throws, the write position has not moved yet.
    while (delivered < length) {
        const int count = stream.Read(m_bytes, m_writeIndex + delivered, length - delivered);
        if (count <= 0) {
            break;
        }
        delivered += count;
    }
    // The bytes the source did not deliver would otherwise expose whatever an earlier use left there.
    std::fill(m_bytes.begin() + m_writeIndex + delivered, m_bytes.begin() + m_writeIndex + length, 0);
    m_writeIndex += length;
    return true;
}

bool CBuffer::Write(IByteStream& stream)
{
    if (!stream.CanRead()) {
        return false;
    }
    const std::optional<std::int64_t> length = stream.Length();
    if (!length.has_value()) {
        throw std::runtime_error("CBuffer: the source stream cannot report its length");
    }
    if (*length > MaxCapacity) {
        throw std::length_error("CBuffer: source stream beyond 2 GiB");
    }
    return Write(stream, static_cast<int>(*length));
}

int CBuffer::Read(std::vector<std::uint8_t>& buffer, int offset, int readLen)
{
    const int unread = ReadSize();
    if (unread == 0) {
        return 0;
    }
    // Clamped before the range check, so asking for 100 with 5 unread needs room for only 5. A
    // negative readLen stays negative and is rejected by CheckRange.
    const int taken = std::min(readLen, unread);
    CheckRange(buffer.size(), offset, taken);
    if (taken > 0) {
        std::memcpy(buffer.data() + offset, m_bytes.data() + m_readIndex, static_cast<std::size_t>(taken));
    }
    ReadFlip(taken);
    return taken;
}

int CBuffer::Read(IByteStream& stream, int readLen)
{
    const int unread = ReadSize();
    if (unread == 0) {
        return 0;
    }
    const int taken = std::min(readLen, unread);
    if (taken < 0) {
        ThrowNegativeLength();
    }
    // Written before the bytes are marked as read, so they stay unread if the stream throws.
    stream.Write(m_bytes, m_readIndex, taken);
    ReadFlip(taken);
    return taken;
}

int CBuffer::Read(IByteStream& stream)
{
    return Read(stream, ReadSize());
}

void CBuffer::Compact()
{
    const int unread = m_writeIndex - m_readIndex;
    // Moving only when the unread part fits into the space already read bounds the copying.
    // Positions 6 and 10 become 0 and 4; positions 2 and 10 stay, as 8 > 2.
    if (unread > m_readIndex) {
        return;
    }
    if (unread > 0) {
        std::memmove(m_bytes.data(), m_bytes.data() + m_readIndex, static_cast<std::size_t>(unread));
    }
    m_readIndex = 0;
    m_writeIndex = unread > 0 ? unread : 0;
}

int CBuffer::ReadIndex()
{
    // A write position fetched earlier may be stale after this, so callers needing both must ask
    // for the read position first.
    Compact();
    return m_readIndex;
}

void CBuffer::WriteFlip(int size)
{
    if (size < 0) {
        ThrowNegativeLength();
    }
    const std::int64_t capacity = m_hasStorage ? static_cast<std::int64_t>(m_bytes.size()) : 0;
    // Capacity 8, write position 6 and size 5 give 8, not 11.
    m_writeIndex = static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(m_writeIndex) + size, capacity));
    Compact();
}

}  // namespace CSLib::Utility
