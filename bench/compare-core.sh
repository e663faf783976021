#!/usr/bin/env bash
# Sets the core library's hot paths beside well-known tools and prints the speeds:
#   - MD5 of a 256 MiB file: Md5FileBench (CMd5::EncodeFile) against md5sum, both whole processes
#     with the page cache warm, both digests checked; target speed >= 0.95;
#   - AES-256-CBC decryption of 64 MiB: first AESHelper::Decrypt in memory (AESHelperBench) as a
#     share of the raw cipher speed `openssl speed` reports in memory; then file to file,
#     AESDecryptFileBench against `openssl enc -d -in -out`, both whole processes, both plaintexts
#     compared with the original; target speed >= 1.0;
#   - CStream against a hand-written byte buffer doing the same appends and checked reads
#     (CStreamBench); CLogFile lines per second (CLogFileBench, no peer).
# Speed = the peer's time / ours (for rates: our rate / the peer's), above 1.0 ours is faster;
# whole-process pairs run interleaved and the median pair is quoted. A failed build, a failed run
# or a wrong output stops the script.
# Usage: bench/compare-core.sh   (COMPARE_RUNS=N pairs or repetitions, default 5, at least 15 pairs
#        for the file decryption; COMPARE_JOBS and COMPARE_BUILD_DIR as in bench/common.sh)
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
source "$root/bench/common.sh"
runs=${COMPARE_RUNS:-5}

cd "$root" || exit 1
bench_need compare-core md5sum openssl python3 /usr/bin/time
bench_build compare-core Md5FileBench AESHelperBench AESDecryptFileBench CStreamBench CLogFileBench

python3 - "$bin" "$tmp" "$runs" <<'PY'
import filecmp, json, os, subprocess, sys
import benchcommon as bc

bin_dir, tmp, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])


