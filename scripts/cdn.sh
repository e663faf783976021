#!/usr/bin/env bash
# A content server on loopback made of nginx: two download lines (each from its own folder, so a
# test can break one line only) and the version-control endpoint, all over HTTPS with a server
# certificate from a test CA made on the spot (line roots carry no scheme, so clients use HTTPS). Runs as the calling user with its own
# prefix; as root, nginx's workers run as root too so they can read the folders.
#
#   scripts/cdn.sh start WORK LINE1_ROOT LINE2_ROOT CONFIG_ROOT   # prints the addresses, writes WORK/cdn.env
#   scripts/cdn.sh stop WORK
#
# WORK/cdn.env holds LINE1, LINE2 (localhost:port, no scheme), CONFIG_HOST (localhost:port), CA_FILE
# (give it to the player as PELAGO_EXTRA_CA) and ACCESS_LOG ("port status bytes uri" per request).
# Ports are free ones picked at start; CDN_PORTS="p1 p2 p3" fixes them. CDN_LIMIT_RATE="256k" slows
# each download on the lines (nginx's limit_rate), so a test can stop a client in mid-update.
# CDN_GATE=PORT has every request on the lines ask a gate on 127.0.0.1:PORT first (nginx's
# auth_request, the request's URI in X-Original-URI): an answer 2xx serves it as usual, and a gate
# that holds its answer holds that request, so a test can stop a client between two files.
set -euo pipefail

die() { echo "cdn: $*" >&2; exit 1; }

free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

make_certificates() {
    local work=$1
    [[ -f "$work/tls/server.pem" ]] && return 0
    mkdir -p "$work/tls"
    (
        cd "$work/tls"
        openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Pelago test CA" \
            -keyout ca.key -out ca.pem -addext "basicConstraints=critical,CA:TRUE" \
            -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
        openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout server.key -out server.csr 2>/dev/null
        printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >server.ext
        openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
            -extfile server.ext -out server.pem 2>/dev/null
        rm -f server.csr ca.key ca.srl server.ext
    ) || die "making the test certificates failed"
}

start() {
    local work=$1 line1=$2 line2=$3 config=$4
    local nginx_bin
    nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
    [[ -x "$nginx_bin" ]] || die "nginx is not installed (scripts/setup.sh installs it)"
    for folder in "$line1" "$line2" "$config"; do
        [[ -d "$folder" ]] || die "no folder $folder"
    done
    mkdir -p "$work/logs" "$work/temp"
    work=$(cd "$work" && pwd)
    make_certificates "$work"

    local ports
    read -r -a ports <<<"${CDN_PORTS:-$(free_port) $(free_port) $(free_port)}"
    local user_line="" rate_line=""
    [[ -n "${CDN_LIMIT_RATE:-}" ]] && rate_line="limit_rate ${CDN_LIMIT_RATE};"
    local gate_line=""
    if [[ -n "${CDN_GATE:-}" ]]; then
        [[ "$CDN_GATE" =~ ^[0-9]+$ ]] || die "CDN_GATE is a port number, not '$CDN_GATE'"
        # The gate answers when the test lets a request go; nginx waits for it as long as the test.
        gate_line="auth_request /.cdn-gate; location = /.cdn-gate { internal; auth_request off;
            proxy_pass http://127.0.0.1:${CDN_GATE}; proxy_pass_request_body off; proxy_set_header Content-Length \"\";
            proxy_set_header X-Original-URI \$request_uri; proxy_read_timeout 1h; }"
    fi
    [[ $(id -u) -eq 0 ]] && user_line="user root;"
    # The readiness probe asks for a place of its own, not for a folder listing nginx forbids;
    # it is kept out of the access log the tests count requests in.
    local ready_path="/.cdn-ready"
    local ready_location="location = $ready_path { access_log off; return 204; }"
    cat >"$work/nginx.conf" <<CONF
$user_line
worker_processes 1;
daemon on;
pid $work/nginx.pid;
error_log $work/logs/error.log warn;
events { worker_connections 1024; }
http {
    log_format cdn '\$server_port \$status \$body_bytes_sent \$request_uri';
    access_log $work/logs/access.log cdn;
    client_body_temp_path $work/temp/client_body;
    proxy_temp_path $work/temp/proxy;
    fastcgi_temp_path $work/temp/fastcgi;
    uwsgi_temp_path $work/temp/uwsgi;
    scgi_temp_path $work/temp/scgi;
    default_type application/octet-stream;
    types { application/json json; text/plain txt; }
    keepalive_requests 100000;
    sendfile on;
    tcp_nodelay on;
    ssl_certificate $work/tls/server.pem;
    ssl_certificate_key $work/tls/server.key;
    ssl_session_cache shared:cdn:1m;
    server { listen 127.0.0.1:${ports[0]} ssl; server_name localhost; root $(cd "$line1" && pwd); $rate_line $gate_line $ready_location }
    server { listen 127.0.0.1:${ports[1]} ssl; server_name localhost; root $(cd "$line2" && pwd); $rate_line $gate_line $ready_location }
    server { listen 127.0.0.1:${ports[2]} ssl; server_name localhost; root $(cd "$config" && pwd); $ready_location }
}
CONF
    # -e: the error log of the start itself goes to the prefix too, not to a system folder a
    # normal user cannot write.
    "$nginx_bin" -p "$work" -e "$work/logs/error.log" -c "$work/nginx.conf" 2>"$work/logs/start.log" ||
        { cat "$work/logs/start.log" >&2; die "nginx did not start"; }
    local ready=""
    for _ in $(seq 1 100); do
        if curl -sf -o /dev/null --cacert "$work/tls/ca.pem" "https://localhost:${ports[0]}$ready_path" &&
            curl -sf -o /dev/null --cacert "$work/tls/ca.pem" "https://localhost:${ports[1]}$ready_path" &&
            curl -sf -o /dev/null --cacert "$work/tls/ca.pem" "https://localhost:${ports[2]}$ready_path"; then
            ready=yes
            break
        fi
        sleep 0.05
    done
    [[ -n "$ready" ]] || { cat "$work/logs/error.log" >&2; die "nginx does not answer"; }
    cat >"$work/cdn.env" <<ENV
LINE1=localhost:${ports[0]}
LINE2=localhost:${ports[1]}
CONFIG_HOST=localhost:${ports[2]}
CA_FILE=$work/tls/ca.pem
ACCESS_LOG=$work/logs/access.log
ENV
    cat "$work/cdn.env"
}

stop() {
    local work=$1
    [[ -f "$work/nginx.pid" ]] || return 0
    local pid
    pid=$(cat "$work/nginx.pid")
    kill -QUIT "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    kill -KILL "$pid" 2>/dev/null || true
    rm -f "$work/nginx.pid"
}

case "${1:-}" in
    start) [[ $# -eq 5 ]] || die "usage: cdn.sh start WORK LINE1_ROOT LINE2_ROOT CONFIG_ROOT"; start "$2" "$3" "$4" "$5" ;;
    stop) [[ $# -eq 2 ]] || die "usage: cdn.sh stop WORK"; stop "$2" ;;
    *) die "usage: cdn.sh start WORK LINE1_ROOT LINE2_ROOT CONFIG_ROOT | stop WORK" ;;
esac
