// Throughput of the binary stream against a hand-written byte buffer doing the same work: each
// value appended one at a time (4-byte little-endian counts before strings) to a growing buffer,
// then read back one at a time with a bounds check and decoded. Both sides check what they read
// back (the sum of the ints; the count, total length and last string), and a mismatch fails the
// benchmark, so neither side can skip its work. The buffer does not check UTF-8 on reading
// strings; CStream does.
#include "cslib/utility/CStream.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using CSLib::Utility::CStream;

namespace {

constexpr std::int32_t IntCount = 10'000'000;
constexpr std::int64_t StringCount = 1'000'000;
constexpr std::int64_t IntSum = static_cast<std::int64_t>(IntCount) * (IntCount - 1) / 2;

std::vector<std::string> ShortStrings()
{
    std::vector<std::string> strings;
    strings.reserve(StringCount);
    for (std::int64_t i = 0; i < StringCount; ++i) {
        strings.push_back("key-" + std::to_string(i * 7919) + std::string(static_cast<std::size_t>(i % 5), 'x'));
    }
    return strings;
}

std::int64_t TextBytes(const std::vector<std::string>& strings)
{
    std::int64_t bytes = 0;
    for (const std::string& text : strings) {
        bytes += static_cast<std::int64_t>(text.size());
    }
    return bytes;
}

// The byte buffer the stream is measured against; x86 and ARM are little-endian, so a memcpy of
// the value is its little-endian form.
class ByteBuffer {
public:
    void WriteInt(std::int32_t value)
    {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
        m_bytes.insert(m_bytes.end(), bytes, bytes + sizeof value);
    }
    void WriteString(const std::string& text)
    {
        WriteInt(static_cast<std::int32_t>(text.size()));
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    }
    bool ReadInt(std::int32_t& value)
    {
        if (m_bytes.size() - m_at < sizeof value) {
            return false;
        }
        std::memcpy(&value, m_bytes.data() + m_at, sizeof value);
        m_at += sizeof value;
        return true;
    }
    bool ReadString(std::string& text)
    {
        std::int32_t count = 0;
        if (!ReadInt(count) || count < 0 || m_bytes.size() - m_at < static_cast<std::size_t>(count)) {
            return false;
        }
        text.assign(reinterpret_cast<const char*>(m_bytes.data() + m_at), static_cast<std::size_t>(count));
        m_at += static_cast<std::size_t>(count);
        return true;
    }

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_at = 0;
};

template <typename Buffer, typename Write, typename Read>
void Ints(benchmark::State& state, Write write, Read read)
{
    for (auto _ : state) {
        Buffer buffer;
        for (std::int32_t i = 0; i < IntCount; ++i) {
            write(buffer, i);
        }
        std::int64_t sum = 0;
        std::int32_t value = 0;
        while (read(buffer, value)) {
            sum += value;
        }
        if (sum != IntSum) {
            state.SkipWithError("the ints read back differ from those written");
            break;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * IntCount * 4 * 2);
}

template <typename Buffer, typename Write, typename Read>
void Strings(benchmark::State& state, Write write, Read read)
{
    const std::vector<std::string> strings = ShortStrings();
    const std::int64_t textBytes = TextBytes(strings);
    for (auto _ : state) {
        Buffer buffer;
        for (const std::string& text : strings) {
            write(buffer, text);
        }
        std::int64_t count = 0;
        std::int64_t total = 0;
        std::string value;
        while (read(buffer, value)) {
            ++count;
            total += static_cast<std::int64_t>(value.size());
        }
        if (count != StringCount || total != textBytes || value != strings.back()) {
            state.SkipWithError("the strings read back differ from those written");
            break;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * (textBytes + 4 * StringCount) * 2);
}

void BM_CStreamInts(benchmark::State& state)
{
    Ints<CStream>(
        state, [](CStream& s, std::int32_t v) { s.Write(v); }, [](CStream& s, std::int32_t& v) { return s.Read(v); });
}

void BM_MemcpyInts(benchmark::State& state)
{
    Ints<ByteBuffer>(
        state, [](ByteBuffer& b, std::int32_t v) { b.WriteInt(v); },
        [](ByteBuffer& b, std::int32_t& v) { return b.ReadInt(v); });
}

void BM_CStreamStrings(benchmark::State& state)
{
    Strings<CStream>(
        state, [](CStream& s, const std::string& t) { s.Write(t); },
        [](CStream& s, std::string& t) { return s.Read(t); });
}

void BM_MemcpyStrings(benchmark::State& state)
{
    Strings<ByteBuffer>(
        state, [](ByteBuffer& b, const std::string& t) { b.WriteString(t); },
        [](ByteBuffer& b, std::string& t) { return b.ReadString(t); });
}

}  // namespace

BENCHMARK(BM_CStreamInts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyInts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CStreamStrings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyStrings)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
