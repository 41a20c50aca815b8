#!/usr/bin/env bash
# Checks the Windows installer under Wine, in a prefix of its own, as a player and a script use
# it: the real installer installs silently into a folder with a blank and Cyrillic letters,
# with everything the zip holds, a Start menu shortcut and an uninstall entry; the installed
# program starts there and writes its settings; an install over it keeps them, and waits while
# the program runs; the uninstaller removes the program and keeps the settings, and says in the
# system's language that there is nothing to remove when run again. Folders under Program Files
# and folders holding files of their own are refused. Two small installers made from a made-up
# program then show what an upgrade replaces and keeps, and what removing the user's files too
# takes away.
# Arguments: the installer, the zip it was made from, the source folder.
set -euo pipefail
setup="$1"
zip="$2"
source="$3"
work="$(mktemp -d)"
fail() {
    echo "FAILED: $*" >&2
    exit 1
}
same() { cmp -s "$1" "$2" || fail "$3"; }
has() { [ -e "$1" ] || fail "$2"; }
lacks() { [ ! -e "$1" ] || fail "$2"; }

# English, in UTF-8 so that Wine reads and writes Cyrillic names.
export LC_ALL=en_US.UTF-8
# shellcheck source=tests/package/wine-desktop.sh
. "$(dirname "$0")/wine-desktop.sh"

