#!/usr/bin/env bash
# Builds and runs the vellu-cli grep benchmark (vellu-cli against grep -rlE and rg).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
"$here/scripts/build.sh" release
exec "$here/build/bench/bench_cli_grep" "$here/build/vellu-cli"
