#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Vellu and compares vellu-cli grep -l with rg -l and, on one core, grep -rlE over
# generated trees of 10,000, 100,000 and 1,000,000 notes (whole processes, interleaved,
# medians, peak memory, the result sets compared, MISSED over target). The full set of
# comparisons, the real-text tree among them: bench/compare.py.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
"$here/scripts/build.sh" release
exec "$here/bench/compare.py" --only grep "$@"
