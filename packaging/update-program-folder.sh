#!/bin/sh
# Makes or brings up to date a user's own program folder from the shipped one:
#   update-program-folder.sh SHIPPED-FOLDER SHIPPED-HISTORY USER-FOLDER
# A missing folder is made as a copy of the shipped one. In an existing folder each shipped file
# that the user has not changed is replaced by the shipped one, and a file shipped for the first
# time is added; a file the user changed, or removed, is left as it is, and so is every file of
# the user's own. A file counts as unchanged when it still holds what was shipped: the manifest
# .shipped.sha256 in the user's folder records what each file held when it was last brought up
# to date, and SHIPPED-HISTORY lists what every earlier version shipped (for folders made before
# the manifest was kept). Files are replaced whole, through a copy beside them.
set -eu
shipped="$1"
history="$2"
folder="$3"
manifest="$folder/.shipped.sha256"

[ -d "$shipped" ] || {
    echo "update-program-folder: no shipped folder $shipped" >&2
    exit 1
}
mkdir -p "$folder"
[ -e "$folder/velmora.ini" ] || fresh=yes
next="$folder/.velmora-manifest.$$"
files="$folder/.velmora-files.$$"
copy="$folder/.velmora-copy.$$"
trap 'rm -f "$next" "$files" "$copy"' EXIT
: >"$next"
# The list first, so that a folder that cannot be read stops here instead of emptying the
# manifest.
(cd "$shipped" && find . -type f) >"$files"

hash_of() { sha256sum <"$1" | cut -d' ' -f1; }
# Whether a list of "hash  path" lines holds this one; the line of a path in the manifest.
lists() { [ -f "$1" ] && grep -qxF "$2  $3" "$1"; }
recorded() { [ -f "$manifest" ] && awk -v path="$1" 'substr($0, 67) == path' "$manifest"; }
# Keeps the manifest's line of a file that stays as it is.
keep() { recorded "$1" >>"$next" || true; }

sed 's|^\./||' "$files" | LC_ALL=C sort | while IFS= read -r path; do
    source="$shipped/$path"
    target="$folder/$path"
    now="$(hash_of "$source")"
    if [ -L "$target" ] || { [ -e "$target" ] && [ ! -f "$target" ]; }; then
        keep "$path"  # not a plain file: the user's
        continue
    fi
    if [ -f "$target" ]; then
        held="$(hash_of "$target")"
        if [ "$held" != "$now" ] &&
            { lists "$manifest" "$held" "$path" || lists "$history" "$held" "$path"; }; then
            cp "$source" "$copy"
            chmod u+w "$copy"
            mv -f "$copy" "$target"
            held="$now"
        fi
    elif [ "${fresh:-}" = yes ] || [ -z "$(recorded "$path")" ]; then
        mkdir -p "$(dirname "$target")"
        cp "$source" "$target"
        chmod u+w "$target"
        held="$now"
    else
        keep "$path"  # removed by the user: it stays removed
        continue
    fi
    # What the file holds now, when that is what was shipped; otherwise what it held when it
    # was last shipped, so that the user's change keeps counting as one. A changed file that no
    # manifest knew gets a hash that no content has: it stays the user's, and stays removed if
    # the user removes it.
    if [ "$held" = "$now" ]; then
        printf '%s  %s\n' "$now" "$path" >>"$next"
    elif line="$(recorded "$path")" && [ -n "$line" ]; then
        printf '%s\n' "$line" >>"$next"
    else
        printf '%064d  %s\n' 0 "$path" >>"$next"
    fi
done
mv -f "$next" "$manifest"
