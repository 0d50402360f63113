#!/usr/bin/env bash
# Builds and runs the live filter benchmark (vellu-cli find against rg -i -F -l).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
"$here/scripts/build.sh" release
exec "$here/build/bench/bench_live_filter" "$here/build/vellu-cli" "$@"
