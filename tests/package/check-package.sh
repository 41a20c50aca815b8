#!/usr/bin/env bash
# Makes the Debian package of a build and checks it as a desktop would use it: its contents and
# fields; the desktop entry and the AppStream metainfo, with the desktop's own validators; and,
# unpacked into a scratch root, that it starts in a fresh home in a program folder of its own,
# made from the shipped one. Arguments: the build folder, the source folder.
set -euo pipefail
build="$1"
source="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/out" >/dev/null)
deb="$(ls "$work"/out/velmora_*.deb)"
fail() {
    echo "$*" >&2
    exit 1
}

contents="$(dpkg-deb -c "$deb" | awk '{print $6}')"
app=io.github.velmora.Velmora
for path in \
    ./usr/bin/velmora ./usr/bin/velmora-server ./usr/libexec/velmora/velmora \
    ./usr/libexec/velmora/update-program-folder ./usr/libexec/velmora/shipped.sha256 \
    ./usr/share/velmora/velmora.ini ./usr/share/velmora/russian.lang \
    ./usr/share/velmora/english.lang ./usr/share/velmora/sv_user.ltx \
    ./usr/share/velmora/log.txt ./usr/share/velmora/help.chm ./usr/share/velmora/help.html \
    "./usr/share/applications/$app.desktop" "./usr/share/metainfo/$app.metainfo.xml" \
    "./usr/share/icons/hicolor/scalable/apps/$app.svg" \
    "./usr/share/icons/hicolor/48x48/apps/$app.png" \
    "./usr/share/icons/hicolor/256x256/apps/$app.png"; do
    grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done
maintainer="$(dpkg-deb -f "$deb" Maintainer)"
grep -q "<velmora@example.org>" <<<"$maintainer" || fail "the maintainer is not the project's: $maintainer"
depends="$(dpkg-deb -f "$deb" Depends)"
for library in libqt6widgets6 libqt6network6 libsodium23; do
    grep -q "$library" <<<"$depends" || fail "the package does not depend on $library: $depends"
done
[ "$(dpkg-deb -f "$deb" Recommends)" = wine ] || fail "the package does not recommend wine"
grep -qE '(^|, )locales(,|$)' <<<"$depends" || fail "the package does not depend on locales"
# Its maintainer script makes a Cyrillic locale where there is none.
dpkg-deb -e "$deb" "$work/control"
[ -x "$work/control/postinst" ] || fail "the package has no maintainer script to run"
sh -n "$work/control/postinst" || fail "the maintainer script does not parse"
grep -q 'ru_RU.UTF-8 UTF-8' "$work/control/postinst" || fail "the maintainer script adds no locale"

root="$work/root"
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/$app.desktop"
# Server links open in the launcher, handed over as its one argument.
grep -qx 'MimeType=x-scheme-handler/velmora;' "$root/usr/share/applications/$app.desktop" ||
    fail "the desktop entry does not take velmora:// links"
grep -qx 'Exec=velmora %u' "$root/usr/share/applications/$app.desktop" ||
    fail "the desktop entry does not hand a link to the launcher"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app.metainfo.xml" >/dev/null
[ "$(stat -c %a "$root/usr/share/velmora/velmora.ini")" = 444 ] ||
    fail "the shipped program folder is not read-only"

# Started as the desktop entry starts it, in a fresh home. Where a network namespace can be
# made it runs in one, so that its query port is its own.
home="$work/home"
mkdir -p "$home"
run=("$root/usr/bin/velmora")
if unshare --net true 2>/dev/null || unshare --net --map-root-user true 2>/dev/null; then
    run=("$source/tests/network/in-namespace.sh" "${run[@]}")
fi
set +e
env -u XDG_DATA_HOME -u VELMORA_HOME HOME="$home" QT_QPA_PLATFORM=offscreen \
    timeout 5 "${run[@]}" >/dev/null 2>&1
status=$?
set -e
[ "$status" -eq 124 ] || fail "the launcher ended with status $status instead of running"
folder="$home/.local/share/velmora"
[ -w "$folder/velmora.ini" ] || fail "no program folder of its own in $folder"
# Start-up ran through the settings: it stored the computer's name as the server name.
grep -q '^ServerName=' "$folder/velmora.ini" || fail "start-up did not run in $folder"

# An upgrade of the package brings the shipped files that the user has not changed to the user's
# folder at the next start, and leaves those the user changed.
chmod u+w "$root/usr/share/velmora/help.html" "$root/usr/share/velmora/english.lang"
echo "<!-- a later version -->" >>"$root/usr/share/velmora/help.html"
echo "; a later version" >>"$root/usr/share/velmora/english.lang"
echo "; my own line" >>"$folder/english.lang"
cp "$folder/english.lang" "$work/english.mine"
set +e
env -u XDG_DATA_HOME -u VELMORA_HOME HOME="$home" QT_QPA_PLATFORM=offscreen \
    timeout 3 "${run[@]}" >/dev/null 2>&1
set -e
cmp -s "$root/usr/share/velmora/help.html" "$folder/help.html" ||
    fail "the upgraded help.html did not reach the user's folder"
cmp -s "$work/english.mine" "$folder/english.lang" || fail "the user's own english.lang was replaced"
echo "package $(basename "$deb") checked"
