# shellcheck shell=bash
# Sourced by the checks of the Windows packages, after they set $work (a folder of their own,
# removed at the end): a virtual screen, a Wine prefix in $work/prefix and a home in $work/home,
# nothing of the user's Wine settings or desktop, and an end that takes all of them away.
# Wine's menu builder is off, so that shortcuts made in the prefix make no menu entries outside.
: "${work:?set work before sourcing wine-desktop.sh}"
display=":$((100 + RANDOM % 800))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export WINEPREFIX="$work/prefix" WINEDEBUG=-all DISPLAY="$display" HOME="$work/home" \
    WINEDLLOVERRIDES="mscoree,mshtml=d;winemenubuilder.exe=d"
unset WINEPATH QT_PLUGIN_PATH QT_QPA_PLATFORM
mkdir -p "$HOME"
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
wineboot -i >/dev/null 2>&1 || true
# Whether a window whose line in xwininfo's tree matches the pattern shows. grep reads the whole
# tree, so that xwininfo never writes into a closed pipe, which pipefail would count as failing.
shown() { [ "$(xwininfo -display "$display" -root -tree 2>/dev/null | grep -c "$1")" -gt 0 ]; }
