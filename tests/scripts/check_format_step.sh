#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The formatting step of the test command with clang-format missing, at another major
# version, and at the one .clang-format is written for: played with stand-in programs on
# a PATH that holds nothing else, so the machine's own clang-format plays no part.
#   check_format_step.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

bin=$work/bin
mkdir -p "$bin"
for tool in bash env git sed head xargs dirname cat; do
    ln -s "$(command -v "$tool")" "$bin/$tool"
done
# A stand-in that answers --version with VERSION and logs every other call.
stand_in() {
    cat >"$bin/$1" <<STUB
#!$(command -v bash)
if [ "\$1" = --version ]; then echo "Debian clang-format version $2 (stand-in)"; exit 0; fi
echo "$1 \$*" >>"$work/calls"
STUB
    chmod +x "$bin/$1"
}
run_step() {
    : >"$work/calls"
    status=0
    PATH=$bin "$source_dir/scripts/check-format.sh" >"$work/out" 2>&1 || status=$?
}

run_step
[ "$status" -eq 1 ] || fail "without clang-format the step exits $status, not 1"
grep -q 'clang-format is not installed' "$work/out" || fail "without clang-format: $(cat "$work/out")"

stand_in clang-format 17.0.6
run_step
[ "$status" -eq 0 ] || fail "with only version 17 the step exits $status"
grep -q 'SKIPPED.*written for clang-format 14.*version 17' "$work/out" \
    || fail "with only version 17: $(cat "$work/out")"
[ ! -s "$work/calls" ] || fail "version 17 was run on the files: $(head -c 300 "$work/calls")"

# Debian's versioned program is preferred to a default of another version.
stand_in clang-format-14 14.0.6
run_step
[ "$status" -eq 0 ] || fail "with version 14 the step exits $status: $(cat "$work/out")"
grep -q '^clang-format-14 --dry-run --Werror .*\.cpp' "$work/calls" \
    || fail "version 14 did not check the files: $(head -c 300 "$work/calls")"
if grep -q -e ' -i' -e '^clang-format ' "$work/calls"; then
    fail "the step changed files or ran the other version: $(head -c 300 "$work/calls")"
fi

[ "$failures" -eq 0 ] || exit 1
echo "formatting step OK"
