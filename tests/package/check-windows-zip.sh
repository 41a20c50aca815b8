#!/usr/bin/env bash
# Checks the Windows zip as a player would use it: unpacked anywhere, with nothing else
# installed. Every library that its program and plugins load must be in the zip or one of
# Windows's own; and its velmora.exe, started under Wine with the Windows platform plugin on a
# virtual screen, shows the main window.
# Arguments: the zip, the list of Windows's own libraries.
set -euo pipefail
zip="$1"
system_dlls="$(tr 'A-Z' 'a-z' <"$2" | grep -v '^#')"
work="$(mktemp -d)"
fail() {
    echo "$*" >&2
    exit 1
}

(cd "$work" && cmake -E tar xf "$zip")
folder="$(find "$work" -maxdepth 1 -mindepth 1 -type d)"
for needed in velmora.exe velmora-server.exe platforms/qwindows.dll velmora.ini russian.lang english.lang \
    sv_user.ltx log.txt help.chm help.html; do
    [ -e "$folder/$needed" ] || fail "the zip lacks $needed"
done
missing=0
while IFS= read -r binary; do
    for dll in $(x86_64-w64-mingw32-objdump -p "$binary" | sed -n 's/^\s*DLL Name: //p'); do
        lower="$(tr 'A-Z' 'a-z' <<<"$dll")"
        if [ ! -e "$folder/$dll" ] && ! grep -qxF "$lower" <<<"$system_dlls"; then
            echo "${binary#"$folder"/} loads $dll, which is neither in the zip nor Windows's own" >&2
            missing=1
        fi
    done
done < <(find "$folder" -iname '*.exe' -o -iname '*.dll')
[ "$missing" -eq 0 ] || fail "the zip is incomplete"

# Started as a double-click starts it: in its own folder, on a screen of its own, in a Wine
# prefix of its own, with nothing else on the library path.
# shellcheck source=tests/package/wine-desktop.sh
. "$(dirname "$0")/wine-desktop.sh"
(cd "$folder" && wine velmora.exe >"$work/velmora.log" 2>&1) &
for _ in $(seq 1 120); do
    shown '"Velmora v\.1\.0"' && break
    sleep 1
done
shown '"Velmora v\.1\.0"' || {
    cat "$work/velmora.log" >&2
    fail "velmora.exe showed no main window within two minutes"
}
# Its message and error boxes have the program's name alone as their title.
sleep 2
if shown '"Velmora"'; then
    fail "velmora.exe started with a message box"
fi
# The server program answers from its folder: its usage, and a refusal without a profile.
(cd "$folder" && wine velmora-server.exe --help >"$work/server.txt" 2>&1) ||
    fail "velmora-server.exe --help failed: $(cat "$work/server.txt")"
grep -q 'Usage: velmora-server' "$work/server.txt" ||
    fail "velmora-server.exe gave no usage: $(cat "$work/server.txt")"
code=0
(cd "$folder" && wine velmora-server.exe --profile Nowhere >"$work/server.txt" 2>&1) || code=$?
[ "$code" -eq 2 ] || fail "velmora-server.exe took an unknown profile (exit $code)"
grep -q 'there is no profile "Nowhere"' "$work/server.txt" ||
    fail "velmora-server.exe did not say why: $(cat "$work/server.txt")"
echo "$(basename "$zip") checked: complete, and its window shows under Wine"