drive="$WINEPREFIX/drive_c"
profile="$(find "$drive/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora'
link_key='HKCU\Software\Classes\velmora'
# Runs a program (a Unix name) with the rest of the command line as written: an installer's folder
# and the uninstaller's own are given after "/D=" and "_?=", last and unquoted, which Wine's own
# quoting of arguments would spoil. So the line goes through cmd, with the program under its
# short name, which has no blanks to quote.
run() {
    local program
    program="$(winepath -s "$(winepath -w "$1" 2>/dev/null)" 2>/dev/null)"
    shift
    wine cmd /c "$program $*"
}
entry() {
    rm -f "$work/entry.reg"
    wine reg export "$uninstall_key" "$work/entry.reg" /y >/dev/null 2>&1 || return 1
    iconv -f UTF-16 -t UTF-8 "$work/entry.reg" | tr -d '\r'
}
link_handler() {
    rm -f "$work/link.reg"
    wine reg export "$link_key" "$work/link.reg" /y >/dev/null 2>&1 || return 1
    iconv -f UTF-16 -t UTF-8 "$work/link.reg" | tr -d '\r'
}
start_menu() { find "$drive/users" -path '*/Start Menu/Programs/Velmora.lnk' 2>/dev/null; }
hex() { od -An -tx1 -v | tr -d ' \n'; }
# A text of a shortcut, such as its folder, as the shortcut keeps it: its length in UTF-16 code
# units, then the UTF-16 (Wine also ends it with a NUL, which it counts).
counted_utf16() {
    local units text
    text="$(printf %s "$1" | iconv -f UTF-8 -t UTF-16LE | hex)"
    units=$((${#text} / 4 + ${2:-0}))
    printf '%02x%02x%s' $((units & 255)) $((units >> 8)) "$text"
}
# A text as Wine's traces show it: printable ASCII as it is, a backslash doubled, every other
# UTF-16 code unit as a backslash and four hex digits.
traced() {
    local unit out=""
    for unit in $(printf %s "$1" | iconv -f UTF-8 -t UTF-16BE | hex | fold -w 4); do
        if [ "$unit" = 005c ]; then
            out+='\\'
        elif [ $((16#$unit)) -ge 32 ] && [ $((16#$unit)) -lt 127 ]; then
            out+="$(printf "\\x${unit:2:2}")"
        else
            out+="\\$unit"
        fi
    done
    printf %s "$out"
}
# The removal runs from a copy in the temporary folder and deletes the uninstaller last.
removed() {
    for _ in $(seq 1 120); do
        [ -e "$1/uninstall.exe" ] || break
        sleep 0.5
    done
    lacks "$1/uninstall.exe" "the uninstaller did not finish within a minute"
    timeout 60 wineserver -w || true
}

# ---- The installer that ships

folder="$drive/Мои игры/Velmora"
target='C:\Мои игры\Velmora'

# Refused under Program Files, in every name Windows gives it, with nothing made.
for refused in 'C:\Program Files\Velmora' 'c:\program files (x86)\Velmora' \
    "$(winepath -s 'C:\Program Files' 2>/dev/null)\Velmora" 'C:\users\..\Program Files\Velmora' \
    'C:\Program Files'; do
    code=0
    run "$setup" "/S /D=$refused" || code=$?
    [ "$code" -eq 2 ] || fail "installing into $refused ended with $code, not refused (2)"
done
lacks "$drive/Program Files/Velmora" "a refused install made its folder"
lacks "$drive/Program Files (x86)/Velmora" "a refused install made its folder"
# Refused in a folder that holds files of its own, such as the game's, which the uninstaller
# would take files from.
mkdir -p "$drive/Игра/bin"
echo "the engine" >"$drive/Игра/bin/xrEngine.exe"
code=0
run "$setup" '/S /D=C:\Игра' || code=$?
[ "$code" -eq 2 ] || fail "installing into the game's folder ended with $code, not refused (2)"
[ "$(ls -A "$drive/Игра")" = bin ] || fail "a refused install wrote into the game's folder"
if entry >/dev/null; then fail "a refused install registered an uninstaller"; fi
# Refused in another program's folder that holds files of Velmora's names (an uninstaller, a
# velmora.ini, Qt's and MinGW's libraries): only Velmora's manifest makes a folder Velmora's.
other="$drive/Другая программа"
mkdir -p "$other/platforms"
for name in uninstall.exe velmora.ini Qt6Core.dll platforms/qwindows.dll libstdc++-6.dll \
    velmora-files.sha256; do
    echo "the other program's $name" >"$other/$name"
done
cp -a "$other" "$work/other"
code=0
run "$setup" '/S /D=C:\Другая программа' || code=$?
[ "$code" -eq 2 ] || fail "installing into another program's folder ended with $code, not 2"
diff -r "$work/other" "$other" >/dev/null || fail "a refused install changed another program's files"

run "$setup" "/S /D=$target" || fail "the silent install failed"
# Everything the zip holds, byte for byte, and the uninstaller.
mkdir "$work/zip"
(cd "$work/zip" && cmake -E tar xf "$zip")
unpacked="$(find "$work/zip" -maxdepth 1 -mindepth 1 -type d)"
count=0
while IFS= read -r path; do
    [ "$path" = velmora.ini ] || same "$unpacked/$path" "$folder/$path" "the install lacks or changed $path"
    count=$((count + 1))
done < <(cd "$unpacked" && find . -type f ! -name velmora-files.sha256 | sed 's|^\./||')
# The settings this install made speak the language of Windows, English here, and are the
# shipped ones in all else (a Russian Windows is at the end).
language_of() { grep -a '^LanguageFile=' "$1" | tr -d '\r'; }
[ "$(language_of "$folder/velmora.ini")" = LanguageFile=english.lang ] ||
    fail "an English Windows's first settings chose $(language_of "$folder/velmora.ini")"
diff <(grep -av '^LanguageFile=' "$unpacked/velmora.ini") \
    <(grep -av '^LanguageFile=' "$folder/velmora.ini") >/dev/null ||
    fail "the install changed velmora.ini beyond its language"

[ "$count" -gt 10 ] || fail "the zip held only $count files"
has "$folder/uninstall.exe" "no uninstaller"
has "$folder/velmora-server.exe" "the server program was not installed"
# The manifest lists every file installed but the user's two, each with what it holds.
manifest_files() {
    tail -n +2 "$1/velmora-files.sha256" | tr -d '\r' | sed 's|\\|/|g'
}
listed="$(manifest_files "$folder")"
(cd "$folder" && sha256sum -c --quiet <<<"$listed") || fail "the manifest does not hold what is there"
[ "$(wc -l <<<"$listed")" -eq $((count - 2)) ] ||
    fail "the manifest lists $(wc -l <<<"$listed") files of the $count installed but the user's"
grep -qE '  (velmora\.ini|log\.txt)$' <<<"$listed" && fail "the manifest lists the user's settings"

link="$(start_menu)"
[ -n "$link" ] || fail "no Start menu shortcut"
# It starts velmora.exe (its target, NUL-ended in the system's code page, whose Cyrillic Wine
# keeps only as far as this English system can) in the program's folder, which the launcher
# takes its files from.
shortcut="$(hex <"$link")"
[[ "$shortcut" == *"$(printf '%s' '\Velmora\velmora.exe' | hex)00"* ]] ||
    fail "the shortcut does not start velmora.exe"
[[ "$shortcut" == *"$(counted_utf16 "$target")"* ||
    "$shortcut" == *"$(counted_utf16 "$target" 1)0000"* ]] ||
    fail "the shortcut does not start velmora.exe in $target"
lacks "$profile/Desktop/Velmora.lnk" "a desktop shortcut that was not asked for"

registered="$(entry)" || fail "no uninstall entry for the current user"
for line in '"DisplayName"="Velmora"' '"DisplayVersion"="1.0"' \
    '"Publisher"="The Velmora developers"' '"HelpLink"="mailto:velmora@example.org"' \
    '"InstallLocation"="C:\\Мои игры\\Velmora"' \
    '"DisplayIcon"="C:\\Мои игры\\Velmora\\velmora.exe,0"' \
    '"UninstallString"="\"C:\\Мои игры\\Velmora\\uninstall.exe\""'; do
    grep -qxF "$line" <<<"$registered" || fail "the uninstall entry lacks $line: $registered"
done
# Server links open in this install, handed over as the one argument.
handler="$(link_handler)" || fail "no handler of server links for the current user"
for line in '"URL Protocol"=""' \
    '@="\"C:\\Мои игры\\Velmora\\velmora.exe\" \"%1\""'; do
    grep -qxF "$line" <<<"$handler" || fail "the link handler lacks $line: $handler"
done
size="$(sed -n 's/^"EstimatedSize"=dword:\([0-9a-f]*\)$/\1/p' <<<"$registered")"
[ -n "$size" ] && [ $((16#$size)) -gt 10000 ] ||
    fail "the uninstall entry gives no size in kilobytes: ${size:-none}"

# Started as the shortcut starts it, in its folder: its window shows and its settings are written.
(cd "$folder" && wine velmora.exe >"$work/velmora.log" 2>&1) &
velmora=$!
for _ in $(seq 1 120); do
    grep -aq '^ServerName=' "$folder/velmora.ini" && shown '"Velmora v\.1\.0"' && break
    sleep 1
done
shown '"Velmora v\.1\.0"' || {
    cat "$work/velmora.log" >&2
    fail "the installed velmora.exe showed no window within two minutes"
}
grep -aq '^ServerName=' "$folder/velmora.ini" || fail "the installed velmora.exe wrote no settings"
# While it runs, neither an install over it nor its removal goes on: both end with 3.
cp "$folder/velmora.ini" "$work/velmora.ini.running"
code=0
run "$setup" "/S /D=$target" || code=$?
[ "$code" -eq 3 ] || fail "an install over the running program ended with $code, not 3"
code=0
run "$folder/uninstall.exe" "/S _?=$target" || code=$?
[ "$code" -eq 3 ] || fail "removing the running program ended with $code, not 3"
has "$folder/Qt6Core.dll" "removing the running program took its files"
entry >/dev/null || fail "removing the running program took its entry"
same "$work/velmora.ini.running" "$folder/velmora.ini" "a refused install changed velmora.ini"
wine taskkill /im velmora.exe >/dev/null 2>&1 || true
for _ in $(seq 1 30); do
    kill -0 "$velmora" 2>/dev/null || break
    sleep 1
done
kill -0 "$velmora" 2>/dev/null && fail "the installed velmora.exe did not close when asked"
cmp -s "$folder/velmora.ini" "$unpacked/velmora.ini" && fail "velmora.ini is as shipped"
cp "$folder/velmora.ini" "$work/velmora.ini.mine"

# Installed over itself: the user's settings stay.
run "$setup" "/S /D=$target" || fail "the second silent install failed"
same "$work/velmora.ini.mine" "$folder/velmora.ini" "the second install changed velmora.ini"
same "$unpacked/velmora.exe" "$folder/velmora.exe" "the second install lost velmora.exe"

# Removed silently: the program, its shortcut and its entry go; the settings stay.
cp "$folder/uninstall.exe" "$work/uninstall.exe"
run "$folder/uninstall.exe" "/S" || fail "the silent uninstall failed"
removed "$folder"
left="$(cd "$folder" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ')"
[ "$left" = "log.txt velmora-files.sha256 velmora.ini " ] ||
    fail "the uninstall left $left, not the settings and a manifest that lists nothing"
[ -z "$(manifest_files "$folder")" ] || fail "the manifest still lists files after the removal"
[ -z "$(start_menu)" ] || fail "the uninstall left the Start menu shortcut"
if entry >/dev/null; then fail "the uninstall left its entry"; fi
if link_handler >/dev/null; then fail "the uninstall left its handler of server links"; fi
same "$work/velmora.ini.mine" "$folder/velmora.ini" "the uninstall did not keep velmora.ini"
has "$folder/log.txt" "the uninstall did not keep the list of created files"

# Run again, the uninstaller says that there is nothing to remove, and changes nothing.
cp "$work/uninstall.exe" "$folder/uninstall.exe"
code=0
run "$folder/uninstall.exe" "/S _?=$target" || code=$?
[ "$code" -eq 2 ] || fail "a second silent uninstall ended with $code, not 2 (nothing to remove)"
same "$work/velmora.ini.mine" "$folder/velmora.ini" "a second uninstall changed velmora.ini"
# Shown, it says so in the system's language: the text of the box it opens, from Wine's trace.
for said in "en_US.UTF-8|Velmora is not installed in $target: there is nothing to remove." \
    "ru_RU.UTF-8|Velmora не установлена в $target: удалять нечего."; do
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w || true
    (LC_ALL="${said%%|*}" WINEDEBUG=-all,+msgbox run "$folder/uninstall.exe" "_?=$target" \
        >"$work/again.log" 2>&1 &)
    expected="L\"$(traced "${said#*|}")\""
    for _ in $(seq 1 60); do
        grep -aqF "$expected" "$work/again.log" && break
        sleep 0.5
    done
    grep -aqF "$expected" "$work/again.log" || {
        cat "$work/again.log" >&2
        fail "a second uninstall did not say: ${said#*|}"
    }
done
wineserver -k >/dev/null 2>&1 || true
wineserver -w || true
rm -f "$folder/uninstall.exe"

# The folder the zip was unpacked into is Velmora's, by the manifest the zip holds.
cp -a "$unpacked" "$drive/Unpacked"
run "$setup" '/S /D=C:\Unpacked' || fail "installing over the unpacked zip failed"
run "$drive/Unpacked/uninstall.exe" "/S /REMOVESETTINGS" || fail "removing it failed"
removed "$drive/Unpacked"
lacks "$drive/Unpacked" "removing the install over the unpacked zip left its folder"

# ---- Upgrades and removal, with a made-up program

# A version of the program: its zip, its shipped program folder and the history of what every
# version up to it shipped.
version() {
    local n="$1" stage="$work/v$1/zip/velmora-1.0-windows-x64"
    mkdir -p "$stage/platforms" "$work/v$n/data"
    echo "program, version $n" >"$stage/velmora.exe"
    echo "plugin, version $n" >"$stage/platforms/qwindows.dll"
    # A plugin the first version ships and the second no longer does.
    [ "$n" -ne 1 ] || echo "an old plugin" >"$stage/platforms/qold.dll"
    echo "a library, version $n" >"$stage/Qt6Core.dll"
    for name in velmora.ini english.lang help.html sv_user.ltx; do
        echo "$name, version $n" >"$work/v$n/data/$name"
    done
    : >"$work/v$n/data/log.txt"
    [ "$n" -eq 1 ] || echo "new in version $n" >"$work/v$n/data/new.txt"
    cp "$work/v$n/data/"* "$stage/"
    (cd "$work/v$n/zip" && cmake -E tar cf ../velmora.zip --format=zip velmora-1.0-windows-x64)
    (cd "$work/v$n/data" && for name in *; do
        printf '%s  %s\n' "$(sha256sum <"$name" | cut -d' ' -f1)" "$name"
    done) >>"$work/history"
    bash "$source/packaging/windows/make-installer.sh" "$work/v$n/velmora.zip" "$work/v$n/data" \
        "$work/history" "$source/packaging/velmora.ico" velmora@example.org 1.0 \
        "$work/v$n/setup.exe" >/dev/null
}
: >"$work/history"
version 1
version 2
mine="$drive/Мои игры/Мой лаунчер"
mine_target='C:\Мои игры\Мой лаунчер'

run "$work/v1/setup.exe" "/S /D=$mine_target" || fail "installing version 1 failed"
same "$work/v1/data/english.lang" "$mine/english.lang" "version 1 did not install english.lang"
# The user and the launcher change and add files.
echo "ServerName=mine" >>"$mine/velmora.ini"
echo "a line of my own" >>"$mine/english.lang"
echo "a language of my own" >"$mine/mine.lang"
echo "not the launcher's" >"$mine/notes.txt"
rm "$mine/sv_user.ltx"
for name in velmora.ini english.lang mine.lang notes.txt; do cp "$mine/$name" "$work/$name.mine"; done

run "$work/v2/setup.exe" "/S /D=$mine_target" || fail "installing version 2 failed"
same "$work/v2/zip/velmora-1.0-windows-x64/velmora.exe" "$mine/velmora.exe" \
    "the upgrade did not replace the program"
same "$work/v2/zip/velmora-1.0-windows-x64/platforms/qwindows.dll" "$mine/platforms/qwindows.dll" \
    "the upgrade did not replace a plugin"
same "$work/v2/data/help.html" "$mine/help.html" "the upgrade kept an unchanged shipped file"
same "$work/v2/data/new.txt" "$mine/new.txt" "the upgrade did not add a newly shipped file"
same "$work/v2/data/sv_user.ltx" "$mine/sv_user.ltx" "the upgrade did not bring back a missing file"
for name in velmora.ini english.lang mine.lang notes.txt; do
    same "$work/$name.mine" "$mine/$name" "the upgrade did not keep the user's $name"
done
lacks "$mine/platforms/qold.dll" "the upgrade left a plugin that the new version no longer ships"
# A listed file that something else has changed since is no longer Velmora's to remove.
echo "patched by another program" >"$mine/Qt6Core.dll"
# A manifest line whose name leads out of the folder names nothing of Velmora's: the file it
# would reach, whose hash it gives, stays.
echo "beside the folder" >"$mine/../beside.txt"
beside="$(sha256sum <"$mine/../beside.txt" | cut -d' ' -f1)"
printf '%s  ..\\beside.txt\r\n%s  C:\\beside.txt\r\n%s  \\beside.txt\r\n' \
    "$beside" "$beside" "$beside" >>"$mine/velmora-files.sha256"
cp "$mine/../beside.txt" "$drive/beside.txt"

# Removed: what was shipped and is unchanged goes, what the user made or changed stays.
run "$mine/uninstall.exe" "/S" || fail "uninstalling version 2 failed"
removed "$mine"
for path in velmora.exe platforms help.html new.txt sv_user.ltx; do
    lacks "$mine/$path" "the uninstall left the shipped $path"
done
[ "$(cat "$mine/Qt6Core.dll")" = "patched by another program" ] ||
    fail "the uninstall removed a file that no longer held what was installed"
for outside in "$mine/../beside.txt" "$drive/beside.txt"; do
    has "$outside" "the uninstall removed $outside, outside its folder, by a line of its manifest"
done
rm -f "$mine/../beside.txt" "$drive/beside.txt"
rm "$mine/Qt6Core.dll"
for name in velmora.ini english.lang mine.lang notes.txt; do
    same "$work/$name.mine" "$mine/$name" "the uninstall did not keep the user's $name"
done
has "$mine/log.txt" "the uninstall did not keep the list of created files"

# Removed with the user's files: the launcher's go, with its launch logs; another's file and the
# folder holding it stay, and so do the files the launcher made in the game folder.
run "$work/v2/setup.exe" "/S /D=$mine_target" || fail "reinstalling failed"
echo "xrEngine.exe -i" >"$drive/Игра/bin/velmora_server.bat"
printf 'C:\\Игра\\bin\\velmora_server.bat\r\n' | iconv -f UTF-8 -t CP1251 >>"$mine/log.txt"
logs="$profile/AppData/Local/velmora"
mkdir -p "$logs"
echo "a launch" >"$logs/server-2026-12-17_14-05-09-123.log"
echo "a launch" >"$logs/client-2026-12-17_14-05-10-456.log"
run "$mine/uninstall.exe" "/S /REMOVESETTINGS" ||
    fail "uninstalling with the settings failed"
removed "$mine"
for path in velmora.ini log.txt english.lang mine.lang velmora.exe help.html; do
    lacks "$mine/$path" "removing the settings too left $path"
done
lacks "$logs" "removing the settings too left the launch logs"
same "$work/notes.txt.mine" "$mine/notes.txt" "removing the settings took a file not the launcher's"
has "$drive/Мои игры/Velmora/velmora.ini" "removing one install touched another folder"
has "$drive/Игра/bin/velmora_server.bat" "removing the settings too touched the game folder"


# On a Russian Windows, the settings a new install makes speak Russian.
LC_ALL=ru_RU.UTF-8 run "$setup" '/S /D=C:\Russian' || fail "the install on a Russian Windows failed"
[ "$(language_of "$drive/Russian/velmora.ini")" = LanguageFile=russian.lang ] ||
    fail "a Russian Windows's first settings chose $(language_of "$drive/Russian/velmora.ini")"
LC_ALL=ru_RU.UTF-8 run "$drive/Russian/uninstall.exe" '/S _?=C:\Russian' || true
echo "$(basename "$setup") checked: installs, upgrades and removes as asked under Wine"
