#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the .deb from a release tree, as the README does, and checks it the way Debian
# would: lintian finds no error and no warning, and none of its hardening findings (which
# it shows only as information); the documentation Debian asks for is in it.
#   check_package.sh BUILD_DIR [PROJECT_PAGE]
set -euo pipefail
build=$1
page=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

if ! command -v lintian >/dev/null; then
    echo "FAIL: lintian is not installed (scripts/setup.sh installs it)" >&2
    exit 1
fi

# The package goes into the temporary folder, so the tree's own files stay as they are.
if ! cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    echo "FAIL: cpack" >&2
    exit 1
fi
debs=("$work"/out/*.deb)
[ -f "${debs[0]}" ] || {
    echo "FAIL: cpack made no .deb" >&2
    exit 1
}
deb=${debs[0]}

# The Homepage field names the project page given to the build, or is left out.
homepage=$(dpkg-deb --field "$deb" Homepage)
[ "$homepage" = "$page" ] || fail "the package's Homepage is \"$homepage\", not \"$page\""

dpkg-deb --contents "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' >"$work/contents"
for file in /usr/share/doc/vellu/copyright /usr/share/doc/vellu/changelog.gz \
    /usr/share/man/man1/vellu.1.gz /usr/share/man/man1/vellu-cli.1.gz; do
    grep -qx "$file" "$work/contents" || fail "$(basename "$deb") has no $file"
done
if grep -qx /usr/share/doc/vellu/copyright "$work/contents"; then
    dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/vellu/copyright >"$work/copyright"
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
        "$work/copyright" || fail "the copyright file is not in the machine-readable format"
    grep -qx 'License: GPL-3+' "$work/copyright" || fail "the copyright file names no GPL-3+"
fi

# -I shows the information tags too; the report below lists all of them.
lintian_status=0
lintian -I --fail-on error,warning --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 \
    || lintian_status=$?
echo "lintian $(basename "$deb"):"
if [ -s "$work/lintian.log" ]; then
    sed 's/^/    /' "$work/lintian.log"
else
    echo "    (nothing)"
fi
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors or warnings (exit $lintian_status)"
if grep -E '^[EWI]: [^ ]+: (hardening-|binary-has-unneeded-section)' "$work/lintian.log" >/dev/null; then
    fail "lintian finds the programs built without hardening or not stripped"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) of the package failed" >&2
    exit 1
fi
echo "package OK: $(basename "$deb")"
