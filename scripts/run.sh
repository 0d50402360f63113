#!/usr/bin/env bash
# Installs what is missing, builds, and starts Vellu with the given arguments.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
"$here/scripts/build.sh" release
if [ ! -x "$here/build/vellu" ]; then
    echo "Built; the vellu window is not part of this build yet." >&2
    exit 0
fi
exec "$here/build/vellu" "$@"
