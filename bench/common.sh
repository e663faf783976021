# Sourced by bench/compare-*.sh: the release build they time, and stopping loudly.
# Expects $root (the checkout) and $tmp (the script's temporary folder) to be set.
#   COMPARE_BUILD_DIR=DIR   an optimised build folder of its own instead of build/release
#   COMPARE_JOBS=N          the build's parallel jobs (default 4)

build="${COMPARE_BUILD_DIR:-$root/build/release}"
[[ "$build" = /* ]] || build="$root/$build"
bin="$build/bin"

# bench_fail SCRIPT MESSAGE: the one way a comparison ends early; nothing after it is timed.
bench_fail() {
    echo "$1: FAILED: $2" >&2
    exit 1
}

# bench_build SCRIPT TARGET...: configures the release build when missing and builds the targets;
# a failed build stops the script, so a stale binary is never timed.
bench_build() {
    local script=$1
    shift
    if [[ ! -f "$build/build.ninja" ]]; then
        if [[ "$build" == "$root/build/release" ]]; then
            (cd "$root" && cmake --preset release) >"$tmp/configure.log" 2>&1
        else
            cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELAGO_BUILD_TESTS=OFF >"$tmp/configure.log" 2>&1
        fi || { cat "$tmp/configure.log" >&2; bench_fail "$script" "configuring the release build in $build failed"; }
    fi
    if ! cmake --build "$build" --parallel "${COMPARE_JOBS:-4}" --target "$@" >"$tmp/build.log" 2>&1; then
        grep -E "error|FAILED" "$tmp/build.log" | head -20 >&2
        bench_fail "$script" "building $* failed"
    fi
}

# bench_need SCRIPT TOOL...: every tool installed (scripts/setup.sh installs them).
bench_need() {
    local script=$1 tool
    shift
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1 && [[ ! -x /usr/sbin/$tool ]]; then
            bench_fail "$script" "$tool is not installed (scripts/setup.sh installs it)"
        fi
    done
}

export PYTHONPATH="$root/bench${PYTHONPATH:+:$PYTHONPATH}"
