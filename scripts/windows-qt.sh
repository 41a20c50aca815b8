#!/usr/bin/env bash
# Builds Qt for Windows (x86_64-w64-mingw32, posix threads) from Debian's own source package of
# the Qt that is installed for this machine, whose tools (moc, rcc, uic) the cross build uses. The
# result is kept in a cache outside the checkout, one folder per Qt version and set of options,
# and used as it is when it is there. Prints the folder on its last line.
#
# Only what the launcher uses is built: Core, Gui, Widgets, Network and Test, shared. OpenGL
# stays, since Qt 6.4's Windows platform plugin does not build without it, and tablet support
# goes, since Debian's source leaves out the headers it needs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"

package_version="$(dpkg-query -W -f='${Version}' qt6-base-dev)"  # 6.4.2+dfsg-10
version="${package_version%%+*}"
options=(
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=ON
    -DQT_BUILD_EXAMPLES=OFF
    -DQT_BUILD_TESTS=OFF
    -DFEATURE_sql=OFF
    -DFEATURE_dbus=OFF
    -DFEATURE_vulkan=OFF
    -DFEATURE_printsupport=OFF
    -DFEATURE_concurrent=OFF
    -DFEATURE_xml=OFF
    -DFEATURE_openssl=OFF
    -DFEATURE_tabletevent=OFF
    -DFEATURE_testlib=ON
)
key="$(printf '%s\n' "$package_version" "${options[@]}" "$(cat "$root/cmake/mingw-w64.cmake")" |
    sha256sum | cut -c1-12)"
cache="${VELMORA_QT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/velmora}/qt-$version-mingw64-$key"
if [ -f "$cache/.complete" ]; then
    echo "Qt $version for Windows: using the cache in $cache" >&2
    echo "$cache"
    exit 0
fi

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

# Debian's sources, from the archive the machine already takes its packages from.
if ! apt-cache showsrc qt6-base 2>/dev/null | grep -q "^Version: $package_version\$"; then
    echo "== Adding Debian's source packages to apt's sources" >&2
    "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/velmora-deb-src.sources >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    "${sudo_cmd[@]}" apt-get update -qq
fi

work="$cache.work"
rm -rf "$work"
mkdir -p "$work"
started=$SECONDS
echo "== Fetching Debian's source of Qt $package_version" >&2
(cd "$work" && apt-get source --download-only -qq "qt6-base=$package_version" >&2)
dpkg-source --no-check -x "$work"/qt6-base_*.dsc "$work/source" >/dev/null

echo "== Configuring Qt $version for Windows" >&2
cmake -S "$work/source" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_INSTALL_PREFIX="$cache" \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    "${options[@]}" >"$work/configure.log" 2>&1 ||
    {
        tail -40 "$work/configure.log" >&2
        exit 1
    }

echo "== Building Qt $version for Windows (about 1,250 steps)" >&2
# Progress every hundred steps, so that a long build shows it is alive.
cmake --build "$work/build" --parallel "$jobs" 2>&1 |
    awk '/^\[[0-9]+\/[0-9]+\]/ { split($1, n, /[\[\/\]]/); if (n[2] % 100 == 0) print > "/dev/stderr" }
         /FAILED:|error:/ { print > "/dev/stderr" }'
if [ "${PIPESTATUS[0]}" -ne 0 ]; then
    echo "Qt's build failed" >&2
    exit 1
fi
cmake --install "$work/build" >/dev/null
touch "$cache/.complete"
rm -rf "$work"
echo "Qt $version for Windows built in $(((SECONDS - started) / 60)) minutes into $cache" >&2
echo "$cache"
