#!/usr/bin/env bash
# Installs a build tree into a temporary prefix and checks what a system would get:
# every file in its place, the desktop entry and the AppStream data valid under the
# distribution's own validators, the manual pages rendering without warnings, the icon
# sizes right, vellu-cli running from there and its bash completion working.
#   check_install.sh BUILD_DIR WITH_UI(ON|OFF)
set -euo pipefail
build=$1
with_ui=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || {
    cat "$work/install.log" >&2
    exit 1
}

expected=(
    bin/vellu-cli
    share/man/man1/vellu-cli.1
    share/bash-completion/completions/vellu-cli
)
if [ "$with_ui" = ON ]; then
    expected+=(
        bin/vellu
        share/man/man1/vellu.1
        share/applications/vellu.desktop
        share/metainfo/com.quorvanx.Vellu.metainfo.xml
        share/icons/hicolor/scalable/apps/vellu.svg
    )
    for size in 16 22 24 32 48 64 128 256; do
        expected+=("share/icons/hicolor/${size}x${size}/apps/vellu.png")
    done
fi
for file in "${expected[@]}"; do
    [ -s "$prefix/$file" ] || fail "not installed: $file"
done
for program in bin/vellu bin/vellu-cli; do
    if [ -e "$prefix/$program" ] && [ ! -x "$prefix/$program" ]; then
        fail "not executable: $program"
    fi
done

# Every PNG has the size its folder names (width and height from the IHDR chunk).
for png in "$prefix"/share/icons/hicolor/*x*/apps/vellu.png; do
    [ -e "$png" ] || continue
    size=$(basename "$(dirname "$(dirname "$png")")")
    read -r w1 w2 w3 w4 h1 h2 h3 h4 < <(od -An -tu1 -j16 -N8 "$png")
    dims="$(((w1 << 24) | (w2 << 16) | (w3 << 8) | w4))x$(((h1 << 24) | (h2 << 16) | (h3 << 8) | h4))"
    [ "$dims" = "$size" ] || fail "$png is $dims"
done

if [ "$with_ui" = ON ]; then
    desktop=$prefix/share/applications/vellu.desktop
    if ! desktop-file-validate "$desktop" >"$work/desktop.log" 2>&1; then
        cat "$work/desktop.log" >&2
        fail "desktop-file-validate $desktop"
    fi
    grep -q '^Exec=vellu' "$desktop" || fail "the desktop entry does not start vellu"
    grep -q '^Icon=vellu$' "$desktop" || fail "the desktop entry does not name the icon"
    metainfo=$prefix/share/metainfo/com.quorvanx.Vellu.metainfo.xml
    if ! appstreamcli validate --no-net "$metainfo" >"$work/metainfo.log" 2>&1; then
        cat "$work/metainfo.log" >&2
        fail "appstreamcli validate $metainfo"
    fi
    grep -q '<launchable type="desktop-id">vellu.desktop</launchable>' "$metainfo" \
        || fail "the metainfo does not name the desktop entry"
fi

# Manual pages: rendered by man itself, with groff's warnings on.
for page in "$prefix"/share/man/man1/*.1; do
    name=$(basename "$page" .1)
    if ! LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" >"$work/$name.txt" 2>"$work/$name.err"; then
        fail "man -l $page"
    fi
    if [ -s "$work/$name.err" ]; then
        cat "$work/$name.err" >&2
        fail "warnings while rendering $page"
    fi
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES ENVIRONMENT; do
        grep -q "^$section" "$work/$name.txt" || fail "$page has no $section section"
    done
done
if [ -s "$work/vellu-cli.txt" ]; then
    # The page names every command and option that --help names.
    for word in ls cat grep vfolder new encrypt decrypt --root --password-fd --help \
        --version --encrypted --names --not; do
        grep -q -- "$word" "$work/vellu-cli.txt" || fail "vellu-cli.1 does not mention $word"
    done
fi

# The installed vellu-cli runs, and its completion completes commands and notes.
"$prefix/bin/vellu-cli" --help >"$work/help.txt" || fail "vellu-cli --help exited $?"
grep -q '^usage: vellu-cli' "$work/help.txt" || fail "vellu-cli --help prints no usage"
"$prefix/bin/vellu-cli" --version | grep -q '^vellu-cli [0-9]' || fail "vellu-cli --version"

root=$work/root
mkdir -p "$root/Work/Sub" "$work/config" "$work/data"
printf 'Plan\r\n' >"$root/Work/plan.txt"
printf 'Hello\r\n' >"$root/Hello there.txt"
completions=$(
    PATH="$prefix/bin:$PATH" XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data \
        bash -c '
        source "$1"
        complete_words() {
            COMP_WORDS=("$@")
            COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
            COMPREPLY=()
            _vellu_cli
            printf "%s|" "${COMPREPLY[@]}"
            echo
        }
        complete_words vellu-cli en
        complete_words vellu-cli --pass
        complete_words vellu-cli --root "$2" cat ""
        complete_words vellu-cli --root "$2" cat Work/
        complete_words vellu-cli --root "$2" grep -i --n
        complete_words vellu-cli --root "$2" grep plan W
    ' _ "$prefix/share/bash-completion/completions/vellu-cli" "$root"
)
expected_completions='encrypt|
--password-fd|
Work/|Hello\ there.txt |
Work/Sub/|Work/plan.txt |
--names|--not|
Work/|'
if [ "$completions" != "$expected_completions" ]; then
    printf 'completions:\n%s\nexpected:\n%s\n' "$completions" "$expected_completions" >&2
    fail "bash completion of vellu-cli"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) of the install tree failed" >&2
    exit 1
fi
echo "install tree OK: ${#expected[@]} files in $prefix"
