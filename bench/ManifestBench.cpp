// Reads one manifest with CLRManifest::ParseManifest, sums its size column, frees the records and
// prints "records=N sizeSum=S". bench/compare-manifest.sh times it as a whole fresh process beside
// awk summing the same column of the same file, and checks that both sums agree.
//
//   ManifestBench MANIFEST_FILE
//
// Exit status 1 when the read fails (its reason on standard error).
#include <cstdint>
#include <cstdio>
#include <memory>

#include "launcher/manifest/CLRManifest.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s MANIFEST_FILE\n", argv[0]);
        return 2;
    }
    std::int64_t total = 0;
    std::size_t records = 0;
    {
        // Held on the heap and freed before the figures print, so the timing pays for freeing too.
        auto read = std::make_unique<CLRManifestRead>(CLRManifest::ParseManifest(argv[1]));
        if (!read->Ok()) {
            std::fprintf(stderr, "ManifestBench: %s\n", read->error.c_str());
            return 1;
        }
        for (const CLRUpdateObject& record : read->assets) {
            total += record.size;
        }
        records = read->assets.Count();
    }
    std::printf("records=%zu sizeSum=%lld\n", records, static_cast<long long>(total));
    return 0;
}
