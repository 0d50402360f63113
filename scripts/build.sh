#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures and builds one build tree: scripts/build.sh [release|sanitize|core] [cmake options]
#   release   build/        everything, optimised with debug information
#   sanitize  build-asan/   everything but the benchmarks, with ASan and UBSan
#   core      build-core/   the core, vellu-cli and the core tests only: proves the core needs no Qt
#   clang     build-clang/  everything but the benchmarks with clang, and the compile database
#                           clang-tidy reads
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}
shift || true
case "$kind" in
    release) dir="$here/build"; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
    sanitize) dir="$here/build-asan"; flags=(-DCMAKE_BUILD_TYPE=Debug -DVELLU_SANITIZE=ON) ;;
    core) dir="$here/build-core"; flags=(-DCMAKE_BUILD_TYPE=Debug -DVELLU_BUILD_UI=OFF -DVELLU_BUILD_BENCH=OFF) ;;
    clang) dir="$here/build-clang"; flags=(-DCMAKE_BUILD_TYPE=Debug -DVELLU_BUILD_BENCH=OFF
        -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_EXPORT_COMPILE_COMMANDS=ON) ;;
    *) echo "usage: $0 [release|sanitize|core|clang] [cmake options]" >&2; exit 2 ;;
esac
# ccache, where installed, makes rebuilds in other checkouts of the tree cheap.
if command -v ccache >/dev/null && [ "${VELLU_CCACHE:-1}" != 0 ]; then
    export CCACHE_BASEDIR="$here"
    flags+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$here" -B "$dir" -G Ninja "${flags[@]}" "$@" >/dev/null
cmake --build "$dir" -j "${VELLU_JOBS:-$(nproc)}"
