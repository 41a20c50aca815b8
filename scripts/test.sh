#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through CTest: first the
# behaviour library's tests built for Windows, under Wine, then all tests of the native build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" test

windows="$root/build-windows"
cmake -S "$root" -B "$windows" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DVELMORA_BUILD_APP=OFF >/dev/null
cmake --build "$windows" --parallel "$(nproc)"
(
    cd "$windows"
    export WINEPREFIX="$windows/wineprefix" WINEDEBUG=-all
    ctest --output-on-failure --timeout 600
)

"$root/scripts/build.sh"
cd "$root/build"
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure --timeout 600 -j "$(nproc)"
