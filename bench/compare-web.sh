#!/usr/bin/env bash
# Sets the engine's web requests beside curl's parallel mode in one run and prints the ratio:
# 2,000 small files (1-4 KiB) from nginx on a loopback port, at most 5 transfers in flight.
#   ours:   WebFetchBench on the real-time player loop (MemoryDownloadHandler per request)
#   curl:   curl --parallel --parallel-max 5 with a config file of url/output pairs
# Files per second, best of several runs each, interleaved; target ratio >= 1.0.
# nginx runs as the calling user with its own prefix in a temporary folder.
# Usage: bench/compare-web.sh   (COMPARE_JOBS=N build jobs, default 4; COMPARE_BUILD_DIR=dir to use
#        another release build folder than build/release; COMPARE_FILES=N files, default 2000)
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${COMPARE_BUILD_DIR:-$root/build/release}"
bin="$build/bin"
files=${COMPARE_FILES:-2000}
parallel=5
runs=5

cd "$root" || exit 1
for tool in nginx curl python3; do
    if ! command -v "$tool" >/dev/null 2>&1 && [[ ! -x /usr/sbin/$tool ]]; then
        echo "compare-web: $tool is not installed (scripts/setup.sh installs it)" >&2
        exit 1
    fi
done
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)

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

# The build's own output is kept out of the report and shown only when the build fails.
if [[ ! -f "$build/build.ninja" ]]; then
    if [[ -z "${COMPARE_BUILD_DIR:-}" ]]; then
        cmake --preset release >"$tmp/configure.log" 2>&1
    else
        cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELAGO_BUILD_TESTS=OFF >"$tmp/configure.log" 2>&1
    fi || { cat "$tmp/configure.log" >&2; echo "compare-web: configuring the release build failed" >&2; exit 1; }
fi
if ! cmake --build "$build" --parallel "${COMPARE_JOBS:-4}" --target WebFetchBench >"$tmp/build.log" 2>&1; then
    grep -E "error|FAILED" "$tmp/build.log" | head -20 >&2
    echo "compare-web: building WebFetchBench failed" >&2
    exit 1
fi

# The files: sizes 1-4 KiB from a fixed seed, so every run serves the same bytes.
mkdir -p "$tmp/www/files" "$tmp/nginx/logs" "$tmp/out"
python3 - "$tmp/www/files" "$files" <<'PY'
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
    echo "compare-web: nginx did not start" >&2
    exit 1
fi

: >"$tmp/urls.txt"
: >"$tmp/curl.conf"
for ((i = 0; i < files; i++)); do
    name=$(printf "%05d.bin" "$i")
    echo "http://127.0.0.1:$port/files/$name" >>"$tmp/urls.txt"
    printf 'url = "http://127.0.0.1:%s/files/%s"\noutput = "%s/out/%s"\n' "$port" "$name" "$tmp" "$name" >>"$tmp/curl.conf"
done

# One run of each: files per second.
ours_once() {
    local line
    line=$("$bin/WebFetchBench" "$tmp/urls.txt" "$parallel") || { echo "compare-web: $line" >&2; return; }
    sed -n 's/.*files_per_second=\([0-9.]*\).*/\1/p' <<<"$line"
}
curl_once() {
    rm -f "$tmp"/out/*
    python3 - "$tmp/curl.conf" "$parallel" "$files" <<'PY'
import subprocess, sys, time
conf, parallel, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
start = time.perf_counter()
subprocess.run(["curl", "-s", "--parallel", "--parallel-max", parallel, "-K", conf], check=True, stderr=subprocess.DEVNULL)
print(f"{count / (time.perf_counter() - start):.1f}")
PY
}

best_ours=0
best_curl=0
for ((run = 0; run < runs; run++)); do
    ours=$(ours_once)
    theirs=$(curl_once)
    if [[ -z "$ours" || -z "$theirs" ]]; then
        echo "compare-web: a run failed (ours='$ours' curl='$theirs')" >&2
        exit 1
    fi
    best_ours=$(python3 -c "print(max(float('$best_ours'), float('$ours')))")
    best_curl=$(python3 -c "print(max(float('$best_curl'), float('$theirs')))")
done
fetched=$(ls "$tmp/out" | wc -l)
if [[ "$fetched" -ne "$files" ]]; then
    echo "compare-web: curl fetched $fetched of $files files" >&2
fi

ratio=$(python3 -c "print(f'{float(\"$best_ours\") / float(\"$best_curl\"):.2f}')")
verdict=$(python3 -c "print('meets' if float('$ratio') >= 1.0 else 'BELOW')")
echo "== Web requests: $files files of 1-4 KiB from nginx on loopback, at most $parallel in flight (best of $runs)"
printf '   engine WebRequest   %10.0f files/s\n' "$best_ours"
printf '   curl --parallel     %10.0f files/s\n' "$best_curl"
echo "   ratio $ratio (target >= 1.0): $verdict"
