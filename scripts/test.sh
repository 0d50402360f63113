#!/usr/bin/env bash
# Installs what is missing, builds, runs every test, then does the same under
# AddressSanitizer and UndefinedBehaviorSanitizer. Exits non-zero on any failure.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

"$here/scripts/build.sh" release
ctest --test-dir "$here/build" --output-on-failure -j "$(nproc)"

"$here/scripts/build.sh" sanitize
ctest --test-dir "$here/build-asan" --output-on-failure -j "$(nproc)"
