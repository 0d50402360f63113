#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A bounded fuzz session: builds every harness in fuzz/ with clang's libFuzzer and runs
# each for SECONDS (default 60), starting from its seed corpus. New inputs that find
# crashes are left in fuzz-out/<name>/.
#   scripts/fuzz.sh [SECONDS] [NAME...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
"$here/scripts/setup.sh" fuzz
if ! command -v clang++ >/dev/null; then
    echo "clang++ is needed for fuzzing: apt-get install clang libclang-rt-dev" >&2
    exit 2
fi
dir="$here/build-fuzz"
CC=clang CXX=clang++ cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DVELLU_FUZZ=ON -DVELLU_BUILD_UI=OFF -DVELLU_BUILD_BENCH=OFF >/dev/null
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
    for f in "$here"/fuzz/*.cpp; do
        n=$(basename "$f" .cpp)
        [ "$n" = replay_main ] || names+=("$n")
    done
fi
for n in "${names[@]}"; do
    cmake --build "$dir" --target "fuzz_$n" -j "$(nproc)"
    mkdir -p "$here/fuzz-out/$n/corpus"
    echo "== fuzz_$n for ${seconds}s"
    (cd "$here/fuzz-out/$n" && "$dir/fuzz/fuzz_$n" -max_total_time="$seconds" -timeout=10 \
        corpus "$here/fuzz/corpus/$n")
done
