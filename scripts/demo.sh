#!/usr/bin/env bash
# The whole system at work on loopback: builds the release, publishes the sample game (v1 into an
# application package, v2 onto a CDN folder), serves it with nginx (two download lines and the
# version-control endpoint, all HTTPS with a test CA made on the spot), boots a fresh client
# headless through the update into the game, then boots it again (up to date: it enters at once).
#
#   scripts/demo.sh            # DEMO_WORK=dir to keep the run elsewhere than build/demo
#
# DEMO_WORK must be a new or empty folder, or one an earlier run made (it holds the marker file
# .pelago-demo-work); that one is emptied first. Any other folder is refused, never removed.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work="${DEMO_WORK:-$root/build/demo}"
[[ "$work" == /* ]] || work="$PWD/$work"
build="$root/build/release"
jobs="${DEMO_JOBS:-$(nproc)}"
marker=".pelago-demo-work"
started=$SECONDS

say() { printf '\n== %s  (%d s)\n' "$*" $((SECONDS - started)); }
die() { echo "demo: $*" >&2; exit 1; }

# Ninja's "[done/total]" lines, redrawn in place on a terminal, one per tenth when piped.
show_progress() {
    local line shown=-1 terminal=""
    [[ -t 1 ]] && terminal=yes
    while IFS= read -r line; do
        [[ "$line" =~ ^\[([0-9]+)/([0-9]+)\] ]] || continue
        local done=${BASH_REMATCH[1]} total=${BASH_REMATCH[2]}
        if [[ -n "$terminal" ]]; then
            printf '\r   [%d/%d] %-60.60s' "$done" "$total" "${line#*] }"
        elif ((done * 10 / total != shown)); then
            shown=$((done * 10 / total))
            printf '   [%d/%d]\n' "$done" "$total"
        fi
    done
    [[ -n "$terminal" ]] && printf '\r%-80s\r' ""
    return 0
}

# Only a folder this script made is emptied; a user's folder is never touched.
prepare_work() {
    if [[ -e "$work" || -L "$work" ]]; then
        [[ -d "$work" && ! -L "$work" ]] || die "DEMO_WORK=$work is not a folder"
        if [[ -f "$work/$marker" ]]; then
            "$root/scripts/cdn.sh" stop "$work/server" 2>/dev/null || true
            rm -rf "$work"
        elif [[ -n "$(ls -A "$work")" ]]; then
            die "$work is not empty and was not made by this script (no $marker in it); name a new or empty folder with DEMO_WORK"
        fi
    fi
    mkdir -p "$work/config-files"
    touch "$work/$marker"
}

say "Installing what is missing"
"$root/scripts/setup.sh"

say "Building the release (player, content tool, sample game)"
cd "$root"
if [[ ! -f "$build/build.ninja" ]]; then
    cmake --preset release >/dev/null
fi
if ! cmake --build "$build" --parallel "$jobs" --target pelago-player pelago-content demo_game_v1 demo_game_v2 2>&1 |
    tee "$build/demo-build.log" | show_progress; then
    grep -E "error|FAILED" "$build/demo-build.log" | head -20 >&2
    die "the build failed (see $build/demo-build.log)"
fi
echo "   built (log: $build/demo-build.log)"

prepare_work
server="$work/server"
cleanup() { "$root/scripts/cdn.sh" stop "$server" 2>/dev/null || true; }
trap cleanup EXIT

say "Publishing the sample game: v1 for the package, v1 and v2 onto the CDN folder"
python3 "$root/demo/sample_content.py" code "$work" --bin "$build/bin" --lib "$build/lib"

say "Serving the CDN on loopback"
"$root/scripts/cdn.sh" start "$server" "$work/cdn-files" "$work/cdn-files" "$work/config-files" | sed 's/^/   /'
# shellcheck disable=SC1091
source "$server/cdn.env"

say "Building the application package"
package=$(python3 "$root/demo/sample_content.py" package "$work" --bin "$build/bin" --env "$server/cdn.env")
echo "   $package"

# With a display the client opens its window (the game stays until it is closed); without one it
# runs headless in this terminal.
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    mode=()
    echo "   a display is present: the client opens its window; close it to go on"
else
    mode=(--headless)
fi

run_client() {
    local label=$1
    local before
    before=$(wc -l <"$ACCESS_LOG")
    say "$label"
    local status=0 logged=0
    [[ -f "$work/player.log" ]] && logged=$(wc -l <"$work/player.log")
    PELAGO_EXTRA_CA="$CA_FILE" "$build/bin/pelago-player" "$package" "${mode[@]}" \
        --data-dir "$work/data" --settings "$work/settings.json" 2>>"$work/player.log" || status=$?
    local requests
    requests=$(($(wc -l <"$ACCESS_LOG") - before))
    # What the game logged of its lists' headless tour, once per second of play.
    tail -n +"$((logged + 1))" "$work/player.log" |
        sed -n 's/.*\(list: live .*\|pages: .* shown of .*\|sample game: .*\)$/   game: \1/p'
    echo "   player exit status $status, $requests requests to the server"
    [[ $status -eq 0 ]] || die "the client did not reach the game (log: $work/player.log)"
}

run_client "First start of a fresh client: update from v1 to v2, then the game"
run_client "Second start: up to date, the game is entered at once"

say "Done"
echo "   data directory (P):   $work/data"
echo "   client logs:          $work/player.log, $work/data/Log/"
echo "   server access log:    $ACCESS_LOG"
