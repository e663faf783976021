#!/usr/bin/env bash
# Sets the core library's hot paths beside well-known tools in one run and prints the ratios:
#   - CMd5::EncodeFile on a 256 MiB file against md5sum (page cache warm), target >= 0.95;
#   - AESHelper::Decrypt of 64 MiB in memory against `openssl enc -d` from a file, target >= 1.5,
#     and the share of the raw cipher speed that `openssl speed` reports;
#   - CStream writes against memcpy (CStreamBench) and CLogFile lines per second (CLogFileBench).
# Builds the release preset first. A benchmark that is not built yet is reported and skipped.
# Usage: bench/compare-core.sh            (COMPARE_JOBS=N sets the build's parallel jobs, default 4)
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin="$root/build/release/bin"
runs=5

cd "$root" || exit 1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The build's own output is kept out of the report and shown only when the build fails.
if [[ ! -f build/release/build.ninja ]]; then
    cmake --preset release >"$tmp/configure.log" 2>&1 || {
        cat "$tmp/configure.log" >&2
        echo "compare-core: configuring the release preset failed" >&2
    }
fi
if ! cmake --build --preset release --parallel "${COMPARE_JOBS:-4}" >"$tmp/build.log" 2>&1; then
    grep -E "error|FAILED" "$tmp/build.log" | head -20 >&2
    echo "compare-core: the release build had errors; timing what was built" >&2
fi

# best_seconds RUNS CMD...: the shortest wall time of RUNS runs of CMD, output discarded.
best_seconds() {
    python3 - "$@" <<'EOF'
import subprocess, sys, time
runs, cmd = int(sys.argv[1]), sys.argv[2:]
best = None
for _ in range(runs):
    start = time.perf_counter()
    subprocess.run(cmd, stdout=subprocess.DEVNULL, check=True)
    elapsed = time.perf_counter() - start
    best = elapsed if best is None else min(best, elapsed)
print(f"{best:.6f}")
EOF
}

# bench_counter FILE NAME COUNTER: the best value of COUNTER over the repetitions of benchmark NAME
# in a Google Benchmark JSON file (exact name, or NAME/args when NAME has no slash).
bench_counter() {
    python3 - "$@" <<'EOF'
import json, sys
path, name, counter = sys.argv[1:4]
with open(path) as f:
    runs = json.load(f)["benchmarks"]
values = [r[counter] for r in runs
          if r.get("run_type", "iteration") == "iteration" and counter in r
          and (r.get("run_name", r["name"]) == name or r["name"] == name)]
print(max(values) if values else "")
EOF
}

human_rate() {
    python3 -c "import sys; v=float(sys.argv[1]); print(f'{v/1e6:,.1f} MB/s' if sys.argv[2]=='B' else f'{v:,.0f} {sys.argv[2]}/s')" "$@"
}
ratio() {
    python3 -c "import sys; print(f'{float(sys.argv[1])/float(sys.argv[2]):.2f}')" "$1" "$2"
}
verdict() {
    python3 -c "import sys; print('meets' if float(sys.argv[1]) >= float(sys.argv[2]) else 'BELOW')" "$1" "$2"
}

echo "== CMd5::EncodeFile vs md5sum (256 MiB, page cache warm, best of $runs)"
if [[ -x "$bin/CMd5Bench" ]]; then
    file="$tmp/md5.bin"
    head -c $((256 << 20)) /dev/urandom >"$file"
    cat "$file" >/dev/null
    size=$(stat -c %s "$file")
    "$bin/CMd5Bench" --md5_file="$file" --benchmark_filter='^BM_CMd5EncodeFile' --benchmark_repetitions=$runs \
        --benchmark_format=json >"$tmp/md5.json" 2>/dev/null
    ours=$(bench_counter "$tmp/md5.json" BM_CMd5EncodeFile/real_time bytes_per_second)
    theirs_s=$(best_seconds $runs md5sum "$file")
    theirs=$(python3 -c "import sys; print(int(sys.argv[1]) / float(sys.argv[2]))" "$size" "$theirs_s")
    if [[ -n "$ours" ]]; then
        r=$(ratio "$ours" "$theirs")
        echo "  CMd5::EncodeFile  $(human_rate "$ours" B)"
        echo "  md5sum            $(human_rate "$theirs" B)"
        echo "  ratio             $r  (target >= 0.95: $(verdict "$r" 0.95))"
    else
        echo "  CMd5Bench gave no result"
    fi
else
    echo "  CMd5Bench is not built yet; skipped"
fi

