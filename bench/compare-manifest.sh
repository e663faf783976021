#!/usr/bin/env bash
# Sets CLRManifest::ParseManifest of a generated 100,000-line manifest beside
# `awk -F'\t' '{s+=$4}'` over the same file, both as whole fresh processes (start-up, reading the
# file, the parser's dictionary built and freed, exit), page cache warm. Both sum the size column,
# so both read every line; the sums and the parser's record count are checked after every run.
# Speed = awk's time / the parser's, above 1.0 the parser is faster; runs interleaved, median pair
# quoted; target speed >= 1.0.
# Usage: bench/compare-manifest.sh   (COMPARE_RUNS=N pairs, default 11; COMPARE_JOBS and
#        COMPARE_BUILD_DIR as in bench/common.sh)
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
source "$root/bench/common.sh"
runs=${COMPARE_RUNS:-11}

cd "$root" || exit 1
bench_need compare-manifest awk python3 /usr/bin/time
bench_build compare-manifest ManifestBench

python3 - "$bin/ManifestBench" "$tmp" "$runs" <<'PY'
import os, sys
import benchcommon as bc

parser, tmp, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
lines = 100000
manifest = os.path.join(tmp, "ResourceManifest_hash.txt")
expected_sum = 0
with open(manifest, "w", newline="\n") as out:
    for i in range(lines):
        digest = "%08X%08X%08X%08X" % ((i * 2654435761) & 0xFFFFFFFF, i ^ 0x5BD1E995, (i * 40503) & 0xFFFFFFFF, ~i & 0xFFFFFFFF)
        size = 1000 + (i * 7919) % 5000000
        expected_sum += size
        out.write("assets/bundles/group%03d/item_%06d.ab\t%d\t%s\t%d\n" % (i % 997, i, 1 + i % 40, digest, size))
with open(manifest, "rb") as f:
    f.read()
answer = os.path.join(tmp, "answer.txt")


def side(label, command, check):
    def once():
        seconds, _ = bc.run_timed(command, stdout_path=answer)
        with open(answer) as f:
            text = f.read().strip()
        if not check(text):
            raise bc.BenchFailure(f"{label} answered {text!r}; expected {lines} records summing to {expected_sum}")
        return seconds
    return once


ours = side("ParseManifest", [parser, manifest], lambda text: text == f"records={lines} sizeSum={expected_sum}")
awk = side("awk", ["awk", "-F\t", '{s+=$4} END {printf "%.0f\\n", s}', manifest], lambda text: text == str(expected_sum))
try:
    ours_seconds, awk_seconds = bc.interleave(runs, ours, awk)
except bc.BenchFailure as failure:
    bc.fail("compare-manifest", str(failure))

print(f"== Manifest reading: {lines:,} lines, whole fresh processes ({runs} pairs, sums checked)")
print(f"   ParseManifest (ManifestBench)   {bc.seconds_figure(ours_seconds)}")
print(f"   awk -F'\\t' '{{s+=$4}}'           {bc.seconds_figure(awk_seconds)}")
print("   " + bc.speed_line("awk", ours_seconds, awk_seconds, target=1.0))
PY
