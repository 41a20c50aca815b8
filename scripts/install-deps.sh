#!/usr/bin/env bash
# Installs, on Debian 12, the packages that building Velmora needs; with "test", also those
# that its tests need. Safe to run again: it asks apt only for what is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libsodium-dev libgtest-dev
    fonts-dejavu-core
)
if [ "${1:-}" = test ]; then
    # The behaviour library is also built for Windows and its tests run under Wine; the fuzz
    # targets are built with clang and its libFuzzer.
    packages+=(g++-mingw-w64-x86-64-posix wine64 clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
