#!/usr/bin/env bash
# The player's whole update from an empty installation (download, MD5 verification, journal,
# manifest rewrite, game entry) beside curl and aria2c fetching the same files followed by
# md5sum -c, in one run, with nginx serving them over HTTPS on loopback. Two sets:
#   (a) 200 files of 16 KiB - 4 MiB (about 200 MiB)   target: player / (curl + md5sum) <= 1.0
#   (b) 5,000 files of 1 - 4 KiB                      target: player / (aria2c + md5sum) <= 1.0
# Also the player's peak memory (target below 64 MiB). Seconds, best of several runs,
# interleaved. ParseManifest against awk is bench/compare-manifest.sh.
# Usage: bench/compare-update.sh   (COMPARE_RUNS=N runs each, default 3; COMPARE_SETS="a b")
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${COMPARE_BUILD_DIR:-$root/build/release}"
runs=${COMPARE_RUNS:-3}
sets=${COMPARE_SETS:-"a b"}

cd "$root" || exit 1
for tool in nginx curl aria2c md5sum python3 openssl /usr/bin/time; do
    if ! command -v "$tool" >/dev/null 2>&1 && [[ ! -x /usr/sbin/$tool ]]; then
        echo "compare-update: $tool is not installed (scripts/setup.sh installs it)" >&2
        exit 1
    fi
done

tmp=$(mktemp -d)
cleanup() {
    "$root/scripts/cdn.sh" stop "$tmp/server" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT

if [[ ! -f "$build/build.ninja" ]]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELAGO_BUILD_TESTS=OFF >"$tmp/configure.log" 2>&1 ||
        { cat "$tmp/configure.log" >&2; echo "compare-update: configuring the release build failed" >&2; exit 1; }
fi
if ! cmake --build "$build" --parallel "${COMPARE_JOBS:-4}" \
    --target pelago-player pelago-content demo_game_v1 demo_game_v2 >"$tmp/build.log" 2>&1; then
    grep -E "error|FAILED" "$tmp/build.log" | head -20 >&2
    echo "compare-update: the release build failed" >&2
    exit 1
fi
chmod 755 "$tmp"

python3 - "$root" "$build" "$tmp" "$runs" "$sets" <<'PY'
import os, random, shutil, subprocess, sys, tempfile, time

root, build, tmp, runs, sets = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5].split()
sys.path.insert(0, os.path.join(root, "demo"))
import sample_content as content

bin_dir, lib_dir = os.path.join(build, "bin"), os.path.join(build, "lib")
cdn_script = os.path.join(root, "scripts", "cdn.sh")
QUIT_AT_ONCE = {"name": "Main", "objects": [
    {"name": "Ticks", "components": [{"type": "MbTickManager"}]},
    {"name": "Game", "components": [{"type": "DemoMainScene", "fields": {"quitAfterFrames": 1}}]}]}


def data_files(kind):
    rng = random.Random(20261223)
    if kind == "a":
        sizes = [rng.randint(16 << 10, 4 << 20) for _ in range(200)]
        scale = (200 << 20) / sum(sizes)
        sizes = [min(4 << 20, max(16 << 10, int(size * scale))) for size in sizes]
    else:
        sizes = [rng.randint(1 << 10, 4 << 10) for _ in range(5000)]
    return {f"data/{index:05d}.bin": rng.randbytes(size) for index, size in enumerate(sizes)}


def timed(command, env=None):
    """Seconds and peak resident memory (KiB, /usr/bin/time's figure: the process after exec, not
    this script's memory that a fork starts with) of one process; its log goes to a file, so a
    talkative process never blocks on a full pipe."""
    with tempfile.TemporaryFile() as log, tempfile.NamedTemporaryFile("r") as peak:
        start = time.perf_counter()
        process = subprocess.Popen(["/usr/bin/time", "-o", peak.name, "-f", "%M", *command], env=env,
                                   stdout=subprocess.DEVNULL, stderr=log)
        process.wait()
        seconds = time.perf_counter() - start
        if process.returncode != 0:
            log.seek(0)
            text = log.read().decode(errors="replace")
            raise SystemExit(f"compare-update: {command[0]} failed ({process.returncode}):\n{text[-3000:]}")
        return seconds, int(peak.read().split()[-1])


