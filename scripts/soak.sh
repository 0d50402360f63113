#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Plays new seeds of the window's random-use test for MINUTES (default 10) under the
# sanitizer build and prints every seed that fails with the one command that replays it.
#   scripts/soak.sh [--x11] [--jobs N] [--steps N] [MINUTES]
# --x11 runs the window on a real X server (Xvfb, the xcb platform plugin) instead of the
# offscreen one, so that the clipboard and the window system are the real ones.
# Logs of failed seeds are kept in soak-out/<run>/. Exits 1 when a seed failed.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
x11=0
jobs=1
steps=300
minutes=10
while [ $# -gt 0 ]; do
    case "$1" in
        --x11) x11=1 ;;
        --jobs) jobs=$2; shift ;;
        --steps) steps=$2; shift ;;
        -h|--help) sed -n 2,7p "$0"; exit 0 ;;
        *) minutes=$1 ;;
    esac
    shift
done

dir="$here/build-asan"
if [ ! -f "$dir/build.ninja" ]; then
    "$here/scripts/setup.sh"
    cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELLU_SANITIZE=ON >/dev/null
fi
cmake --build "$dir" --target vellu_ui_tests -j 4 >/dev/null
built="$dir/tests/vellu_ui_tests"

platform=offscreen
[ "$x11" = 1 ] && platform=xcb
# Each run has a folder of its own, so that runs side by side keep their results apart.
out="$here/soak-out/$(date +%Y%m%d-%H%M%S)-$platform-$$"
mkdir -p "$out"
# The run plays a copy, so that rebuilding during a run does not break its seeds.
tests="$out/vellu_ui_tests"
cp "$built" "$tests"
xvfb_pid=
if [ "$x11" = 1 ]; then
    if ! command -v Xvfb >/dev/null; then
        echo "--x11 needs Xvfb (scripts/setup.sh installs it)" >&2
        exit 2
    fi
    for n in $(seq 90 140); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
    done
    Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
    export DISPLAY="$display"
    platform=xcb
fi
cleanup() {
    rm -f "$tests"
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

export QT_QPA_PLATFORM=$platform LC_ALL=C.UTF-8
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
replay() {
    local env="VELLU_RANDOM_SEED=$1 VELLU_RANDOM_STEPS=$steps QT_QPA_PLATFORM=$platform"
    [ "$x11" = 1 ] && env="$env DISPLAY=<an X server>"
    echo "$env $built --gtest_filter=RandomUseTest.SeedFromTheEnvironment"
}

# One worker: new seeds until the time is up; a line per seed in its result file.
worker() {
    local results=$1 seed log status actions
    while [ "$(date +%s)" -lt "$end" ]; do
        seed=$(od -An -N6 -tu8 /dev/urandom | tr -d ' ')
        log="$out/seed-$seed.log"
        status=0
        VELLU_RANDOM_TRACE=1 VELLU_RANDOM_SEED=$seed VELLU_RANDOM_STEPS=$steps timeout 900 "$tests" \
            --gtest_filter=RandomUseTest.SeedFromTheEnvironment >"$log" 2>&1 || status=$?
        actions=$(sed -n 's/^seed [0-9]*: \([0-9]*\) actions$/\1/p' "$log" | tail -1)
        if [ "$status" = 0 ] && grep -q '^\[  PASSED  \] 1 test' "$log"; then
            echo "ok $seed ${actions:-0}" >>"$results"
            rm -f "$log"
        else
            echo "FAILED $seed ${actions:-0} $status" >>"$results"
            echo "FAILED seed $seed (exit $status, log $log); replay with:"
            echo "  $(replay "$seed")"
        fi
    done
}

end=$(( $(date +%s) + minutes * 60 ))
start=$(date +%s)
echo "soak: ${minutes} min, $jobs job(s), $steps steps a seed, platform $platform"
pids=()
for j in $(seq "$jobs"); do
    : >"$out/results.$j"
    worker "$out/results.$j" &
    pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done
cat "$out"/results.* >"$out/results"
runs=$(wc -l <"$out/results")
failed=$(grep -c '^FAILED' "$out/results" || true)
actions=$(awk '{s += $3} END {print s + 0}' "$out/results")
echo "soak: $(( ($(date +%s) - start) / 60 )) min, $runs seeds, $actions actions, $failed failed"
[ "$failed" = 0 ]
