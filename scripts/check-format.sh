#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that every C++ file is laid out as .clang-format says, changing nothing.
# .clang-format names the clang-format major version it was written for; another major
# version lays code out differently, so with only another one installed the check is
# skipped (saying so) rather than asking for a reformatting of every file.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

wanted=$(sed -n 's/^# Written for clang-format \([0-9][0-9]*\).*/\1/p' .clang-format)
if [ -z "$wanted" ]; then
    echo "formatting: .clang-format names no clang-format version (\"# Written for clang-format N\")" >&2
    exit 1
fi
# Debian installs each version as clang-format-N; clang-format is the distribution's default.
program=
for candidate in "clang-format-$wanted" clang-format; do
    if command -v "$candidate" >/dev/null; then
        program=$candidate
        break
    fi
done
if [ -z "$program" ]; then
    echo "formatting: FAILED: clang-format is not installed (scripts/setup.sh installs it;" \
        "on Debian: apt install clang-format-$wanted)" >&2
    exit 1
fi
version=$("$program" --version | sed -n 's/.*version \([0-9][0-9]*\)\..*/\1/p' | head -n 1)
if [ "$version" != "$wanted" ]; then
    echo "formatting: SKIPPED: .clang-format is written for clang-format $wanted, but" \
        "$(command -v "$program") is version ${version:-unknown}; install clang-format-$wanted" \
        "to check the layout"
    exit 0
fi
git ls-files -z '*.cpp' '*.h' | xargs -0 "$program" --dry-run --Werror
echo "formatting: OK (clang-format $version)"
