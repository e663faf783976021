// MD5 speed of texts in memory and of a whole file through CMd5::EncodeFile.
// --md5_file=PATH times EncodeFile on that file (bench/compare-core.sh passes a 256 MiB file whose
// pages it has read once, so both this and the reference tool see a warm page cache); without it a
// 64 MiB file of its own is made in the temporary folder.

#include "cslib/security/CMd5.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

std::string g_file;
bool g_ownFile = false;

void BM_CMd5EncodeString(benchmark::State& state)
{
    const std::string text(static_cast<std::size_t>(state.range(0)), 'x');
    for (auto _ : state) {
        benchmark::DoNotOptimize(CSLib::Security::CMd5::EncodeString(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CMd5EncodeString)->Arg(32)->Arg(4096)->Arg(1 << 20);

void BM_CMd5EncodeFile(benchmark::State& state)
{
    const auto size = static_cast<std::int64_t>(std::filesystem::file_size(g_file));
    for (auto _ : state) {
        const std::string digest = CSLib::Security::CMd5::EncodeFile(g_file);
        if (digest.empty()) {
            state.SkipWithError("EncodeFile failed");
            break;
        }
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size);
    state.SetLabel(g_file);
}
BENCHMARK(BM_CMd5EncodeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

std::string MakeFile(std::size_t size)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "cmd5bench.XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        return {};
    }
    ::close(fd);
    std::vector<char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i) {
        block[i] = static_cast<char>(i * 131 + 7);
    }
    std::ofstream out(pattern, std::ios::binary);
    for (std::size_t written = 0; written < size; written += block.size()) {
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    return pattern;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        constexpr const char* prefix = "--md5_file=";
        if (std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0) {
            g_file = argv[i] + std::strlen(prefix);
        } else {
            args.push_back(argv[i]);
        }
    }
    if (g_file.empty()) {
        g_file = MakeFile(std::size_t{64} << 20);
        g_ownFile = true;
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_ownFile) {
        std::filesystem::remove(g_file);
    }
    return 0;
}