echo "== AESHelper::Decrypt vs openssl enc -d (64 MiB, best of $runs)"
if [[ -x "$bin/AESHelperBench" ]]; then
    # The default key and IV texts as the cipher uses them: the first 32 and 16 characters.
    key=$(printf '%s' 'Qm9vdHN0cmFwS2V5LWZvci1kbGwtZGVjcnlwdGlvbiE=' | head -c 32 | od -An -tx1 | tr -d ' \n')
    iv=$(printf '%s' 'Zq7Lm2Rt9Wx4Kp8V' | od -An -tx1 | tr -d ' \n')
    head -c $((64 << 20)) /dev/urandom >"$tmp/plain.bin"
    openssl enc -aes-256-cbc -K "$key" -iv "$iv" -in "$tmp/plain.bin" -out "$tmp/cipher.bin"
    size=$(stat -c %s "$tmp/cipher.bin")
    cat "$tmp/cipher.bin" >/dev/null
    "$bin/AESHelperBench" --benchmark_filter='^BM_AESHelperDecrypt(InPlace)?/67108864$' \
        --benchmark_repetitions=$runs --benchmark_format=json >"$tmp/aes.json" 2>/dev/null
    ours=$(bench_counter "$tmp/aes.json" BM_AESHelperDecrypt/67108864 bytes_per_second)
    inPlace=$(bench_counter "$tmp/aes.json" BM_AESHelperDecryptInPlace/67108864 bytes_per_second)
    theirs_s=$(best_seconds $runs openssl enc -d -aes-256-cbc -K "$key" -iv "$iv" -in "$tmp/cipher.bin" -out /dev/null)
    theirs=$(python3 -c "import sys; print(int(sys.argv[1]) / float(sys.argv[2]))" "$size" "$theirs_s")
    raw=$(openssl speed -seconds 1 -bytes 16384 -decrypt -evp aes-256-cbc -mr 2>/dev/null |
        awk -F: '/^\+F:/ {print $4}' | tail -1)
    if [[ -n "$ours" ]]; then
        r=$(ratio "$ours" "$theirs")
        echo "  AESHelper::Decrypt           $(human_rate "$ours" B)"
        [[ -n "$inPlace" ]] && echo "  AESHelper::Decrypt in place  $(human_rate "$inPlace" B)"
        echo "  openssl enc -d (file)        $(human_rate "$theirs" B)"
        echo "  ratio                        $r  (target >= 1.5: $(verdict "$r" 1.5))"
        if [[ -n "$raw" ]]; then
            echo "  openssl speed, 16 KiB blocks $(human_rate "$raw" B)"
            echo "  share of raw cipher speed    $(ratio "$ours" "$raw") (in place: $(ratio "${inPlace:-0}" "$raw"))"
        fi
    else
        echo "  AESHelperBench gave no result"
    fi
else
    echo "  AESHelperBench is not built yet; skipped"
fi

echo "== CStream vs memcpy"
if [[ -x "$bin/CStreamBench" ]]; then
    "$bin/CStreamBench" --benchmark_format=json >"$tmp/stream.json" 2>/dev/null
    python3 - "$tmp/stream.json" <<'EOF'
import json, sys
runs = [r for r in json.load(open(sys.argv[1]))["benchmarks"] if r.get("run_type", "iteration") == "iteration"]
rates = {}
for r in runs:
    if "bytes_per_second" in r:
        base, _, args = r["name"].partition("/")
        rates[(base, args)] = max(rates.get((base, args), 0.0), r["bytes_per_second"])
found = False
for kind in ("Ints", "Strings"):
    for (base, args), ours in sorted(rates.items()):
        if base != f"BM_CStream{kind}":
            continue
        found = True
        label = f"{kind}{'/' + args if args else ''}"
        theirs = rates.get((f"BM_Memcpy{kind}", args))
        line = f"  {label:<16} CStream {ours / 1e6:,.1f} MB/s"
        if theirs:
            line += f"  memcpy {theirs / 1e6:,.1f} MB/s  ratio {ours / theirs:.2f}"
        print(line)
if not found:
    print("  CStreamBench has no BM_CStreamInts/BM_CStreamStrings results")
EOF
else
    echo "  CStreamBench is not built yet; skipped"
fi

echo "== CLogFile lines per second"
if [[ -x "$bin/CLogFileBench" ]]; then
    (cd "$tmp" && "$bin/CLogFileBench" --benchmark_filter='^BM_CLogFileWriteLine' --benchmark_format=json \
        >"$tmp/log.json" 2>/dev/null)
    python3 - "$tmp/log.json" <<'EOF'
import json, sys
runs = [r for r in json.load(open(sys.argv[1]))["benchmarks"]
        if r.get("run_type", "iteration") == "iteration" and r["name"].startswith("BM_CLogFileWriteLine")]
for r in runs:
    if "items_per_second" in r:
        print(f"  {r['name']:<32} {r['items_per_second']:,.0f} lines/s")
if not runs:
    print("  CLogFileBench has no BM_CLogFileWriteLine result")
EOF
else
    echo "  CLogFileBench is not built yet; skipped"
fi
