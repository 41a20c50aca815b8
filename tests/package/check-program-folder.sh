#!/usr/bin/env bash
# The user's own program folder as the start script keeps it: made from the shipped folder, and at
# every later start brought up to date where the user changed nothing, and left alone where the
# user did. Arguments: the source folder.
set -euo pipefail
source="$1"
update="$source/packaging/update-program-folder.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
    echo "$*" >&2
    exit 1
}
same() { cmp -s "$1" "$2" || fail "$3"; }

# Every file of the shipped folder is in the history, so that the next version finds it unchanged.
(cd "$source/data" && find . -type f | sed 's|^\./||') | while read -r path; do
    grep -qxF "$(sha256sum <"$source/data/$path" | cut -d' ' -f1)  $path" \
        "$source/packaging/shipped.sha256" ||
        fail "packaging/shipped.sha256 lacks data/$path as it is now: run packaging/shipped-history.sh"
done

# A shipped folder, read-only as installed, and its history.
shipped="$work/shipped"
mkdir -p "$shipped/sub"
for name in velmora.ini help.html english.lang sv_user.ltx sub/nested.txt; do
    echo "$name, first version" >"$shipped/$name"
done
: >"$shipped/log.txt"
chmod -R a-w "$shipped"
history="$work/history"
(cd "$shipped" && find . -type f | sed 's|^\./||' | while read -r path; do
    printf '%s  %s\n' "$(sha256sum <"$path" | cut -d' ' -f1)" "$path"
done) >"$history"

# The first start makes the folder, writable.
folder="$work/home/velmora"
"$update" "$shipped" "$history" "$folder"
for name in velmora.ini help.html english.lang sv_user.ltx sub/nested.txt log.txt; do
    same "$shipped/$name" "$folder/$name" "the first start did not copy $name"
    [ -w "$folder/$name" ] || fail "$name is not the user's to change"
done

# The user and the launcher change some files; a new version changes the shipped ones.
echo "ServerName=mine" >>"$folder/velmora.ini"
echo "my own line" >>"$folder/english.lang"
rm "$folder/sv_user.ltx"
echo "a language of my own" >"$folder/mine.lang"
ln -s "$work/elsewhere" "$folder/log.txt.link"
chmod -R u+w "$shipped"
for name in velmora.ini help.html english.lang sv_user.ltx sub/nested.txt; do
    echo "$name, second version" >"$shipped/$name"
done
echo "new, second version" >"$shipped/new.txt"
chmod -R a-w "$shipped"
cp "$folder/english.lang" "$work/english.mine"
cp "$folder/velmora.ini" "$work/velmora.mine"
for run in 1 2; do
    "$update" "$shipped" "$history" "$folder"
done
same "$shipped/help.html" "$folder/help.html" "an unchanged help.html was not brought up to date"
same "$shipped/sub/nested.txt" "$folder/sub/nested.txt" "an unchanged nested file stayed old"
same "$shipped/new.txt" "$folder/new.txt" "a newly shipped file was not added"
same "$work/english.mine" "$folder/english.lang" "the user's own english.lang was replaced"
same "$work/velmora.mine" "$folder/velmora.ini" "the user's settings were replaced"
[ ! -e "$folder/sv_user.ltx" ] || fail "a file the user removed came back"
[ "$(cat "$folder/mine.lang")" = "a language of my own" ] || fail "the user's own file changed"
[ -L "$folder/log.txt.link" ] || fail "the user's link changed"
[ -z "$(find "$folder" -name '.velmora-*')" ] || fail "leftovers"
[ "$(stat -c %a "$folder/help.html")" = "$(stat -c %a "$folder/english.lang")" ] ||
    fail "a replaced file got other permissions than the user's own files have"

# A shipped folder that cannot be read stops the update without touching the folder.
cp "$folder/.shipped.sha256" "$work/manifest"
if "$update" "$work/missing" "$history" "$folder" 2>/dev/null; then
    fail "a missing shipped folder went unsaid"
fi
same "$work/manifest" "$folder/.shipped.sha256" "a failed update changed the manifest"

# A folder made before the manifest was kept: a file that holds any version the history lists
# is unchanged, anything else is the user's, and stays so when the user later removes it.
older="$work/older"
mkdir -p "$older"
printf 'help.html, first version\n' >"$older/help.html"
printf 'english.lang, first version\nmy own line\n' >"$older/english.lang"
echo "[ProgSettings]" >"$older/velmora.ini"
"$update" "$shipped" "$history" "$older"
same "$shipped/help.html" "$older/help.html" "an earlier version's help.html stayed old"
grep -q "my own line" "$older/english.lang" || fail "the user's english.lang was replaced"
same "$shipped/sv_user.ltx" "$older/sv_user.ltx" "a missing file of an older folder was not added"
rm "$older/english.lang"
for run in 1 2; do
    "$update" "$shipped" "$history" "$older"
done
[ ! -e "$older/english.lang" ] || fail "a changed file the user then removed came back"
echo "program folder checked"
