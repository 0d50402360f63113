#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs a build tree into a temporary prefix and checks what a system would get:
# every file in its place, the desktop entry and the AppStream data valid under the
# distribution's own validators, the manual pages rendering without warnings, the icon
# sizes right, vellu-cli running from there and its bash completion working.
#   check_install.sh BUILD_DIR WITH_UI(ON|OFF) [PROJECT_PAGE]
set -euo pipefail
build=$1
with_ui=$2
page=${3:-}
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
    share/man/man1/vellu-cli.1.gz
    share/bash-completion/completions/vellu-cli
    share/doc/vellu/copyright
    share/doc/vellu/changelog.gz
)
if [ "$with_ui" = ON ]; then
    expected+=(
        bin/vellu
        share/man/man1/vellu.1.gz
        share/applications/com.quorvanx.Vellu.desktop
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
    desktop=$prefix/share/applications/com.quorvanx.Vellu.desktop
    # Its hints count too: a second main category puts the entry into two menus.
    if ! desktop-file-validate "$desktop" >"$work/desktop.log" 2>&1 || [ -s "$work/desktop.log" ]; then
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
    grep -q '<launchable type="desktop-id">com.quorvanx.Vellu.desktop</launchable>' "$metainfo" \
        || fail "the metainfo does not name the desktop entry"
    grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" \
        || fail "the metainfo does not name the project's licence"
    # Without a published project page the data names no web address at all.
    if [ -z "$page" ] && grep -q 'https\?://' "$metainfo"; then
        fail "the metainfo names a web address: $(grep -o 'https\?://[^<"]*' "$metainfo" | head -1)"
    fi
fi

# Manual pages: rendered by man itself, with groff's warnings on.
for page in "$prefix"/share/man/man1/*.1.gz; do
    name=$(basename "$page" .1.gz)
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
# The installed vellu-cli runs.
"$prefix/bin/vellu-cli" --help >"$work/help.txt" || fail "vellu-cli --help exited $?"
grep -q '^usage: vellu-cli' "$work/help.txt" || fail "vellu-cli --help prints no usage"
"$prefix/bin/vellu-cli" --version | grep -q '^vellu-cli [0-9]' || fail "vellu-cli --version"

# The commands --help lists, and each command's options from its own --help: the
# manual page and the completion must know every one of them.
commands=$(awk '/^commands:/ { on = 1; next } /^$/ { on = 0 } on && /^  [a-z]/ { print $1 }' \
    "$work/help.txt")
[ -n "$commands" ] || fail "vellu-cli --help lists no commands"
options_of() { # the options of `vellu-cli $1 --help`, one a line: "-R --recursive"
    "$prefix/bin/vellu-cli" "$1" --help | awk '/^  -/ {
        sub(/^  /, ""); sub(/  .*/, ""); gsub(/,/, " "); line = ""
        for (i = 1; i <= NF; i++) { sub(/=.*/, "", $i); if ($i ~ /^-/) line = line " " $i }
        print substr(line, 2)
    }'
}
if [ -s "$work/vellu-cli.txt" ]; then
    page=$work/vellu-cli.txt
    for command in $commands; do
        grep -Eq "^   $command( |\$)" "$page" || fail "vellu-cli.1 has no section for $command"
        while read -r -a forms; do
            example=0
            for option in "${forms[@]}"; do
                grep -Eq -- "(^|[ ,(])$option([ ,=)]|\$)" "$page" \
                    || fail "vellu-cli.1 does not describe $command $option"
                # An example uses it, spelled out or in a bundle of short options.
                if [[ $option == --* ]]; then
                    grep -Eq -- "vellu-cli .*$option( |=|\$)" "$page" && example=1
                else
                    grep -Eq -- "vellu-cli .* -[a-zA-Z0-9]*${option#-}" "$page" && example=1
                fi
            done
            ((example)) || fail "vellu-cli.1 has no example of $command ${forms[*]}"
        done < <(options_of "$command")
    done
fi

# Its bash completion completes commands, options and notes.
root=$work/root
mkdir -p "$root/Work/Sub" "$root/Work/Sub dir" "$root/Work/It's \"q\"" "$work/config" "$work/data"
printf 'Plan\r\n' >"$root/Work/plan.txt"
printf 'Hello\r\n' >"$root/Hello there.txt"
printf 'Inner\r\n' >"$root/Work/Sub dir/inner note.txt"
printf 'Quoted\r\n' >"$root/Work/It's \"q\"/n.txt"
complete_in_shell() {
    PATH="$prefix/bin:$PATH" XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data \
        bash -c '
        source "$1"
        shift
        COMP_WORDS=("$@")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMPREPLY=()
        _vellu_cli
        printf "%s|" "${COMPREPLY[@]}"
    ' _ "$prefix/share/bash-completion/completions/vellu-cli" "$@"
}
check_completion() { # expected, then the words
    local expected=$1 got
    shift
    got=$(complete_in_shell "$@")
    [ "$got" = "$expected" ] || fail "completing '$*' gave '$got', not '$expected'"
}
check_completion 'encrypt|' vellu-cli en
check_completion '--password-fd|' vellu-cli --pass
check_completion 'Work/|Hello\ there.txt |' vellu-cli --root "$root" cat ""
check_completion "Work/It\\'s\\ \\\"q\\\"/|Work/Sub/|Work/Sub\\ dir/|Work/plan.txt |" \
    vellu-cli --root "$root" cat Work/
check_completion 'Work/Sub\ dir/inner\ note.txt |' vellu-cli --root "$root" cat 'Work/Sub\ dir/'
check_completion 'Work/Sub\ dir/inner\ note.txt |' vellu-cli cat --root="$root" '"Work/Sub dir/in'
check_completion "Work/It\\'s\\ \\\"q\\\"/n.txt |" vellu-cli ls --root "$root" "Work/It\\'s\\ \\\"q\\\"/"
check_completion '--no-filename|--null|--names|--not|' vellu-cli --root "$root" grep -i --n
check_completion 'Work/|' vellu-cli --root "$root" grep plan W
check_completion '|' vellu-cli --root "$root" grep W
# Every command, and every option of each command.
for command in $commands; do
    got=$(complete_in_shell vellu-cli "$command")
    [[ "|$got" == *"|$command|"* ]] || fail "completion does not offer $command"
    got=$(complete_in_shell vellu-cli "$command" -)
    for option in $(options_of "$command"); do
        [[ "|$got" == *"|$option|"* ]] || fail "completion does not offer $command $option"
    done
done

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) of the install tree failed" >&2
    exit 1
fi
echo "install tree OK: ${#expected[@]} files in $prefix"
