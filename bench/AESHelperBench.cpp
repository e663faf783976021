// AES-256-CBC speed of AESHelper on buffers in memory. BM_AESHelperDecrypt leaves the cipher text
// alone (a new plaintext buffer); BM_AESHelperDecryptInPlace decrypts in the buffer it is given,
// the form the loader uses on a file it has read; both check the plaintext against the original. bench/compare-core.sh sets
// the 64 MiB case beside the raw cipher speed that `openssl speed` reports (both in memory).

#include "launcher/crypto/AESHelper.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace {

std::vector<std::uint8_t> Plain(std::size_t size)
{
    std::vector<std::uint8_t> data(size);
    for (std::size_t i = 0; i < size; ++i) {
        data[i] = static_cast<std::uint8_t>(i * 131 + 7);
    }
    return data;
}

void BM_AESHelperEncrypt(benchmark::State& state)
{
    const std::vector<std::uint8_t> plain = Plain(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(AESHelper::Encrypt(plain, AESHelper::DefaultKey(), AESHelper::DefaultIv()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_AESHelperEncrypt)->Arg(4096)->Arg(64 << 20)->Unit(benchmark::kMicrosecond);

void BM_AESHelperDecrypt(benchmark::State& state)
{
    const std::vector<std::uint8_t> original = Plain(static_cast<std::size_t>(state.range(0)));
    const std::vector<std::uint8_t> cipher =
        *AESHelper::Encrypt(original, AESHelper::DefaultKey(), AESHelper::DefaultIv());
    std::optional<std::vector<std::uint8_t>> plain;
    for (auto _ : state) {
        plain = AESHelper::Decrypt(cipher, AESHelper::DefaultKey(), AESHelper::DefaultIv());
        if (!plain) {
            break;
        }
        benchmark::DoNotOptimize(plain->data());
    }
    // Every pass decrypts the same bytes; the last one's plaintext stands for all.
    if (!plain || *plain != original) {
        state.SkipWithError("Decrypt failed or gave other bytes");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(cipher.size()));
}
BENCHMARK(BM_AESHelperDecrypt)->Arg(4096)->Arg(64 << 20)->Unit(benchmark::kMicrosecond);

void BM_AESHelperDecryptInPlace(benchmark::State& state)
{
    const std::vector<std::uint8_t> original = Plain(static_cast<std::size_t>(state.range(0)));
    const std::vector<std::uint8_t> cipher =
        *AESHelper::Encrypt(original, AESHelper::DefaultKey(), AESHelper::DefaultIv());
    std::vector<std::uint8_t> buffer;
    for (auto _ : state) {
        state.PauseTiming();
        buffer = cipher;
        state.ResumeTiming();
        auto plain = AESHelper::Decrypt(std::move(buffer), AESHelper::DefaultKey(), AESHelper::DefaultIv());
        if (!plain) {
            buffer.clear();
            break;
        }
        benchmark::DoNotOptimize(plain->data());
        buffer = std::move(*plain);
    }
    if (buffer != original) {
        state.SkipWithError("Decrypt failed or gave other bytes");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(cipher.size()));
}
BENCHMARK(BM_AESHelperDecryptInPlace)->Arg(64 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
