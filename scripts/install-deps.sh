#!/usr/bin/env bash
# Installs, on Debian 12, the packages that building and running Velmora needs; with "test",
# also those that its tests need. Safe to run again: it asks apt only for what is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n
    libsodium-dev libgtest-dev
    fonts-dejavu-core
    # Which country a server is in, each country's name and flag, made into the program's data.
    libloc-database python3-location iso-codes famfamfam-flag-png
    # The game is a Windows program: on Linux its scripts run under Wine, in a Cyrillic locale.
    wine locales
)
if [ "${1:-}" = test ]; then
    # The program is also built for Windows, with a Qt built from Debian's source package, and
    # its tests run under Wine; its zip is checked with MinGW's objdump and started under Wine on
    # a virtual screen. The fuzz targets are built with clang and its libFuzzer; the end-to-end
    # launch test starts the launcher on an English and on a Russian desktop. The network tests
    # and the benchmark run in network namespaces of their own, qstat being the benchmark's
    # yardstick; the package test makes a Debian package and checks it with the desktop's
    # validators. NSIS makes the Windows installer, which is then installed and removed under Wine.
    # A desktop notification service of the tests' own runs on a bus of their own.
    # The country table is checked against the location database's own lookup tool.
    packages+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 dpkg-dev wine64 nsis clang
               libclang-rt-14-dev xvfb x11-utils
               iproute2 util-linux libbenchmark-dev qstat file desktop-file-utils appstream
               dbus-daemon location)
fi

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The game reads Cyrillic only in a Cyrillic locale, which the launcher then runs Wine in by
# itself; the tests also start the launcher in English. They are listed in /etc/locale.gen, from
# which locale-gen makes every locale anew.
locales=(ru_RU.UTF-8)
[ "${1:-}" != test ] || locales+=(en_US.UTF-8)
generate=no
for wanted in "${locales[@]}"; do
    if ! grep -q "^${wanted} UTF-8" /etc/locale.gen 2>/dev/null; then
        echo "${wanted} UTF-8" | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
    fi
    locale -a 2>/dev/null | grep -qix "${wanted%.UTF-8}.utf8" || generate=yes
done
if [ "$generate" = yes ]; then
    "${sudo_cmd[@]}" locale-gen >/dev/null
fi
