#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cslib/utility/CBuffer.h"
#include "cslib/utility/DateTime.h"
#include "cslib/utility/Decimal.h"
#include "cslib/utility/IByteStream.h"

namespace CSLib::Utility {

// Typed values appended one after another to a growable buffer and read back in the same order:
// little-endian numbers, strings and byte arrays as a signed 32-bit count and the bytes, decimals as
// four 32-bit words, date-times as their 64-bit binary form. No header, tags or padding.
//
//   CStream stream;
//   stream.WriteValue(true); stream.WriteValue(std::int16_t{-2}); stream.WriteValue(std::string("ab"));
//   bool flag = stream.ReadBool(); std::int16_t small = stream.ReadShort(); std::string text = stream.ReadString();
//
// Forms: `bool Write(const T&)` is the status write and `void WriteValue(T)` the plain write that drops
// the status; `bool Read(T&)` is the status read (the value is left as it was on failure) and
// `ReadInt()` and its siblings the value reads (a default value on failure). No exception leaves a
// CStream: every failure answers false, or -1 for the block reads. Failed reads are not rolled back:
// the bytes they consumed stay consumed, and a read that drains the buffer resets both positions to 0.
// Pass std::int16_t, std::uint8_t and the like explicitly: a plain literal such as 5 is an int.
class CStream {
public:
    // A byte array whose announced count exceeds the unread bytes is filled up with zeros to that
    // count; this much zero filling is the most a read accepts, so a hostile count cannot claim
    // gigabytes. Counts within the unread bytes are never limited.
    static constexpr int MaxZeroFilledBytes = 16 * 1024 * 1024;

    CStream() : m_buffer(8) {}

    // Status writes.
    bool Write(const bool& bVal) noexcept
    {
        return Guard([&] { return m_buffer.WriteByte(bVal ? 1 : 0); });
    }
    bool Write(const std::uint8_t& btVal) noexcept
    {
        return Guard([&] { return m_buffer.WriteByte(btVal); });
    }
    bool Write(const std::int16_t& sVal) noexcept { return WriteFixed(sVal); }
    bool Write(const std::uint16_t& sVal) noexcept { return WriteFixed(sVal); }
    bool Write(const std::int32_t& iVal) noexcept { return WriteFixed(iVal); }
    bool Write(const std::uint32_t& iVal) noexcept { return WriteFixed(iVal); }
    bool Write(const std::int64_t& lVal) noexcept { return WriteFixed(lVal); }
    bool Write(const std::uint64_t& lVal) noexcept { return WriteFixed(lVal); }
    bool Write(const float& fVal) noexcept { return WriteFixed(fVal); }
    bool Write(const double& dVal) noexcept { return WriteFixed(dVal); }
    bool Write(const std::string& strVal) noexcept;
    // Null is the absent string: nothing is written and the write fails.
    bool Write(const std::string* strVal) noexcept;
    bool Write(const char* strVal) noexcept;
    bool Write(const Decimal& dVal) noexcept;
    bool Write(const DateTime& dtVal) noexcept;
    bool Write(const std::vector<std::uint8_t>& bufVal) noexcept;
    // An absent array is replaced by a one-element array holding 0, handed back through `bufVal`.
    bool Write(std::optional<std::vector<std::uint8_t>>& bufVal) noexcept;

    // Plain writes.
    void WriteValue(bool bVal) noexcept { Write(bVal); }
    void WriteValue(std::uint8_t btVal) noexcept { Write(btVal); }
    void WriteValue(std::int16_t sVal) noexcept { Write(sVal); }
    void WriteValue(std::uint16_t sVal) noexcept { Write(sVal); }
    void WriteValue(std::int32_t iVal) noexcept { Write(iVal); }
    void WriteValue(std::uint32_t iVal) noexcept { Write(iVal); }
    void WriteValue(std::int64_t lVal) noexcept { Write(lVal); }
    void WriteValue(std::uint64_t lVal) noexcept { Write(lVal); }
    void WriteValue(float fVal) noexcept { Write(fVal); }
    void WriteValue(double dVal) noexcept { Write(dVal); }
    void WriteValue(const std::string& strVal) noexcept { Write(strVal); }
    void WriteValue(const std::string* strVal) noexcept { Write(strVal); }
    void WriteValue(const char* strVal) noexcept { Write(strVal); }
    void WriteValue(const Decimal& dVal) noexcept { Write(dVal); }
    void WriteValue(const DateTime& dtVal) noexcept { Write(dtVal); }
    void WriteValue(const std::vector<std::uint8_t>& bufVal) noexcept { Write(bufVal); }
    void WriteValue(std::optional<std::vector<std::uint8_t>> bufVal) noexcept { Write(bufVal); }

