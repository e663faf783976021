#!/usr/bin/env bash
# Sets the engine's web requests beside curl's parallel mode and prints the speed:
# 2,000 small files (1-4 KiB) from nginx on a loopback port, at most 5 transfers in flight, both
# sides writing every body to a file of their own and both timed as whole processes (start-up,
# every transfer, files closed, exit):
#   ours:   WebFetchBench on the real-time player loop, one file per request
#   curl:   curl --fail --parallel --parallel-max 5 with a config file of url/output pairs
# After every run each side's folder is checked against the served files (every name, every byte);
# a failed fetch, a missing or wrong file stops the script. Speed = curl's time / ours, above 1.0
# ours is faster; runs interleaved, median pair quoted; target speed >= 1.0.
# nginx runs as the calling user with its own prefix in a temporary folder.
# Usage: bench/compare-web.sh   (COMPARE_RUNS=N pairs, default 7; COMPARE_FILES=N files, default
#        2000; COMPARE_JOBS and COMPARE_BUILD_DIR as in bench/common.sh)
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tmp=$(mktemp -d)
nginx_pid=""
cleanup() {
    if [[ -n "$nginx_pid" ]]; then
        kill "$nginx_pid" 2>/dev/null
        wait "$nginx_pid" 2>/dev/null
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT
source "$root/bench/common.sh"

files=${COMPARE_FILES:-2000}
runs=${COMPARE_RUNS:-7}
parallel=5

cd "$root" || exit 1
bench_need compare-web nginx curl python3 /usr/bin/time
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
bench_build compare-web WebFetchBench

# The files: sizes 1-4 KiB from a fixed seed, so every run serves the same bytes.
mkdir -p "$tmp/www/files" "$tmp/nginx/logs"
python3 - "$tmp/www/files" "$files" <<'PY' || bench_fail compare-web "generating the files failed"
import os, random, sys
folder, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(20261223)
for i in range(count):
    with open(os.path.join(folder, f"{i:05d}.bin"), "wb") as f:
        f.write(rng.randbytes(rng.randint(1024, 4096)))
PY
# Started as root, nginx serves from an unprivileged worker user, which must be able to read them.
chmod 755 "$tmp"
chmod -R a+rX "$tmp/www"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')
cat >"$tmp/nginx/nginx.conf" <<CONF
worker_processes 1;
daemon off;
pid $tmp/nginx/nginx.pid;
error_log $tmp/nginx/logs/error.log warn;
events { worker_connections 1024; }
http {
    access_log off;
    client_body_temp_path $tmp/nginx/client_body;
    proxy_temp_path $tmp/nginx/proxy;
    fastcgi_temp_path $tmp/nginx/fastcgi;
    uwsgi_temp_path $tmp/nginx/uwsgi;
    scgi_temp_path $tmp/nginx/scgi;
    keepalive_requests 100000;
    keepalive_timeout 60s;
    sendfile on;
    tcp_nodelay on;
    server {
        listen 127.0.0.1:$port;
        root $tmp/www;
    }
}
CONF
"$nginx_bin" -p "$tmp/nginx" -c "$tmp/nginx/nginx.conf" 2>"$tmp/nginx/logs/start.log" &
nginx_pid=$!
for _ in $(seq 1 100); do
    curl -s -o /dev/null "http://127.0.0.1:$port/files/00000.bin" && break
    sleep 0.05
done
if ! curl -sf -o /dev/null "http://127.0.0.1:$port/files/00000.bin"; then
    cat "$tmp/nginx/logs/start.log" "$tmp/nginx/logs/error.log" >&2
    bench_fail compare-web "nginx did not start"
fi

python3 - "$bin/WebFetchBench" "$tmp" "$port" "$files" "$parallel" "$runs" <<'PY'
import os, shutil, sys
import benchcommon as bc

fetcher, tmp, port, files, parallel, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5], int(sys.argv[6])
served = os.path.join(tmp, "www", "files")
names = sorted(os.listdir(served))
if len(names) != files:
    bc.fail("compare-web", f"{len(names)} files served, {files} expected")
expected = {name: bc.md5_file(os.path.join(served, name)) for name in names}
urls = [f"http://127.0.0.1:{port}/files/{name}" for name in names]
with open(os.path.join(tmp, "urls.txt"), "w") as out:
    out.writelines(url + "\n" for url in urls)
with open(os.path.join(tmp, "curl.conf"), "w") as out:
    for url, name in zip(urls, names):
        out.write(f'url = "{url}"\noutput = "{tmp}/out-curl/{name}"\n')


def side(label, folder, command):
    def once():
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        seconds, _ = bc.run_timed(command)
        bc.verify_folder(label, folder, expected)
        return seconds
    return once


ours = side("engine WebRequest", os.path.join(tmp, "out-ours"),
            [fetcher, os.path.join(tmp, "urls.txt"), os.path.join(tmp, "out-ours"), parallel])
curl = side("curl", os.path.join(tmp, "out-curl"),
            ["curl", "-s", "-S", "--fail", "--parallel", "--parallel-max", parallel, "-K", os.path.join(tmp, "curl.conf")])
try:
    ours_seconds, curl_seconds = bc.interleave(runs, ours, curl)
except bc.BenchFailure as failure:
    bc.fail("compare-web", str(failure))

print(f"== Web requests: {files} files of 1-4 KiB from nginx on loopback to files, at most {parallel} in flight, "
      f"whole processes ({runs} pairs, every file checked)")
for label, seconds in (("engine WebRequest", ours_seconds), ("curl --parallel", curl_seconds)):
    print(f"   {label:<20} {files / min(seconds):8.0f} files/s best   {bc.seconds_figure(seconds)}")
print("   " + bc.speed_line("curl", ours_seconds, curl_seconds, target=1.0))
PY
