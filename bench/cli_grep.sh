#!/usr/bin/env bash
# Builds Vellu and compares vellu-cli grep -l with grep -rlE, rg -l -j1 and rg -l over
# generated 10,000- and 100,000-note trees (whole processes, interleaved, medians, peak
# memory, MISSED over target). The full set of comparisons: bench/compare.py.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
"$here/scripts/build.sh" release
exec "$here/bench/compare.py" --only grep "$@"