def one_set(kind):
    work = os.path.join(tmp, f"set-{kind}")
    os.makedirs(os.path.join(work, "config-files"))
    content.code(work, bin_dir, lib_dir, extra_v2=data_files(kind), main_scene=QUIT_AT_ONCE)
    server = os.path.join(work, "server")
    cdn = os.path.join(work, "cdn-files")
    subprocess.run([cdn_script, "start", server, cdn, cdn, os.path.join(work, "config-files")],
                   check=True, stdout=subprocess.DEVNULL)
    try:
        env = content.read_env(os.path.join(server, "cdn.env"))
        package = content.package(work, bin_dir, env)
        # What the player fetches: every file of version 2's folder (the files changed since v1).
        folder = os.path.join(cdn, "Kodex", "version_2")
        names = sorted(os.path.relpath(os.path.join(dirpath, name), folder)
                       for dirpath, _, files in os.walk(folder) for name in files
                       if name != "ResourceManifest_hash.txt")
        total = sum(os.path.getsize(os.path.join(folder, name)) for name in names)
        base = f"https://{env['LINE1']}/Kodex/version_2/"
        out = os.path.join(work, "out")
        with open(os.path.join(work, "curl.conf"), "w") as conf, open(os.path.join(work, "aria2.txt"), "w") as aria, \
                open(os.path.join(work, "md5.txt"), "w") as sums:
            for name in names:
                conf.write(f'url = "{base}{name}"\noutput = "{out}/{name}"\n')
                aria.write(f"{base}{name}\n  out={name}\n")
                sums.write(f"{content.md5_of(os.path.join(folder, name)).lower()}  {name}\n")
        player_env = dict(os.environ, PELAGO_EXTRA_CA=env["CA_FILE"])

        def player():
            data = os.path.join(work, "data")
            shutil.rmtree(data, ignore_errors=True)
            settings = os.path.join(work, "settings.json")
            if os.path.exists(settings):
                os.remove(settings)
            return timed([os.path.join(bin_dir, "pelago-player"), package, "--headless", "--data-dir", data,
                          "--settings", settings], env=player_env)

        def fetch_then_check(command):
            shutil.rmtree(out, ignore_errors=True)
            os.makedirs(out)
            fetch, _ = timed(command)
            start = time.perf_counter()
            subprocess.run(["md5sum", "--quiet", "-c", os.path.join(work, "md5.txt")], cwd=out, check=True,
                           stdout=subprocess.DEVNULL)
            return fetch + time.perf_counter() - start

        curl = ["curl", "-s", "--fail", "--create-dirs", "--cacert", env["CA_FILE"], "--parallel", "--parallel-max", "5",
                "-K", os.path.join(work, "curl.conf")]
        aria2 = ["aria2c", "-q", "-j5", "--ca-certificate", env["CA_FILE"], "-d", out, "-i",
                 os.path.join(work, "aria2.txt"), "--auto-file-renaming=false", "--allow-overwrite=true"]
        best = {"player": float("inf"), "curl": float("inf"), "aria2c": float("inf")}
        peak = 0
        for _ in range(runs):
            seconds, rss = player()
            best["player"] = min(best["player"], seconds)
            peak = max(peak, rss)
            best["curl"] = min(best["curl"], fetch_then_check(curl))
            best["aria2c"] = min(best["aria2c"], fetch_then_check(aria2))
    finally:
        subprocess.run([cdn_script, "stop", server], check=False)

    label = {"a": "200 files of 16 KiB-4 MiB", "b": "5,000 files of 1-4 KiB"}[kind]
    print(f"== ({kind}) {label}: {len(names)} files, {total / 1048576:.1f} MiB over HTTPS on loopback (best of {runs})")
    print(f"   player update     {best['player']:8.2f} s   peak memory {peak / 1024:.1f} MiB (target < 64)")
    print(f"   curl + md5sum     {best['curl']:8.2f} s   ratio {best['player'] / best['curl']:.2f}")
    print(f"   aria2c + md5sum   {best['aria2c']:8.2f} s   ratio {best['player'] / best['aria2c']:.2f}")
    target = "curl" if kind == "a" else "aria2c"
    verdict = "meets" if best["player"] <= best[target] else "BELOW"
    print(f"   target: no slower than {target} + md5sum: {verdict}")


for kind in sets:
    one_set(kind)
PY
