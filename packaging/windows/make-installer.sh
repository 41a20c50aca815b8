#!/usr/bin/env bash
# Makes the Windows installer from the zip, so that it installs exactly what the zip holds:
# unpacks the zip, writes the lists of what to install and remove that velmora-setup.nsi
# includes, and runs makensis.
# Arguments: the zip, the shipped program folder, the history of what it shipped, the icon, the
# contact address, the version, the installer to make.
#
# The zip's files that are not in the shipped program folder are the program: always replaced.
# Of the shipped files, velmora.ini and log.txt become the user's at the first start (settings,
# the list of files made in the game folder): installed only where missing and removed only on
# request. The others (languages, help, the server template) are replaced where they still hold
# what some version shipped, and kept where the user changed them. Every file the installer
# writes is listed with its SHA-256 in the folder's manifest, velmora-files.sha256, which makes
# the folder Velmora's; the uninstaller removes exactly the listed files that still hold what was
# installed.
set -euo pipefail
zip="$(realpath "$1")"
data="$(realpath "$2")"
history="$(realpath "$3")"
icon="$(realpath "$4")"
contact="$5"
version="$6"
setup="$(realpath -m "$7")"
here="$(cd "$(dirname "$0")" && pwd)"
users=(velmora.ini log.txt)
manifest=velmora-files.sha256

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$work" && cmake -E tar xf "$zip")
folder="$(find "$work" -maxdepth 1 -mindepth 1 -type d)"
[ -f "$folder/velmora.exe" ] || {
    echo "make-installer: $zip holds no velmora.exe" >&2
    exit 1
}

shipped="$work/shipped.txt"
(cd "$data" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$shipped"
program="$work/program.txt"
(cd "$folder" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) |
    grep -vxF -f "$shipped" | grep -vxF "$manifest" >"$program"
# The shipped files are told by what the shipped folder holds: the zip must hold the same.
while IFS= read -r path; do
    cmp -s "$data/$path" "$folder/$path" || {
        echo "make-installer: the zip's $path is not the shipped one" >&2
        exit 1
    }
done <"$shipped"

is_users() {
    local name
    for name in "${users[@]}"; do [ "$1" = "$name" ] && return 0; done
    return 1
}
windows() { tr '/' '\\' <<<"$1"; }
hash_of() { sha256sum <"$1" | cut -d' ' -f1; }
# The manifest's line of a file of the zip, as the installer writes it (to the handle in $R8, or
# the one given).
listed() { echo "    FileWrite ${2:-\$R8} \"$(hash_of "$folder/$1")  $(windows "$1")\$\r\$\n\""; }
dir_of() { local d; d="$(dirname "$1")"; [ "$d" = . ] && echo "" || echo "\\$(windows "$d")"; }
# The lines that do something to a shipped file only while it holds what some version shipped,
# and otherwise say that it is kept. Arguments: its path, the prefix of the functions to call
# ("" or "un."), the line to do it.
while_unchanged() {
    echo "    StrCpy \$R2 \"$(windows "$1")\""
    echo "    Call ${2}ShippedFileUnchanged"
    echo '    ${If} $R3 = 1'
    echo "        $3"
    echo '    ${Else}'
    echo '        StrCpy $R0 $R2'
    echo '        DetailPrint "$(KeptYours)"'
    echo '    ${EndIf}'
}

files="$work/files.nsh"
{
    echo "; Written by make-installer.sh from $(basename "$zip")."
    echo '!macro InstallProgramFiles'
    while IFS= read -r path; do
        echo "    SetOutPath \"\$INSTDIR$(dir_of "$path")\""
        echo "    File \"$folder/$path\""
        listed "$path"
    done <"$program"
    echo '!macroend'

    echo '!macro InstallShippedFiles'
    while IFS= read -r path; do
        echo "    SetOutPath \"\$INSTDIR$(dir_of "$path")\""
        if [ "$path" = velmora.ini ]; then
            # Made by this install: in the language of Windows.
            echo '    ${IfNot} ${FileExists} "$INSTDIR\velmora.ini"'
            echo "        File \"$folder/$path\""
            echo '        Call ChooseFirstLanguage'
            echo '    ${EndIf}'
        elif is_users "$path"; then
            echo '    SetOverwrite off'
            echo "    File \"$folder/$path\""
            echo '    SetOverwrite on'
        else
            while_unchanged "$path" "" "File \"$folder/$path\""$'\n'"$(listed "$path")"
        fi
    done <"$shipped"
    echo '!macroend'

    # Every file this version may write, for the manifest written before any of them is.
    echo '!macro ListFilesToInstall handle'
    while IFS= read -r path; do
        listed "$path" '${handle}'
    done < <(cat "$program"; grep -vxF -f <(printf '%s\n' "${users[@]}") "$shipped")
    echo '!macroend'

    # Whether the name $R2 is one of this version's files: $R3 is 1 when it is.
    echo 'Function IsCurrentFile'
    echo '    StrCpy $R3 1'
    while IFS= read -r path; do
        echo "    StrCmp \$R2 \"$(windows "$path")\" current"
    done < <(cat "$program" "$shipped")
    echo '    StrCpy $R3 0'
    echo '    current:'
    echo 'FunctionEnd'

    echo '!macro RemoveUserFiles'
    while IFS= read -r path; do
        echo "    Delete \"\$INSTDIR\\$(windows "$path")\""
    done <"$shipped"
    echo '!macroend'

    # "hash  name" of every version of a shipped file: the history, and what ships now.
    echo '!macro IsShippedVersion prefix'
    echo 'Function ${prefix}IsShippedVersion'
    echo '    StrCpy $R3 1'
    {
        cat "$history"
        while IFS= read -r path; do
            printf '%s  %s\n' "$(sha256sum <"$data/$path" | cut -d' ' -f1)" "$path"
        done <"$shipped"
    } | LC_ALL=C sort -u | while read -r hash path; do
        echo "    StrCmp \$R1 \"$hash  $(windows "$path")\" shipped"
    done
    echo '    StrCpy $R3 0'
    echo '    shipped:'
    echo 'FunctionEnd'
    echo '!macroend'
    echo '!insertmacro IsShippedVersion ""'
} >"$files"

vi_version="$version"
while [ "$(tr -cd . <<<"$vi_version" | wc -c)" -lt 3 ]; do vi_version="$vi_version.0"; done
mkdir -p "$(dirname "$setup")"
makensis -V2 -INPUTCHARSET UTF8 -NOCD \
    "-DVERSION=$version" "-DVI_VERSION=$vi_version" "-DCONTACT=$contact" "-DICON=$icon" \
    "-DWIZARD_BITMAP=$here/wizard.bmp" "-DFILES=$files" "-DOUTFILE=$setup" \
    "$here/velmora-setup.nsi"
echo "made $setup"
