// Feeds arbitrary bytes into a CStream and reads them back as a sequence of values chosen by the input,
// so every decoding path meets hostile counts, truncated values and interleaved block reads. Every
// value that reads is written to a second stream and must read back the same, bit for bit; some are
// also written back to the first stream, so growth and compaction interleave with the reads.
#include "cslib/utility/CStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cslib/utility/CMemoryByteStream.h"

using CSLib::Utility::CMemoryByteStream;
using CSLib::Utility::CStream;
using CSLib::Utility::DateTime;
using CSLib::Utility::Decimal;

namespace {

void Check(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

template <typename T>
bool Same(const T& left, const T& right)
{
    if constexpr (std::is_floating_point_v<T>) {
        return std::memcmp(&left, &right, sizeof(T)) == 0;
    } else if constexpr (std::is_same_v<T, Decimal>) {
        return left.GetBits() == right.GetBits();
    } else if constexpr (std::is_same_v<T, DateTime>) {
        return left.Ticks() == right.Ticks() && left.Kind() == right.Kind();
    } else {
        return left == right;
    }
}

// Reads one value; when it reads, it must survive a write and read on `echo`, and it is optionally
// written back to `stream`.
template <typename T>
void ReadChecked(CStream& stream, CStream& echo, bool writeBack)
{
    T value{};
    if (!stream.Read(value)) {
        return;
    }
    Check(echo.Write(value));
    T back{};
    Check(echo.Read(back) && Same(value, back));
    Check(echo.Length() == 0);
    if (writeBack) {
        Check(stream.Write(value));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    // The first two bytes say how many of the following bytes choose operations; the rest is stream content.
    const std::size_t opCount = static_cast<std::size_t>(data[0]) << 8 | data[1];
    const std::size_t opEnd = 2 + (opCount < size - 2 ? opCount : size - 2);
    CStream stream;
    CStream echo;
    const std::vector<std::uint8_t> content(data + opEnd, data + size);
    Check(stream.Write(content, 0, static_cast<int>(content.size())));
    Check(stream.Length() == static_cast<int>(content.size()));

    for (std::size_t i = 2; i < opEnd; ++i) {
        const bool writeBack = data[i] >= 128;
        switch (data[i] % 18) {
        case 0:
            ReadChecked<bool>(stream, echo, writeBack);
            break;
        case 1:
            ReadChecked<std::uint8_t>(stream, echo, writeBack);
            break;
        case 2:
            ReadChecked<std::int16_t>(stream, echo, writeBack);
            break;
        case 3:
            ReadChecked<std::uint16_t>(stream, echo, writeBack);
            break;
        case 4:
            ReadChecked<std::int32_t>(stream, echo, writeBack);
            break;
        case 5:
            ReadChecked<std::uint32_t>(stream, echo, writeBack);
            break;
        case 6:
            ReadChecked<std::int64_t>(stream, echo, writeBack);
            break;
        case 7:
            ReadChecked<std::uint64_t>(stream, echo, writeBack);
            break;
        case 8:
            ReadChecked<float>(stream, echo, writeBack);
            break;
        case 9:
            ReadChecked<double>(stream, echo, writeBack);
            break;
        case 10:
            ReadChecked<std::string>(stream, echo, writeBack);
            break;
        case 11:
            ReadChecked<Decimal>(stream, echo, writeBack);
            break;
        case 12:
            ReadChecked<DateTime>(stream, echo, writeBack);
            break;
        case 13:
            ReadChecked<std::vector<std::uint8_t>>(stream, echo, writeBack);
            break;
        case 14: {
            const int before = stream.Length();
            const int index = stream.ReadIndex();
            Check(stream.Length() == before && index >= 0);
            break;
        }
        case 15: {
            std::vector<std::uint8_t> target(8);
            const int before = stream.Length();
            const int got = stream.Read(target, static_cast<int>(data[i] / 18 % 8), static_cast<int>(data[i] / 18) - 4);
            Check(got <= 8 && (got < 0 || stream.Length() == before - got));
            break;
        }
        case 16: {
            CMemoryByteStream sink;
            const int before = stream.Length();
            const int got = stream.Read(sink, static_cast<int>(data[i] / 18));
            Check(got < 0 || stream.Length() == before - got);
            break;
        }
        default:
            (void)stream.ReadDateTime().ToString("yyyy-MM-dd HH:mm:ss.fffffff");
            break;
        }
    }
    return 0;
}