def google_benchmark(name, *args, cwd=None):
    """The iteration rows of one Google Benchmark run; a failed run or a row with an error stops."""
    out = os.path.join(tmp, f"{name}.json")
    result = subprocess.run([os.path.join(bin_dir, name), *args, f"--benchmark_out={out}", "--benchmark_out_format=json"],
                            cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        bc.fail("compare-core", f"{name} exited with {result.returncode}: {result.stderr[-2000:]}")
    rows = [r for r in json.load(open(out))["benchmarks"] if r.get("run_type", "iteration") == "iteration"]
    for row in rows:
        if row.get("error_occurred"):
            bc.fail("compare-core", f"{name}: {row['name']}: {row.get('error_message', 'failed')}")
    if not rows:
        bc.fail("compare-core", f"{name} gave no results")
    return rows


def best(rows, name, counter):
    values = [r[counter] for r in rows if r.get("run_name", r["name"]) == name and counter in r]
    if not values:
        bc.fail("compare-core", f"no {counter} for {name}")
    return max(values)


def mbps(rate):
    return f"{rate / 1e6:,.1f} MB/s"


def random_file(path, size):
    with open(path, "wb") as f:
        f.write(os.urandom(size))
    with open(path, "rb") as f:
        while f.read(1 << 24):
            pass


try:
    # MD5: both print "<hex>  FILE"; both digests must be the file's.
    md5_file = os.path.join(tmp, "md5.bin")
    random_file(md5_file, 256 << 20)
    expected = bc.md5_file(md5_file)
    answer = os.path.join(tmp, "digest.txt")

    def digest_of(label, command):
        def once():
            seconds, _ = bc.run_timed(command, stdout_path=answer)
            with open(answer) as f:
                got = f.read().split()[:1]
            if [d.lower() for d in got] != [expected]:
                raise bc.BenchFailure(f"{label} printed {got}, the file's MD5 is {expected}")
            return seconds
        return once

    ours, peer = bc.interleave(runs, digest_of("Md5FileBench", [os.path.join(bin_dir, "Md5FileBench"), md5_file]),
                               digest_of("md5sum", ["md5sum", md5_file]))
    size = os.path.getsize(md5_file)
    print(f"== MD5 of a 256 MiB file, whole processes, page cache warm ({runs} pairs, digests checked)")
    print(f"   CMd5::EncodeFile (Md5FileBench)  {mbps(size / min(ours))} best   {bc.seconds_figure(ours)}")
    print(f"   md5sum                           {mbps(size / min(peer))} best   {bc.seconds_figure(peer)}")
    print("   " + bc.speed_line("md5sum", ours, peer, target=0.95))
    os.remove(md5_file)

    # AES: the key and IV texts as the cipher uses them (the first 32 and 16 characters).
    key = b"Qm9vdHN0cmFwS2V5LWZvci1kbGwtZGVjcnlwdGlvbiE="[:32].hex()
    iv = b"Zq7Lm2Rt9Wx4Kp8V".hex()
    plain, cipher = os.path.join(tmp, "plain.bin"), os.path.join(tmp, "cipher.bin")
    random_file(plain, 64 << 20)
    subprocess.run(["openssl", "enc", "-aes-256-cbc", "-K", key, "-iv", iv, "-in", plain, "-out", cipher], check=True)
    rows = google_benchmark("AESHelperBench", "--benchmark_filter=^BM_AESHelperDecrypt(InPlace)?/67108864$",
                            f"--benchmark_repetitions={runs}")
    copying = best(rows, "BM_AESHelperDecrypt/67108864", "bytes_per_second")
    in_place = best(rows, "BM_AESHelperDecryptInPlace/67108864", "bytes_per_second")
    speed = subprocess.run(["openssl", "speed", "-seconds", "1", "-bytes", "16384", "-decrypt", "-evp", "aes-256-cbc",
                            "-mr"], capture_output=True, text=True)
    raw = [line.split(":")[3] for line in speed.stdout.splitlines() if line.startswith("+F:")]
    if speed.returncode != 0 or not raw:
        bc.fail("compare-core", f"openssl speed gave no figure: {speed.stderr[-1000:]}")
    raw = float(raw[-1])
    print(f"== AES-256-CBC decryption in memory, 64 MiB (best of {runs}, plaintext checked), as a share of "
          "openssl speed's raw cipher figure (16 KiB blocks, in memory)")
    print(f"   openssl speed (raw cipher)       {mbps(raw)}")
    print(f"   AESHelper::Decrypt in place      {mbps(in_place)}   {bc.rate_line('the raw cipher', in_place, raw)}")
    print(f"   AESHelper::Decrypt to a copy     {mbps(copying)}   {bc.rate_line('the raw cipher', copying, raw)}")

    def decrypt_with(label, command, out):
        def once():
            if os.path.exists(out):
                os.remove(out)
            seconds, _ = bc.run_timed(command)
            if not filecmp.cmp(out, plain, shallow=False):
                raise bc.BenchFailure(f"{label} wrote other bytes than the original")
            return seconds
        return once

    ours_out, peer_out = os.path.join(tmp, "ours.out"), os.path.join(tmp, "openssl.out")
    # A pair takes a fifth of a second, so more pairs steady the median on a shared machine.
    short_runs = max(runs, 15)
    ours, peer = bc.interleave(
        short_runs,
        decrypt_with("AESDecryptFileBench", [os.path.join(bin_dir, "AESDecryptFileBench"), cipher, ours_out], ours_out),
        decrypt_with("openssl enc -d", ["openssl", "enc", "-d", "-aes-256-cbc", "-K", key, "-iv", iv, "-in", cipher,
                                        "-out", peer_out], peer_out))
    print(f"== AES-256-CBC decryption file to file, 64 MiB, whole processes ({short_runs} pairs, plaintexts checked)")
    size = os.path.getsize(cipher)
    print(f"   AESDecryptFileBench              {mbps(size / min(ours))} best   {bc.seconds_figure(ours)}")
    print(f"   openssl enc -d                   {mbps(size / min(peer))} best   {bc.seconds_figure(peer)}")
    print("   " + bc.speed_line("openssl enc -d", ours, peer, target=1.0))
except bc.BenchFailure as failure:
    bc.fail("compare-core", str(failure))

rows = google_benchmark("CStreamBench", f"--benchmark_repetitions={runs}")
print(f"== CStream against a byte buffer doing the same appends and checked reads (best of {runs}, values checked)")
for kind in ("Ints", "Strings"):
    ours = best(rows, f"BM_CStream{kind}", "bytes_per_second")
    peer = best(rows, f"BM_Memcpy{kind}", "bytes_per_second")
    print(f"   {kind:<8} CStream {mbps(ours)}  byte buffer {mbps(peer)}  {bc.rate_line('byte buffer', ours, peer)}")

rows = google_benchmark("CLogFileBench", "--benchmark_filter=^BM_CLogFileWriteLine", cwd=tmp)
print("== CLogFile lines per second (no peer)")
print(f"   BM_CLogFileWriteLine  {best(rows, 'BM_CLogFileWriteLine', 'items_per_second'):,.0f} lines/s")
PY
