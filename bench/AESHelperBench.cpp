// AES-256-CBC speed of AESHelper on buffers in memory. BM_AESHelperDecrypt is the form the loader
// uses on a file it has read (a new plaintext buffer); BM_AESHelperDecryptInPlace decrypts in the
// buffer it is given. bench/compare-core.sh sets the 64 MiB case beside the command-line tool.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "launcher/AESHelper.h"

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
    const std::vector<std::uint8_t> cipher =
        *AESHelper::Encrypt(Plain(static_cast<std::size_t>(state.range(0))), AESHelper::DefaultKey(),
                            AESHelper::DefaultIv());
    for (auto _ : state) {
        auto plain = AESHelper::Decrypt(cipher, AESHelper::DefaultKey(), AESHelper::DefaultIv());
        if (!plain) {
            state.SkipWithError("Decrypt failed");
            break;
        }
        benchmark::DoNotOptimize(plain->data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(cipher.size()));
}
BENCHMARK(BM_AESHelperDecrypt)->Arg(4096)->Arg(64 << 20)->Unit(benchmark::kMicrosecond);

void BM_AESHelperDecryptInPlace(benchmark::State& state)
{
    const std::vector<std::uint8_t> cipher =
        *AESHelper::Encrypt(Plain(static_cast<std::size_t>(state.range(0))), AESHelper::DefaultKey(),
                            AESHelper::DefaultIv());
    std::vector<std::uint8_t> buffer;
    for (auto _ : state) {
        state.PauseTiming();
        buffer = cipher;
        state.ResumeTiming();
        auto plain = AESHelper::Decrypt(std::move(buffer), AESHelper::DefaultKey(), AESHelper::DefaultIv());
        if (!plain) {
            state.SkipWithError("Decrypt failed");
            break;
        }
        benchmark::DoNotOptimize(plain->data());
        buffer = std::move(*plain);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(cipher.size()));
}
BENCHMARK(BM_AESHelperDecryptInPlace)->Arg(64 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
