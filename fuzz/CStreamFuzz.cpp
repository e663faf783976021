// Feeds arbitrary bytes into a CStream and reads them back as a sequence of values chosen by the input,
// so every decoding path meets hostile counts, truncated values and interleaved block reads.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cslib/utility/CMemoryByteStream.h"
#include "cslib/utility/CStream.h"

using CSLib::Utility::CMemoryByteStream;
using CSLib::Utility::CStream;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    // The first byte says how many of the following bytes choose operations; the rest is stream content.
    const std::size_t opCount = data[0] % 32;
    const std::size_t opEnd = 1 + (opCount < size - 1 ? opCount : size - 1);
    CStream stream;
    const std::vector<std::uint8_t> content(data + opEnd, data + size);
    stream.Write(content, 0, static_cast<int>(content.size()));

    for (std::size_t i = 1; i < opEnd; ++i) {
        switch (data[i] % 20) {
            case 0: (void)stream.ReadBool(); break;
            case 1: (void)stream.ReadByte(); break;
            case 2: (void)stream.ReadShort(); break;
            case 3: (void)stream.ReadUShort(); break;
            case 4: (void)stream.ReadInt(); break;
            case 5: (void)stream.ReadUInt(); break;
            case 6: (void)stream.ReadLong(); break;
            case 7: (void)stream.ReadULong(); break;
            case 8: (void)stream.ReadSingle(); break;
            case 9: (void)stream.ReadDouble(); break;
            case 10: (void)stream.ReadString(); break;
            case 11: (void)stream.ReadDecimal(); break;
            case 12: (void)stream.ReadDateTime().ToString("yyyy-MM-dd HH:mm:ss.fffffff"); break;
            case 13: (void)stream.ReadBytes(); break;
            case 14: (void)stream.ReadIndex(); break;
            case 15: {
                std::vector<std::uint8_t> target(8);
                (void)stream.Read(target, static_cast<int>(data[i] / 20 % 8), static_cast<int>(data[i] / 20) - 4);
                break;
            }
            case 16: {
                CMemoryByteStream sink;
                (void)stream.Read(sink, static_cast<int>(data[i] / 20));
                break;
            }
            case 17: {
                // Write back what was read, so growth and compaction interleave with the reads.
                const std::string text = stream.ReadString();
                stream.WriteValue(text);
                break;
            }
            case 18: stream.WriteValue(stream.ReadDateTime()); break;
            default: stream.WriteValue(stream.ReadDecimal()); break;
        }
    }
    return 0;
}
