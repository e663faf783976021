#!/usr/bin/env bash
# Sets CLRManifest::ParseManifest of a generated 100,000-line manifest beside
# `awk -F'\t' '{s+=$4}'` over the same file in one run and prints the ratio (awk time / parse
# time; 1.0 or more means the parser is no slower). Both sum the size column, so both read every
# line; the parser also builds the insertion-ordered dictionary.
# Builds ManifestBench in the release preset first.
# Usage: bench/compare-manifest.sh        (COMPARE_JOBS=N sets the build's parallel jobs, default 4;
#        COMPARE_BUILD_DIR=DIR builds an optimised tree of its own there instead of build/release)
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${COMPARE_BUILD_DIR:-build/release}"
bin="$root/$build/bin"
runs=7

cd "$root" || exit 1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

if [[ ! -f "$build/build.ninja" ]]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELAGO_BUILD_TESTS=OFF >"$tmp/configure.log" 2>&1 ||
        { cat "$tmp/configure.log" >&2; exit 1; }
fi
if ! cmake --build "$build" --parallel "${COMPARE_JOBS:-4}" --target ManifestBench >"$tmp/build.log" 2>&1; then
    grep -E "error|FAILED" "$tmp/build.log" | head -20 >&2
    echo "compare-manifest: building ManifestBench failed" >&2
    exit 1
fi

manifest="$tmp/ResourceManifest_hash.txt"
python3 - "$manifest" <<'PY'
import sys
with open(sys.argv[1], "w", newline="\n") as out:
    for i in range(100000):
        digest = "%08X%08X%08X%08X" % ((i * 2654435761) & 0xFFFFFFFF, i ^ 0x5BD1E995, (i * 40503) & 0xFFFFFFFF, ~i & 0xFFFFFFFF)
        out.write("assets/bundles/group%03d/item_%06d.ab\t%d\t%s\t%d\n" % (i % 997, i, 1 + i % 40, digest, 1000 + (i * 7919) % 5000000))
PY

# The shortest wall time of $runs runs of awk, with the page cache warm.
awk_seconds=$(python3 - "$runs" "$manifest" <<'PY'
import subprocess, sys, time
runs, path = int(sys.argv[1]), sys.argv[2]
best = None
for _ in range(runs + 1):
    start = time.perf_counter()
    subprocess.run(["awk", "-F\t", "{s+=$4} END {print s}"], stdin=open(path), stdout=subprocess.DEVNULL, check=True)
    elapsed = time.perf_counter() - start
    best = elapsed if best is None else min(best, elapsed)
print(f"{best:.6f}")
PY
)
awk_sum=$(awk -F'\t' '{s+=$4} END {printf "%.0f", s}' "$manifest")

MANIFEST_BENCH_FILE="$manifest" "$bin/ManifestBench" --benchmark_repetitions="$runs" \
    --benchmark_out="$tmp/bench.json" --benchmark_out_format=json >/dev/null 2>&1 || {
    echo "compare-manifest: ManifestBench failed" >&2
    exit 1
}
read -r parse_seconds parse_sum <<<"$(python3 - "$tmp/bench.json" <<'PY'
import json, sys
runs = [r for r in json.load(open(sys.argv[1]))["benchmarks"] if r.get("run_type") == "iteration"]
best = min(r["real_time"] for r in runs)  # milliseconds
print(f"{best / 1000:.6f} {runs[0]['sizeSum']:.0f}")
PY
)"

if [[ "$parse_sum" != "$awk_sum" ]]; then
    echo "compare-manifest: the size sums differ (parser $parse_sum, awk $awk_sum)" >&2
    exit 1
fi
python3 - "$awk_seconds" "$parse_seconds" <<'PY'
import sys
awk, parse = float(sys.argv[1]), float(sys.argv[2])
print(f"100,000-line manifest: ParseManifest {parse * 1000:.1f} ms, awk -F'\\t' '{{s+=$4}}' {awk * 1000:.1f} ms")
print(f"ratio awk / ParseManifest: {awk / parse:.2f} (target >= 1.0)")
PY
