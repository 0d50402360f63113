#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that building, testing and running Vellu need.
# Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    qt6-base-dev qt6-svg-dev libgl-dev
    libexpat1-dev libgcrypt20-dev libsodium-dev libonig-dev libsqlite3-dev libglib2.0-dev
    libhunspell-dev hunspell-en-us
    libgtest-dev libgmock-dev libbenchmark-dev
    xdg-utils openssl ripgrep time python3 python3-nacl fonts-dejavu-core
    xvfb xdotool strace at-spi2-core python3-pyatspi dbus poppler-utils
    desktop-file-utils appstream man-db groff-base dpkg-dev file lintian
    # The formatting check: the distribution's default version (Debian 12's is the one
    # .clang-format is written for; scripts/check-format.sh says when it is another).
    clang-format
    # Families that come from two foundries ("C059 [UKWN]" and "C059 [urw]"), which the
    # font page offers once: the tests meet them on every machine.
    fonts-urw-base35
    # The clang build and clang-tidy of the test command.
    clang-14 clang-tidy-14
)

# `scripts/setup.sh fuzz` also installs clang and its libFuzzer runtime.
if [ "${1:-}" = fuzz ]; then
    packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
