#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through CTest:
#   1. Qt for Windows (built once into a cache outside the checkout), the whole program built for
#      Windows with its zip and its installer, and its tests under Wine: the behaviour library's,
#      the window's, the launch's end to end, the zip's, started on a virtual screen, and the
#      installer's, installed, started, installed over and removed;
#   2. all tests of the native build, the window tests offscreen;
#   3. all tests once more, built with AddressSanitizer and UndefinedBehaviorSanitizer;
#   4. each fuzz target for a bounded time (VELMORA_FUZZ_SECONDS, 30 by default).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" test
jobs="$(nproc)"
export QT_QPA_PLATFORM=offscreen

echo "== Qt for Windows"
qt="$("$root/scripts/windows-qt.sh" | tail -n 1)"

echo "== Windows build, tests under Wine"
windows="$root/build-windows"
cmake -S "$root" -B "$windows" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" >/dev/null
cmake --build "$windows" --parallel "$jobs"
(
    cd "$windows"
    export WINEPREFIX="$windows/wineprefix" WINEDEBUG=-all
    ctest --output-on-failure --timeout 900
)

echo "== Native build"
"$root/scripts/build.sh"
(cd "$root/build" && ctest --output-on-failure --timeout 600 -j "$jobs")

echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
sanitize="$root/build-sanitize"
cmake -S "$root" -B "$sanitize" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON >/dev/null
cmake --build "$sanitize" --parallel "$jobs"
(cd "$sanitize" && ctest --output-on-failure --timeout 900 -j "$jobs")

echo "== Fuzz targets, ${VELMORA_FUZZ_SECONDS:-30} seconds each"
fuzz="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELMORA_BUILD_APP=OFF -DVELMORA_BUILD_TESTS=OFF -DVELMORA_FUZZ=ON \
    -DVELMORA_FUZZ_SECONDS="${VELMORA_FUZZ_SECONDS:-30}" >/dev/null
cmake --build "$fuzz" --parallel "$jobs"
(cd "$fuzz" && ctest --output-on-failure --timeout 600 -j "$jobs")
