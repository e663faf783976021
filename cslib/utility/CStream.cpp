/*
 * Encodes and decodes the variable-length and composite values of the stream by building on its
 * fixed-width number overloads. A string or byte array is written as reservation, count, then raw
 * bytes, and read back as count, check against the unread bytes, then data. Reads decode into
 * locals where a later step can still refuse the value, so the caller's variable changes only on
 * success. Guard turns an exception into false and the int-returning block reads turn one into -1,
 * because an exception leaving a noexcept function would end the program.
 */
#include "cslib/utility/CStream.h"

#include <array>
#include <cstring>
#include <limits>

#include "cslib/utility/Utf8.h"

namespace CSLib::Utility {

namespace {

// Tests eight bytes per step by masking the top bit of each, which works in either byte order,
// then checks the remainder singly: 11 bytes take one word and three single tests. Zero bytes
// count as ASCII.
bool IsAscii(const std::uint8_t* bytes, std::size_t count)
{
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t word = 0;
        // Copied rather than read through a cast pointer, since the bytes may start at any
        // alignment.
        std::memcpy(&word, bytes + i, 8);
        if ((word & 0x8080'8080'8080'8080ULL) != 0) {
            return false;
        }
    }
    for (; i < count; ++i) {
        if (bytes[i] >= 0x80) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool CStream::ReserveCounted(std::size_t count)
{
    // The count and the bytes are reserved together, so a failure leaves the write position unchanged.
    constexpr std::size_t limit = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) - 4;
    // The limit is tested first, so neither the cast nor the addition can overflow: the largest
    // accepted count, 2147483643, plus 4 is exactly 2147483647.
    return count <= limit && m_buffer.WriteReserve(static_cast<int>(count) + 4);
}

bool CStream::Write(const std::string& strVal) noexcept
{
    return Guard([&] {
        if (strVal.empty()) {
            return Write(std::int32_t{0});
        }
        if (!ReserveCounted(strVal.size())) {
            return false;
        }
        const auto count = static_cast<std::int32_t>(strVal.size());
        if (!Write(count)) {
            return false;
        }
        return m_buffer.WriteRaw(reinterpret_cast<const std::uint8_t*>(strVal.data()), count);
    });
}

bool CStream::Write(const std::string* strVal) noexcept
{
    return strVal != nullptr && Write(*strVal);
}

bool CStream::Write(const char* strVal) noexcept
{
    // The null test must precede the std::string constructor, which does not accept null. Naming
    // std::string also selects that overload; passing the pointer on would call this method again.
    return Guard([&] { return strVal != nullptr && Write(std::string(strVal)); });
}

bool CStream::Write(const Decimal& dVal) noexcept
{
    return Guard([&] {
        // Room for all four words first, so a refused growth cannot leave part of the value behind.
        if (!m_buffer.WriteReserve(16)) {
            return false;
        }
        const std::array<std::int32_t, 4> words = dVal.GetBits();
        for (const std::int32_t word : words) {
            if (!Write(word)) {
                return false;
            }
        }
        return true;
    });
}

bool CStream::Write(const DateTime& dtVal) noexcept
{
    return Guard([&] { return Write(dtVal.ToBinary()); });
}

bool CStream::Write(const std::vector<std::uint8_t>& bufVal) noexcept
{
    return Guard([&] {
        if (!ReserveCounted(bufVal.size())) {
            return false;
        }
        const auto count = static_cast<std::int32_t>(bufVal.size());
        if (!Write(count)) {
            return false;
        }
        return m_buffer.WriteRaw(bufVal.data(), count);
    });
}

bool CStream::Write(std::optional<std::vector<std::uint8_t>>& bufVal) noexcept
{
    return Guard([&] {
        if (!bufVal.has_value()) {
            // The array then goes out as count 1 and one zero byte, five bytes in all, so a reader
            // cannot tell it from a real array holding a single 0.
            bufVal.emplace(1, std::uint8_t{0});
        }
        return Write(*bufVal);
    });
}

bool CStream::Read(bool& bVal) noexcept
{
    std::uint8_t byte = 0;
    if (!m_buffer.ReadByte(byte)) {
        return false;
    }
    // Only 1 means true; a byte such as 2 reads as false and still succeeds.
    bVal = byte == 1;
    return true;
}

bool CStream::Read(std::uint8_t& btVal) noexcept
{
    return m_buffer.ReadByte(btVal);
}

bool CStream::Read(std::string& strVal) noexcept
{
    return Guard([&] {
        std::int32_t count = 0;
        if (!Read(count)) {
            return false;
        }
        if (count == 0) {
            strVal.clear();
            return true;
        }
        // A negative count fails with just its four bytes consumed, unlike a count that is too
        // large.
        if (count < 0) {
            return false;
        }
        const int unread = m_buffer.ReadSize();
        if (count > unread) {
            // Too few bytes: they are consumed as a full read would, without allocating the count.
            m_buffer.ReadFlip(unread);
            return false;
        }
        const std::uint8_t* start = m_buffer.UnreadData();
        const std::string_view bytes(reinterpret_cast<const char*>(start), static_cast<std::size_t>(count));
        if (IsAscii(start, static_cast<std::size_t>(count))) {
            // Reuses the target's storage: no allocation for the common short ASCII text.
            strVal.assign(bytes);
        } else {
            strVal = Utf8::MakeWellFormed(bytes);
        }
        // Advance only after the copy: the view points into the buffer's own storage, and
        // consuming the last bytes resets its positions.
        m_buffer.ReadFlip(count);
        return true;
    });
}

bool CStream::Read(Decimal& dVal) noexcept
{
    return Guard([&] {
        std::array<std::int32_t, 4> words{};
        for (std::int32_t& word : words) {
            if (!Read(word)) {
                return false;
            }
        }
        const std::optional<Decimal> value = Decimal::FromBits(words);
        // By now all sixteen bytes are consumed, so a refused bit pattern leaves the stream at the
        // next value and dVal as it was.
        if (!value) {
            return false;
        }
        dVal = *value;
        return true;
    });
}

bool CStream::Read(DateTime& dtVal) noexcept
{
    return Guard([&] {
        std::int64_t data = 0;
        if (!Read(data)) {
            return false;
        }
        const std::optional<DateTime> value = DateTime::FromBinary(data);
        if (!value) {
            return false;
        }
        dtVal = *value;
        return true;
    });
}

bool CStream::Read(std::vector<std::uint8_t>& bufVal) noexcept
{
    return Guard([&] {
        std::int32_t count = 0;
        if (!Read(count)) {
            return false;
        }
        if (count < 0) {
            return false;
        }
        const int unread = m_buffer.ReadSize();
        // Limits the missing part, not the count: with 100 bytes unread, 16777316 is accepted and
        // 16777317 refused. The subtraction cannot overflow because count is already known not to
        // be negative. A refusal leaves the unread bytes after the count in place.
        if (count > unread && count - unread > MaxZeroFilledBytes) {
            return false;
        }
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count), 0);
        if (count > 0) {
            m_buffer.ReadRaw(bytes.data(), count);
        }
        bufVal = std::move(bytes);
        return true;
    });
}

// Drops the status, so a failed read and a stored empty string both come back empty; callers that
// must tell them apart need the bool form.
std::string CStream::ReadString() noexcept
{
    std::string value;
    Read(value);
    return value;
}

std::vector<std::uint8_t> CStream::ReadBytes() noexcept
{
    std::vector<std::uint8_t> value;
    Read(value);
    return value;
}

bool CStream::Write(const std::vector<std::uint8_t>& data, int index, int length) noexcept
{
    return Guard([&] { return m_buffer.Write(data, index, length); });
}

bool CStream::Write(IByteStream& stream, int length) noexcept
{
    return Guard([&] { return m_buffer.Write(stream, length); });
}

bool CStream::Write(IByteStream& stream) noexcept
{
    return Guard([&] { return m_buffer.Write(stream); });
}

// Guard can only answer bool, so the block reads that return a number catch exceptions themselves.
int CStream::Read(std::vector<std::uint8_t>& buffer, int offset, int writeLen) noexcept
{
    try {
        return m_buffer.Read(buffer, offset, writeLen);
    } catch (...) {
        return -1;
    }
}

int CStream::Read(IByteStream& stream, int writeLen) noexcept
{
    try {
        return m_buffer.Read(stream, writeLen);
    } catch (...) {
        return -1;
    }
}

int CStream::Read(IByteStream& stream) noexcept
{
    try {
        return m_buffer.Read(stream);
    } catch (...) {
        return -1;
    }
}

}  // namespace CSLib::Utility
