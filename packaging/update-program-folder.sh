#!/bin/bash
# Makes or brings up to date a user's own program folder from the shipped one:
#   update-program-folder.sh SHIPPED-FOLDER SHIPPED-HISTORY USER-FOLDER
# A missing folder is made as a copy of the shipped one. In an existing folder each shipped file
# that the user has not changed is replaced by the shipped one, and a file shipped for the first
# time is added; a file the user changed, or removed, is left as it is, and so is every file of
# the user's own. A file counts as unchanged when it still holds what was shipped: the manifest
# .shipped.sha256 in the user's folder records what each file held when it was last brought up
# to date, and SHIPPED-HISTORY lists what every earlier version shipped (for folders made before
# the manifest was kept). Both are lines of "sha256  path", in sha256sum's form: a path holding a
# newline or a backslash is written with "\n" and "\\", and its line starts with a backslash.
#
# Nothing is ever written in place or cut short: each file is written whole under a scratch name
# beside it and then renamed over its target, and the manifest likewise, listing only what was
# written whole. Scratch files are made by mktemp (a name no one can foresee or plant a link at)
# and removed on every signal that can be caught; one left by a kill is removed by the next run.
# A name never leads out of the folder: a target below a link is the user's and left alone. One
# run at a time, under a lock on the folder.
set -euo pipefail
shipped="$1"
history="$2"
folder="$3"
manifest="$folder/.shipped.sha256"
scratch_prefix=".velmora-"

[ -d "$shipped" ] || {
    echo "update-program-folder: no shipped folder $shipped" >&2
    exit 1
}
mkdir -p "$folder"
exec 9<"$folder"
flock 9

# Scratch files: those this run left, and what a killed run left (of this version's naming, or
# of earlier ones' that named them after the run's process). Only this run holds the lock, so none
# of them is being written by another; only plain files, never a link of such a name or what it
# leads to.
remove_scratch() {
    trap '' HUP INT TERM  # a signal now would only stop the cleanup
    find "$folder" \( -name "${scratch_prefix}????????" -o -name "${scratch_prefix}manifest.*" -o \
        -name "${scratch_prefix}files.*" -o -name "${scratch_prefix}copy.*" \) -type f -delete
}
trap remove_scratch EXIT
remove_scratch
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
# A new scratch file beside the given one; its name in $made.
new_scratch() { made="$(mktemp "$(dirname -- "$1")/${scratch_prefix}XXXXXXXX")"; }

[ -e "$folder/velmora.ini" ] || fresh=yes
# New files get the mode the user's umask gives, as the user's own files have.
mode="$(printf '%o' $((0666 & ~$(umask))))"

# The list first, so that a folder that cannot be read stops here instead of emptying the
# manifest.
new_scratch "$manifest"
files="$made"
(cd "$shipped" && find . -type f -print0) >"$files"
new_scratch "$manifest"
next="$made"

hash_of() { sha256sum <"$1" | cut -d' ' -f1; }
# A path as a manifest line holds it, and the line.
escaped() {
    local text="${1//\\/\\\\}"
    printf '%s' "${text//$'\n'/\\n}"
}
line_of() {
    local name
    name="$(escaped "$2")"
    if [ "$name" = "$2" ]; then
        printf '%s  %s' "$1" "$name"
    else
        printf '\\%s  %s' "$1" "$name"
    fi
}
# Whether a list of such lines holds this one; the manifest's line of a path.
lists() { [ -f "$1" ] && grep -qxF -- "$(line_of "$2" "$3")" "$1"; }
recorded() {
    [ -f "$manifest" ] || return 0
    # Through the environment: awk -v would take the escapes of the name for its own.
    name="$(escaped "$1")" awk '
        BEGIN { name = ENVIRON["name"] }
        substr($0, 1, 1) == "\\" { if (substr($0, 68) == name) print; next }
        substr($0, 67) == name' "$manifest"
}
# Whether the path leads out of the folder: a folder on its way that is a link, or not a folder.
outside() {
    local part="$1" parent
    while [ "$part" != "${part%/*}" ]; do
        part="${part%/*}"
        parent="$folder/$part"
        if [ -L "$parent" ] || { [ -e "$parent" ] && [ ! -d "$parent" ]; }; then
            return 0
        fi
    done
    return 1
}
# The language of the user's desktop, as gettext picks it (LANGUAGE, then LC_ALL, LC_MESSAGES
# and LANG): "russian" where it speaks Russian, Ukrainian or Belarusian, else "english".
desktop_language() {
    local chosen="${LANGUAGE:-}"
    chosen="${chosen%%:*}"
    [ -n "$chosen" ] || chosen="${LC_ALL:-${LC_MESSAGES:-${LANG:-}}}"
    case "$chosen" in
        ru* | uk* | be*) echo russian ;;
        *) echo english ;;
    esac
}
# The shipped settings for a folder made now: the window speaks the desktop's language from
# the first start on (the settings are the user's from then on, and are never changed again).
install_first_settings() {
    new_scratch "$2"
    if [ "$(desktop_language)" = english ]; then
        sed 's/^LanguageFile=russian\.lang\r$/LanguageFile=english.lang\r/' -- "$1" >"$made"
    else
        cat -- "$1" >"$made"
    fi
    chmod "$mode" -- "$made"
    mv -f -- "$made" "$2"
}
# The shipped file, whole, in place of the target.
install_file() {
    mkdir -p -- "$(dirname -- "$2")"
    new_scratch "$2"
    cat -- "$1" >"$made"
    chmod "$mode" -- "$made"
    mv -f -- "$made" "$2"
}

while IFS= read -r -d '' path; do
    path="${path#./}"
    source="$shipped/$path"
    target="$folder/$path"
    now="$(hash_of "$source")"
    if outside "$path" || [ -L "$target" ] || { [ -e "$target" ] && [ ! -f "$target" ]; }; then
        # Not a plain file of the folder's own: the user's.
        if line="$(recorded "$path")" && [ -n "$line" ]; then
            printf '%s\n' "$line" >>"$next"
        fi
        continue
    fi
    if [ -f "$target" ]; then
        held="$(hash_of "$target")"
        if [ "$held" != "$now" ] &&
            { lists "$manifest" "$held" "$path" || lists "$history" "$held" "$path"; }; then
            install_file "$source" "$target"
            held="$now"
        fi
    elif [ "${fresh:-}" = yes ] && [ "$path" = velmora.ini ]; then
        install_first_settings "$source" "$target"
        held="$(hash_of "$target")"
    elif [ "${fresh:-}" = yes ] || [ -z "$(recorded "$path")" ]; then
        install_file "$source" "$target"
        held="$now"
    else
        recorded "$path" >>"$next"  # removed by the user: it stays removed
        continue
    fi
    # What the file holds now, when that is what was shipped; otherwise what it held when it
    # was last shipped, so that the user's change keeps counting as one. A changed file that no
    # manifest knew gets a hash that no content has: it stays the user's, and stays removed if
    # the user removes it.
    if [ "$held" = "$now" ]; then
        printf '%s\n' "$(line_of "$now" "$path")" >>"$next"
    elif line="$(recorded "$path")" && [ -n "$line" ]; then
        printf '%s\n' "$line" >>"$next"
    else
        printf '%s\n' "$(line_of "$(printf '%064d' 0)" "$path")" >>"$next"
    fi
done < <(LC_ALL=C sort -z "$files")
chmod "$mode" -- "$next"
mv -f -- "$next" "$manifest"
# The list goes now, not only on the way out: a signal that came as the run ended could stop the
# exit's cleanup before it had begun.
rm -f -- "$files"
