#!/usr/bin/env bash
# Makes the Windows zip: velmora.exe and velmora-server.exe, the Qt plugins it needs (the Windows platform, the Windows
# style, JPEG for the banner), every library these load that is not one of Windows's own (found
# in Qt's bin folder or among MinGW's runtime libraries, and the libraries those load in turn),
# and the shipped program folder beside them, all in one folder, velmora-<version>-windows-x64,
# with the manifest of these files that the installer keeps.
# The launcher takes its files from the folder it is started in, which is its own when it is
# double-clicked.
# Arguments: velmora.exe, Qt's prefix, the shipped program folder, the zip to make, and the
# folders of MinGW's runtime libraries.
set -euo pipefail
program="$1"
qt="$2"
data="$3"
zip="$4"
shift 4
runtime=("$@")
here="$(cd "$(dirname "$0")" && pwd)"
objdump=x86_64-w64-mingw32-objdump

name="$(basename "$zip" .zip)"
stage="$(dirname "$zip")/zip-stage"
rm -rf "$stage"
mkdir -p "$stage/$name"
folder="$stage/$name"

cp "$program" "$folder/"
# The server program, built beside the launcher.
server="$(dirname "$program")/velmora-server.exe"
if [ -e "$server" ]; then
    cp "$server" "$folder/"
fi
for plugin in platforms/qwindows.dll styles/qwindowsvistastyle.dll imageformats/qjpeg.dll; do
    mkdir -p "$folder/$(dirname "$plugin")"
    cp "$qt/plugins/$plugin" "$folder/$plugin"
done
cp "$data"/* "$folder/"

# Every library that a program or library of the zip loads, until none is missing.
system_dlls="$(tr 'A-Z' 'a-z' <"$here/system-dlls.txt" | grep -v '^#')"
added=yes
while [ "$added" = yes ]; do
    added=no
    while IFS= read -r binary; do
        for dll in $("$objdump" -p "$binary" | sed -n 's/^\s*DLL Name: //p'); do
            lower="$(tr 'A-Z' 'a-z' <<<"$dll")"
            if [ -e "$folder/$dll" ] || grep -qxF "$lower" <<<"$system_dlls"; then
                continue
            fi
            found=""
            for dir in "$qt/bin" "${runtime[@]}"; do
                [ -e "$dir/$dll" ] && found="$dir/$dll" && break
            done
            if [ -z "$found" ]; then
                echo "$binary loads $dll, which is neither Windows's own nor found to ship" >&2
                exit 1
            fi
            cp "$found" "$folder/$dll"
            added=yes
        done
    done < <(find "$folder" -iname '*.exe' -o -iname '*.dll')
done

# The manifest of Velmora's files, as the installer writes it: the folder the zip is unpacked into
# counts as Velmora's for an install over it. The settings and the list of files made in the game
# folder are the user's from the first start, and not listed.
(cd "$folder" && {
    printf "; Velmora's files in this folder, as installed: SHA-256 and name\r\n"
    find . -type f ! -name velmora.ini ! -name log.txt ! -name velmora-files.sha256 |
        sed 's|^\./||' | LC_ALL=C sort |
        while IFS= read -r path; do
            printf '%s  %s\r\n' "$(sha256sum <"$path" | cut -d' ' -f1)" "$(tr '/' '\\' <<<"$path")"
        done
} >velmora-files.sha256)

rm -f "$zip"
(cd "$stage" && cmake -E tar cf "$zip" --format=zip "$name")
rm -rf "$stage"
echo "made $zip"