    // Status reads.
    bool Read(bool& bVal) noexcept;
    bool Read(std::uint8_t& btVal) noexcept;
    bool Read(std::int16_t& sVal) noexcept { return ReadFixed(sVal); }
    bool Read(std::uint16_t& sVal) noexcept { return ReadFixed(sVal); }
    bool Read(std::int32_t& iVal) noexcept { return ReadFixed(iVal); }
    bool Read(std::uint32_t& iVal) noexcept { return ReadFixed(iVal); }
    bool Read(std::int64_t& lVal) noexcept { return ReadFixed(lVal); }
    bool Read(std::uint64_t& lVal) noexcept { return ReadFixed(lVal); }
    bool Read(float& fVal) noexcept { return ReadFixed(fVal); }
    bool Read(double& dVal) noexcept { return ReadFixed(dVal); }
    // Ill-formed UTF-8 reads as U+FFFD. A count beyond the unread bytes fails and consumes them.
    bool Read(std::string& strVal) noexcept;
    bool Read(Decimal& dVal) noexcept;
    bool Read(DateTime& dtVal) noexcept;
    bool Read(std::vector<std::uint8_t>& bufVal) noexcept;

    // Value reads.
    bool ReadBool() noexcept { return ReadDefault<bool>(); }
    std::uint8_t ReadByte() noexcept { return ReadDefault<std::uint8_t>(); }
    std::int16_t ReadShort() noexcept { return ReadDefault<std::int16_t>(); }
    std::int32_t ReadInt() noexcept { return ReadDefault<std::int32_t>(); }
    std::int64_t ReadLong() noexcept { return ReadDefault<std::int64_t>(); }
    std::uint16_t ReadUShort() noexcept { return ReadDefault<std::uint16_t>(); }
    std::uint32_t ReadUInt() noexcept { return ReadDefault<std::uint32_t>(); }
    std::uint64_t ReadULong() noexcept { return ReadDefault<std::uint64_t>(); }
    float ReadSingle() noexcept { return ReadDefault<float>(); }
    double ReadDouble() noexcept { return ReadDefault<double>(); }
    std::string ReadString() noexcept;
    Decimal ReadDecimal() noexcept { return ReadDefault<Decimal>(); }
    DateTime ReadDateTime() noexcept { return ReadDefault<DateTime>(); }
    std::vector<std::uint8_t> ReadBytes() noexcept;

    // Block operations: the CBuffer forms, with every failure answered as false or -1.
    bool Write(const std::vector<std::uint8_t>& data, int index, int length) noexcept;
    bool Write(IByteStream& stream, int length) noexcept;
    bool Write(IByteStream& stream) noexcept;
    int Read(std::vector<std::uint8_t>& buffer, int offset, int writeLen) noexcept;
    int Read(IByteStream& stream, int writeLen) noexcept;
    int Read(IByteStream& stream) noexcept;

    std::vector<std::uint8_t>& Buffer() { return m_buffer.Buffer(); }
    // The unread bytes.
    int Length() const { return m_buffer.ReadSize(); }
    // Compacts the buffer first (see CBuffer::ReadIndex).
    int ReadIndex() { return m_buffer.ReadIndex(); }
    int WriteIndex() const { return m_buffer.WriteIndex(); }
    void Reset() { m_buffer.Reset(); }

private:
    bool ReserveCounted(std::size_t count);

    template <typename F>
    static bool Guard(F&& body) noexcept
    {
        try {
            return body();
        } catch (...) {
            return false;
        }
    }

    template <typename T>
    static void ToLittleEndian(const T& value, std::uint8_t (&bytes)[sizeof(T)])
    {
        std::memcpy(bytes, &value, sizeof(T));
        if constexpr (std::endian::native == std::endian::big) {
            for (std::size_t i = 0; i < sizeof(T) / 2; ++i) {
                std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
            }
        }
    }

    template <typename T>
    bool WriteFixed(const T& value) noexcept
    {
        std::uint8_t bytes[sizeof(T)];
        ToLittleEndian(value, bytes);
        return Guard([&] { return m_buffer.WriteRaw(bytes, static_cast<int>(sizeof(T))); });
    }

    template <typename T>
    bool ReadFixed(T& value) noexcept
    {
        constexpr int width = static_cast<int>(sizeof(T));
        const int unread = m_buffer.ReadSize();
        if (unread < width) {
            // Too few bytes: what there was is consumed, which resets both positions.
            if (unread > 0) {
                m_buffer.ReadFlip(unread);
            }
            return false;
        }
        std::uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, m_buffer.UnreadData(), sizeof(T));
        m_buffer.ReadFlip(width);
        if constexpr (std::endian::native == std::endian::big) {
            for (std::size_t i = 0; i < sizeof(T) / 2; ++i) {
                std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
            }
        }
        std::memcpy(&value, bytes, sizeof(T));
        return true;
    }

    template <typename T>
    T ReadDefault() noexcept
    {
        T value{};
        Read(value);
        return value;
    }

    // The stream's own buffer is never a derived one; saying so lets the compiler bind the per-value
    // WriteReserve calls statically and inline them.
    class StreamBuffer final : public CBuffer {
    public:
        using CBuffer::CBuffer;
    };

    StreamBuffer m_buffer;
};

}  // namespace CSLib::Utility
