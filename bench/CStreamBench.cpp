// Throughput of the binary stream against a plain memcpy of the same byte counts.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cslib/utility/CStream.h"

using CSLib::Utility::CStream;

namespace {

constexpr std::int64_t IntCount = 10'000'000;
constexpr std::int64_t StringCount = 1'000'000;

std::vector<std::string> ShortStrings()
{
    std::vector<std::string> strings;
    strings.reserve(StringCount);
    for (std::int64_t i = 0; i < StringCount; ++i) {
        strings.push_back("key-" + std::to_string(i * 7919) + std::string(static_cast<std::size_t>(i % 5), 'x'));
    }
    return strings;
}

std::int64_t EncodedBytes(const std::vector<std::string>& strings)
{
    std::int64_t bytes = 0;
    for (const std::string& text : strings) {
        bytes += 4 + static_cast<std::int64_t>(text.size());
    }
    return bytes;
}

void BM_CStreamInts(benchmark::State& state)
{
    for (auto _ : state) {
        CStream stream;
        for (std::int32_t i = 0; i < IntCount; ++i) {
            stream.Write(i);
        }
        std::int64_t sum = 0;
        std::int32_t value = 0;
        while (stream.Read(value)) {
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * IntCount * 4 * 2);
}

void BM_MemcpyInts(benchmark::State& state)
{
    std::vector<std::int32_t> source(IntCount);
    for (std::int32_t i = 0; i < IntCount; ++i) {
        source[static_cast<std::size_t>(i)] = i;
    }
    for (auto _ : state) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(IntCount) * 4);
        std::memcpy(bytes.data(), source.data(), bytes.size());
        std::vector<std::int32_t> target(IntCount);
        std::memcpy(target.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * IntCount * 4 * 2);
}

void BM_CStreamStrings(benchmark::State& state)
{
    const std::vector<std::string> strings = ShortStrings();
    for (auto _ : state) {
        CStream stream;
        for (const std::string& text : strings) {
            stream.Write(text);
        }
        std::size_t total = 0;
        std::string value;
        while (stream.Read(value)) {
            total += value.size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * EncodedBytes(strings) * 2);
}

void BM_MemcpyStrings(benchmark::State& state)
{
    const std::vector<std::string> strings = ShortStrings();
    const std::int64_t total = EncodedBytes(strings);
    for (auto _ : state) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(total));
        std::size_t at = 0;
        for (const std::string& text : strings) {
            std::memcpy(bytes.data() + at + 4, text.data(), text.size());
            at += 4 + text.size();
        }
        std::vector<std::uint8_t> target(bytes.size());
        std::memcpy(target.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * total * 2);
}

}  // namespace

BENCHMARK(BM_CStreamInts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyInts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CStreamStrings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyStrings)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
