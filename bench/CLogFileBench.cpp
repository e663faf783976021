#include "cslib/utility/CLogFile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <stdlib.h>

// Lines per second into one log file, each line stamped and flushed as the log does it.
static void BM_CLogFileWriteLine(benchmark::State& state)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "cslib-logbench-XXXXXX").string();
    const std::string folder = std::string(mkdtemp(pattern.data())) + "/";
    {
        CSLib::Utility::CLogFile file(folder, "Bench", "N");
        file.SetLineCnt(100000);
        const std::string line = "Debug : downloaded 1536 of 4096 files from line 2, 37.5% done";
        for (auto _ : state) {
            file.WriteLine(line);
        }
        state.SetItemsProcessed(state.iterations());
    }
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}
BENCHMARK(BM_CLogFileWriteLine);

BENCHMARK_MAIN();
