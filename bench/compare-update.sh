#!/usr/bin/env bash
# The player's whole update from an empty installation (download, MD5 verification, journal,
# manifest rewrite, game entry) beside curl and aria2c fetching the same files followed by
# md5sum -c, with nginx serving them over HTTPS on loopback; every side a whole process. Two sets:
#   (a) 200 files of 16 KiB - 4 MiB (about 200 MiB)
#   (b) 5,000 files of 1 - 4 KiB
# Both sets are judged against both peers: curl + md5sum (the strong peer) and aria2c + md5sum.
# Each side's output is checked after every run: the player's data directory holds every file of
# the new version with the manifest's size and MD5 and its installed manifest is the new one;
# the peers' folders pass md5sum -c (a failing check, a failed fetch or a failed player stops
# the script). Also the player's peak memory (target below 64 MiB).
# Speed = the peer's time / the player's, above 1.0 the player is faster; runs interleaved,
# median round quoted; target speed >= 1.0 against each peer.
# ParseManifest against awk is bench/compare-manifest.sh.
# Usage: bench/compare-update.sh   (COMPARE_RUNS=N rounds, default 3; COMPARE_SETS="a b";
#        COMPARE_JOBS and COMPARE_BUILD_DIR as in bench/common.sh)
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tmp=$(mktemp -d)
cleanup() {
    for server in "$tmp"/set-*/server; do
        [[ -d "$server" ]] && "$root/scripts/cdn.sh" stop "$server" >/dev/null 2>&1
    done
    rm -rf "$tmp"
}
trap cleanup EXIT
source "$root/bench/common.sh"
runs=${COMPARE_RUNS:-3}
sets=${COMPARE_SETS:-"a b"}

cd "$root" || exit 1
bench_need compare-update nginx curl aria2c md5sum python3 openssl /usr/bin/time
bench_build compare-update pelago-player pelago-content demo_game_v1 demo_game_v2
chmod 755 "$tmp"

python3 - "$root" "$build" "$tmp" "$runs" "$sets" <<'PY'
import os, random, shutil, statistics, subprocess, sys

import benchcommon as bc

root, build, tmp, runs, sets = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5].split()
sys.path.insert(0, os.path.join(root, "demo"))
import sample_content as content

bin_dir, lib_dir = os.path.join(build, "bin"), os.path.join(build, "lib")
cdn_script = os.path.join(root, "scripts", "cdn.sh")
MANIFEST = "ResourceManifest_hash.txt"
PEAK_TARGET_MIB = 64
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


def read_manifest(path):
    """name -> (lowercase MD5, size) of the four-field lines, the first line of a name winning."""
    records = {}
    with open(path, encoding="utf-8") as stream:
        for line in stream:
            fields = line.rstrip("\n").split("\t")
            if len(fields) == 4 and fields[0] not in records:
                records[fields[0]] = (fields[2].lower(), int(fields[3]))
    return records


def verify_player(data, published, fetched):
    """The installation the player left: every fetched file under P/assets/Kodex with the size and
    MD5 the published manifest gives, and P's installed manifest naming the same records."""
    kodex = os.path.join(data, "assets", "Kodex")
    for name in fetched:
        if name not in published:
            raise bc.BenchFailure(f"player: {name} is served but not in the published manifest")
        path = os.path.join(kodex, name)
        if os.path.isfile(path) and os.path.getsize(path) != published[name][1]:
            raise bc.BenchFailure(f"player: {name} has {os.path.getsize(path)} bytes, the manifest says {published[name][1]}")
    bc.verify_folder("player", kodex, {name: published[name][0] for name in fetched})
    installed_path = os.path.join(data, "KodexManifest.txt")
    if not os.path.isfile(installed_path):
        raise bc.BenchFailure("player: no KodexManifest.txt in the data directory")
    installed = read_manifest(installed_path)
    if installed != published:
        differing = sorted(set(installed.items()) ^ set(published.items()))[:5]
        raise bc.BenchFailure(f"player: the installed manifest differs from the published one, e.g. {differing}")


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
        published = read_manifest(os.path.join(folder, MANIFEST))
        names = sorted(os.path.relpath(os.path.join(dirpath, name), folder)
                       for dirpath, _, files in os.walk(folder) for name in files if name != MANIFEST)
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
        peaks = []

        def player():
            data = os.path.join(work, "data")
            shutil.rmtree(data, ignore_errors=True)
            settings = os.path.join(work, "settings.json")
            if os.path.exists(settings):
                os.remove(settings)
            seconds, rss = bc.run_timed([os.path.join(bin_dir, "pelago-player"), package, "--headless", "--data-dir",
                                         data, "--settings", settings], env=player_env)
            verify_player(data, published, names)
            peaks.append(rss)
            return seconds

        def fetch_then_check(command):
            def once():
                shutil.rmtree(out, ignore_errors=True)
                os.makedirs(out)
                fetch, _ = bc.run_timed(command)
                check, _ = bc.run_timed(["md5sum", "--quiet", "--strict", "-c", os.path.join(work, "md5.txt")], cwd=out)
                return fetch + check
            return once

        curl = fetch_then_check(["curl", "-s", "-S", "--fail", "--create-dirs", "--cacert", env["CA_FILE"], "--parallel",
                                 "--parallel-max", "5", "-K", os.path.join(work, "curl.conf")])
        aria2 = fetch_then_check(["aria2c", "-q", "-j5", "--ca-certificate", env["CA_FILE"], "-d", out, "-i",
                                  os.path.join(work, "aria2.txt"), "--auto-file-renaming=false",
                                  "--allow-overwrite=true"])
        try:
            player_s, curl_s, aria2_s = bc.interleave(runs, player, curl, aria2)
        except bc.BenchFailure as failure:
            bc.fail("compare-update", f"set ({kind}): {failure}")
    finally:
        subprocess.run([cdn_script, "stop", server], check=False, stdout=subprocess.DEVNULL)

    label = {"a": "200 files of 16 KiB-4 MiB", "b": "5,000 files of 1-4 KiB"}[kind]
    peak = max(peaks) / 1024
    print(f"== ({kind}) {label}: {len(names)} files, {total / 1048576:.1f} MiB over HTTPS on loopback, "
          f"whole processes ({runs} rounds, every side's files checked)")
    print(f"   player update     {bc.seconds_figure(player_s)}   peak memory {peak:.1f} MiB "
          f"(target < {PEAK_TARGET_MIB}: {'meets' if peak < PEAK_TARGET_MIB else 'BELOW'})")
    print(f"   curl + md5sum     {bc.seconds_figure(curl_s)}   {bc.speed_line('curl + md5sum', player_s, curl_s, target=1.0)}")
    print(f"   aria2c + md5sum   {bc.seconds_figure(aria2_s)}   {bc.speed_line('aria2c + md5sum', player_s, aria2_s, target=1.0)}")


for kind in sets:
    one_set(kind)
PY
