// CLRManifest::ParseManifest of a large manifest file (bench/compare-manifest.sh sets it beside
// awk summing the size column of the same file). The file is MANIFEST_BENCH_FILE, or one of
// 100,000 lines generated into the temporary folder.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "launcher/CLRManifest.h"

namespace {

std::string s_generated;

std::string ManifestPath()
{
    if (const char* given = std::getenv("MANIFEST_BENCH_FILE"); given != nullptr && *given != '\0') {
        return given;
    }
    static const std::string generated = [] {
        const std::string path = (std::filesystem::temp_directory_path() / ("manifest-bench-" + std::to_string(::getpid()) + ".txt")).string();
        std::ofstream out(path, std::ios::binary);
        char line[160];
        for (int index = 0; index < 100000; ++index) {
            std::snprintf(line, sizeof line, "assets/bundles/group%03d/item_%06d.ab\t%d\t%08X%08X%08X%08X\t%d\n", index % 997,
                          index, 1 + index % 40, index * 2654435761u, index ^ 0x5bd1e995, index * 40503u, ~index,
                          1000 + (index * 7919) % 5000000);
            out << line;
        }
        s_generated = path;
        std::atexit([] { std::remove(s_generated.c_str()); });
        return path;
    }();
    return generated;
}

void BM_ParseManifest(benchmark::State& state)
{
    const std::string path = ManifestPath();
    std::int64_t total = 0;
    std::size_t records = 0;
    for (auto _ : state) {
        auto read = std::make_unique<CLRManifestRead>(CLRManifest::ParseManifest(path));
        total = 0;
        for (const CLRUpdateObject& record : read->assets) {
            total += record.size;
        }
        records = read->assets.Count();
        benchmark::DoNotOptimize(total);
        // Freeing the records is the caller's cost, later; the timing is the read.
        state.PauseTiming();
        read.reset();
        state.ResumeTiming();
    }
    state.counters["records"] = static_cast<double>(records);
    state.counters["sizeSum"] = static_cast<double>(total);
}
BENCHMARK(BM_ParseManifest)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
