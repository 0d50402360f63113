#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Vellu need.
# Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    qt6-base-dev qt6-svg-dev libgl-dev
    libexpat1-dev libgcrypt20-dev libonig-dev libsqlite3-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xdg-utils openssl ripgrep time python3 fonts-dejavu-core
    xvfb xdotool strace
    desktop-file-utils appstream man-db groff-base dpkg-dev file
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
