#!/usr/bin/env bash
# Sets the recycling list beside itself at two sizes and beside the naive alternative, and prints
# the ratios (RecyclingListBench): a vertical list with items 100 high in a 500 high viewport runs
# a scripted fling over 600 frames at 1,000 and at 1,000,000 entries, and the standard scroll view
# holding 10,000 instantiated rows runs the same fling.
#   - frame cost at 1,000,000 / frame cost at 1,000: target <= 1.1;
#   - live items at rest (target <= 8) and at their peak while moving (target <= the viewport, two
#     thresholds of 150 and one line: 9);
#   - items created in all: target no more than the peak live count plus the pool;
#   - heap allocations per frame after warm-up: target 0;
#   - speed vs the standard scroll view with 10,000 rows = its frame cost / ours at 1,000,000.
# Speed = the peer's time / ours, above 1.0 ours is faster. The benchmark's repetitions run in
# random order; medians are quoted with the lowest and highest repetition beside them. A failed
# build or run stops the script.
# Usage: bench/compare-lists.sh   (COMPARE_RUNS=N repetitions, default 9; COMPARE_JOBS and
#        COMPARE_BUILD_DIR as in bench/common.sh)
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
source "$root/bench/common.sh"
runs=${COMPARE_RUNS:-9}

cd "$root" || exit 1
bench_need compare-lists python3
bench_build compare-lists RecyclingListBench

python3 - "$bin" "$tmp" "$runs" <<'PY'
import json, os, statistics, subprocess, sys
import benchcommon as bc

bin_dir, tmp, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
out = os.path.join(tmp, "lists.json")
result = subprocess.run([os.path.join(bin_dir, "RecyclingListBench"), f"--benchmark_repetitions={runs}",
                         "--benchmark_enable_random_interleaving=true", f"--benchmark_out={out}",
                         "--benchmark_out_format=json"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
if result.returncode != 0:
    bc.fail("compare-lists", f"RecyclingListBench exited with {result.returncode}: {result.stderr[-2000:]}")
rows = [r for r in json.load(open(out))["benchmarks"] if r.get("run_type", "iteration") == "iteration"]
for row in rows:
    if row.get("error_occurred"):
        bc.fail("compare-lists", f"{row['name']}: {row.get('error_message', 'failed')}")


def of(name):
    found = [r for r in rows if r.get("run_name", r["name"]) == name]
    if not found:
        bc.fail("compare-lists", f"no results for {name}")
    return found


def frame_ms(found):
    """Milliseconds per frame of each repetition (an iteration is one run of the script)."""
    return [r["real_time"] / r["frames"] for r in found]


def at_most(value, target):
    return "meets" if value <= target else "BELOW"


small, large, naive = of("BM_RecyclingListFling/1000"), of("BM_RecyclingListFling/1000000"), \
    of("BM_StandardScrollViewFling/10000")
small_ms, large_ms, naive_ms = frame_ms(small), frame_ms(large), frame_ms(naive)


def spread(values):
    return f"median {statistics.median(values) * 1e3:.1f} us (min {min(values) * 1e3:.1f}, max {max(values) * 1e3:.1f})"


figures = large[0]
print(f"== Recycling list, vertical, items 100 high in a 500 high viewport: scripted fling over {int(figures['frames'])} "
      f"frames on the virtual clock ({runs} repetitions in random order)")
print(f"   1,000 entries                       {spread(small_ms)} per frame")
print(f"   1,000,000 entries                   {spread(large_ms)} per frame")
print(f"   standard scroll view, 10,000 rows   {spread(naive_ms)} per frame")
ratios = sorted(l / s for l, s in zip(large_ms, small_ms))
scaling = statistics.median(large_ms) / statistics.median(small_ms)
print(f"   frame cost at 1,000,000 / at 1,000: {scaling:.2f} ({ratios[0]:.2f}-{ratios[-1]:.2f})  "
      f"target <= 1.1: {at_most(scaling, 1.1)}")
for label, row in (("1,000", small[0]), ("1,000,000", large[0])):
    rest, peak = row["live_at_rest"], row["peak_live_moving"]
    created, pooled = row["created"], row["pooled"]
    print(f"   {label} entries: {int(row['entries_travelled'])} entries travelled; live items at rest {int(rest)} "
          f"(target <= 8: {at_most(rest, 8)}), peak while moving {int(peak)} (target <= 9: {at_most(peak, 9)}); "
          f"created {int(created)}, pool {int(pooled)} (target <= peak + pool = {int(peak + pooled)}: "
          f"{at_most(created, peak + pooled)})")
    print(f"   {label} entries: heap allocations per frame after warm-up {row['allocs_per_frame']:.1f} "
          f"(target 0: {at_most(row['allocs_per_frame'], 0)}); in frames in which nothing moves "
          f"{row['allocs_per_still_frame']:.1f}")
naive_row = naive[0]
print(f"   standard scroll view: {int(naive_row['live_at_rest'])} live rows, heap allocations per frame "
      f"{naive_row['allocs_per_frame']:.1f}; setup {naive_row['setup_ms']:.0f} ms against {large[0]['setup_ms']:.1f} ms "
      "for the recycling list of 1,000,000 entries")
print("   " + bc.speed_line("the standard scroll view with 10,000 rows", large_ms, naive_ms))
PY
