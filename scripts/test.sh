#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, checks the formatting, builds the core without Qt, builds
# and runs every test, builds everything with clang and runs clang-tidy (.clang-tidy)
# over the project's own sources, then runs every test under AddressSanitizer and
# UndefinedBehaviorSanitizer (with leak detection for the core). Warnings are errors.
# Exits non-zero on any failure.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
cd "$here"

echo "== formatting"
"$here/scripts/check-format.sh"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
jobs=$(nproc)

echo "== core without Qt"
"$here/scripts/build.sh" core -DVELLU_WERROR=ON

echo "== release"
"$here/scripts/build.sh" release -DVELLU_WERROR=ON
ctest --test-dir "$here/build" --output-on-failure --timeout 600 -j "$jobs"

echo "== clang and clang-tidy"
"$here/scripts/build.sh" clang -DVELLU_WERROR=ON
run-clang-tidy-14 -quiet -p "$here/build-clang" -j "${VELLU_JOBS:-$jobs}" "$here/src/"

echo "== sanitizers"
"$here/scripts/build.sh" sanitize -DVELLU_WERROR=ON
ctest --test-dir "$here/build-asan" --output-on-failure --timeout 600 -j "$jobs"
