#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "cslib/utility/IByteStream.h"

namespace CSLib::Utility {

// One contiguous byte array with separate read and write positions. The bytes from ReadIndex up to
// WriteIndex are the unread content. Writes grow the array (to 2 x (capacity + requested)); block reads
// that reach the write position set both positions back to 0, so a drained buffer starts again at the
// front. CBuffer catches nothing: a range outside an array throws std::out_of_range, a stream failure
// passes through, and growth beyond the 32-bit positions throws std::length_error.
//
//   CBuffer buffer;
//   buffer.Write(bytes, 0, static_cast<int>(bytes.size()));
//   int taken = buffer.Read(target, 0, 16);
class CBuffer {
public:
    CBuffer() : CBuffer(8) {}
    explicit CBuffer(int size) { CBuffer::Init(size); }
    virtual ~CBuffer() = default;
    CBuffer(const CBuffer&) = default;
    CBuffer& operator=(const CBuffer&) = default;

    // Allocates `size` zero bytes unless storage exists already (then false, nothing changes).
    virtual bool Init(int size);
    // Makes at least `size` bytes free after WriteIndex; false refuses the write. Every write checks it.
    virtual bool WriteReserve(int size)
    {
        if (WriteSize() >= size) {
            return true;
        }
        return Grow(size);
    }

    bool Write(const std::vector<std::uint8_t>& data, int index, int length);
    // Reads `length` bytes from the source's current position. False if the source cannot be read; a
    // source of unknown length throws std::runtime_error. The write position advances by `length` even
    // when the source delivers less; the undelivered tail then reads as zeros.
    bool Write(IByteStream& stream, int length);
    // As above with `length` the source's total length (not what remains after its position).
    bool Write(IByteStream& stream);

    int Read(std::vector<std::uint8_t>& buffer, int offset, int readLen);
    int Read(IByteStream& stream, int readLen);
    int Read(IByteStream& stream);

    bool WriteByte(std::uint8_t data)
    {
        if (!WriteReserve(1)) {
            return false;
        }
        m_bytes[static_cast<std::size_t>(m_writeIndex++)] = data;
        return true;
    }
    // Advances the read position only: reading the last byte leaves both positions equal, not reset.
    bool ReadByte(std::uint8_t& data)
    {
        if (!CanRead()) {
            return false;
        }
        data = m_bytes[static_cast<std::size_t>(m_readIndex++)];
        return true;
    }

    // The raw forms of Write and Read for callers that hold a pointer, as the fixed-width stream values do.
    bool WriteRaw(const std::uint8_t* data, int length)
    {
        if (length < 0) {
            ThrowNegativeLength();
        }
        if (!WriteReserve(length)) {
            return false;
        }
        if (length > 0) {  // an empty source may have no address at all
            std::memcpy(m_bytes.data() + m_writeIndex, data, static_cast<std::size_t>(length));
        }
        m_writeIndex += length;
        return true;
    }
    int ReadRaw(std::uint8_t* target, int readLen)
    {
        const int unread = ReadSize();
        if (unread == 0 || readLen <= 0) {
            return 0;
        }
        const int taken = readLen < unread ? readLen : unread;
        std::memcpy(target, m_bytes.data() + m_readIndex, static_cast<std::size_t>(taken));
        ReadFlip(taken);
        return taken;
    }

    int WriteIndex() const { return m_writeIndex; }
    // Compacts first: when the unread bytes are no more than the bytes already read, they move to the
    // front. Asking for the read position can therefore move both positions.
    int ReadIndex();
    // The storage itself (its size is the capacity), not a copy.
    std::vector<std::uint8_t>& Buffer() { return m_bytes; }
    const std::vector<std::uint8_t>& Buffer() const { return m_bytes; }
    // The first unread byte, without the compaction that ReadIndex() performs.
    const std::uint8_t* UnreadData() const { return m_bytes.data() + m_readIndex; }
    int Capacity() const { return static_cast<int>(m_bytes.size()); }

    bool CanRead() const { return m_writeIndex > m_readIndex; }
    int ReadSize() const { return m_writeIndex > m_readIndex ? m_writeIndex - m_readIndex : 0; }
    int WriteSize() const
    {
        const int capacity = static_cast<int>(m_bytes.size());
        return m_hasStorage && capacity > m_writeIndex ? capacity - m_writeIndex : 0;
    }

    void Reset()
    {
        m_readIndex = 0;
        m_writeIndex = 0;
    }
    // For a caller that consumed `size` bytes straight from Buffer(); reaching the write position resets
    // both positions. A negative size would move the read position before the storage and throws
    // std::out_of_range.
    void ReadFlip(int size)
    {
        if (size < 0) {
            ThrowNegativeLength();
        }
        if (size >= m_writeIndex - m_readIndex) {
            Reset();
        } else {
            m_readIndex += size;
        }
    }
    // For a caller that wrote `size` bytes straight into Buffer() at WriteIndex(); stops at the capacity,
    // then compacts. A negative size throws std::out_of_range.
    void WriteFlip(int size);

protected:
    // For a derived buffer whose own Init must create the storage: the base constructor cannot reach an
    // override, so this one leaves the buffer without storage.
    struct NoStorage {};
    explicit CBuffer(NoStorage) {}

    bool HasStorage() const { return m_hasStorage; }

private:
    bool Grow(int size);
    [[noreturn]] static void ThrowNegativeLength();
    void Compact();

    int m_readIndex = 0;
    int m_writeIndex = 0;
    std::vector<std::uint8_t> m_bytes;
    bool m_hasStorage = false;
};

}  // namespace CSLib::Utility
