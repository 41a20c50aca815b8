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

# Names of any bytes, a newline and a backslash among them, are copied, recorded and known again.
odd="$work/odd"
mkdir -p "$odd/shipped"
odd_names=($'two\nlines.txt' 'back\slash.txt' ' leading blank.txt' 'plain.txt')
for name in "${odd_names[@]}"; do
    printf '%s, first\n' "$name" >"$odd/shipped/$name"
done
: >"$odd/history"
"$update" "$odd/shipped" "$odd/history" "$odd/folder"
for name in "${odd_names[@]}"; do
    printf '%s, second\n' "$name" >"$odd/shipped/$name"
done
"$update" "$odd/shipped" "$odd/history" "$odd/folder"
for name in "${odd_names[@]}"; do
    same "$odd/shipped/$name" "$odd/folder/$name" "the file named ${name@Q} was not brought up to date"
done
(cd "$odd/folder" && sha256sum -c --quiet .shipped.sha256) || fail "the manifest is not sha256sum's"
# One the user removed stays removed, in a folder the launcher has started in.
: >"$odd/folder/velmora.ini"
for name in "${odd_names[@]}"; do
    rm "$odd/folder/$name"
done
"$update" "$odd/shipped" "$odd/history" "$odd/folder"
for name in "${odd_names[@]}"; do
    [ ! -e "$odd/folder/$name" ] || fail "the file named ${name@Q} that the user removed came back"
done

# A name never leads out of the folder: not through a folder of it that is a link, nor through a
# link at a scratch name that a run of another version might have used.
planted="$work/planted"
mkdir -p "$planted/shipped/sub" "$work/outside"
echo "shipped" >"$planted/shipped/sub/nested.txt"
echo "shipped" >"$planted/shipped/top.txt"
: >"$planted/history"
mkdir -p "$planted/folder"
echo "outsider" >"$work/outside/nested.txt"
echo "victim" >"$work/victim"
ln -s "$work/outside" "$planted/folder/sub"
for name in .velmora-AAAAAAAA .velmora-copy.1 .velmora-manifest.1; do
    ln -s "$work/victim" "$planted/folder/$name"
done
"$update" "$planted/shipped" "$planted/history" "$planted/folder"
[ "$(cat "$work/outside/nested.txt")" = outsider ] || fail "a file outside the folder was written"
[ "$(cat "$work/victim")" = victim ] || fail "a planted link was written through"
[ -L "$planted/folder/.velmora-AAAAAAAA" ] || fail "a planted link was taken for a scratch file"
same "$planted/shipped/top.txt" "$planted/folder/top.txt" "a file beside the link was not copied"

# A write that cannot be done (a full disk, here a limit on file sizes) stops the update and
# leaves every file, the manifest too, as it was, and no scratch file.
full="$work/full"
mkdir -p "$full/shipped"
head -c 8192 /dev/zero | tr '\0' a >"$full/shipped/big.txt"
echo "first" >"$full/shipped/small.txt"
: >"$full/history"
"$update" "$full/shipped" "$full/history" "$full/folder"
cp -a "$full/folder" "$full/before"
head -c 8192 /dev/zero | tr '\0' b >"$full/shipped/big.txt"
if (ulimit -f 1 && "$update" "$full/shipped" "$full/history" "$full/folder") 2>/dev/null; then
    fail "a file that could not be written went unsaid"
fi
diff -r "$full/before" "$full/folder" >/dev/null || fail "a failed write changed the folder"

# Killed at every step, and ended by each signal it can catch: every file, the manifest too,
# holds what it held before or what the whole run gives, the next run ends as one that was not
# killed would, and a caught signal leaves no scratch file.
kills="$work/kills"
mkdir -p "$kills/shipped/sub"
for name in kept.txt changed.txt removed.txt sub/nested.txt; do
    echo "$name, first" >"$kills/shipped/$name"
done
(cd "$kills/shipped" && find . -type f | sed 's|^\./||' | while read -r path; do
    printf '%s  %s\n' "$(sha256sum <"$path" | cut -d' ' -f1)" "$path"
done) >"$kills/history"
"$update" "$kills/shipped" "$kills/history" "$kills/start"
echo "the user's own line" >>"$kills/start/changed.txt"
rm "$kills/start/removed.txt"
for name in kept.txt changed.txt removed.txt sub/nested.txt; do
    echo "$name, second" >"$kills/shipped/$name"
done
echo "new, second" >"$kills/shipped/new.txt"
cp -a "$kills/start" "$kills/whole"
"$update" "$kills/shipped" "$kills/history" "$kills/whole"
cat >"$kills/hook.sh" <<'HOOK'
set -o functrace
_step=0
trap 'if [ "$BASHPID" = "$$" ]; then _step=$((_step + 1)); echo "$_step" >"$STEP_FILE"; [ "$_step" -ne "$KILL_AT" ] || kill -s "$KILL_SIGNAL" $$; fi' DEBUG
HOOK
# In a subshell of its own, whose stderr takes the word of the signal that ended the run.
run_until() {
    rm -rf "$kills/folder"
    cp -a "$kills/start" "$kills/folder"
    (STEP_FILE="$kills/steps" KILL_AT="$1" KILL_SIGNAL="$2" BASH_ENV="$kills/hook.sh" \
        bash "$update" "$kills/shipped" "$kills/history" "$kills/folder" || true) 2>/dev/null
}
run_until 0 KILL
steps="$(cat "$kills/steps")"
[ "$steps" -gt 50 ] || fail "the step hook counted only $steps steps"
for ((step = 1; step <= steps; step++)); do
    for signal in KILL TERM HUP INT; do
        [ "$signal" = KILL ] || [ $((step % 7)) -eq 0 ] || continue
        run_until "$step" "$signal"
        where="killed by SIG$signal at step $step of $steps"
        (cd "$kills/folder" && find . \( -type f -o -type l \) ! -name '.velmora-????????') |
            while read -r path; do
                cmp -s "$kills/folder/$path" "$kills/start/$path" ||
                    cmp -s "$kills/folder/$path" "$kills/whole/$path" ||
                    fail "$path is neither the old nor the new whole, $where"
            done
        if [ "$signal" != KILL ] && [ -n "$(find "$kills/folder" -name '.velmora-*')" ]; then
            fail "scratch files left, $where"
        fi
        "$update" "$kills/shipped" "$kills/history" "$kills/folder"
        diff -r "$kills/whole" "$kills/folder" >/dev/null ||
            fail "the run after one $where did not end as a whole run does"
    done
done
# The first start makes the settings speak the desktop's language: Russian where it speaks
# Russian, Ukrainian or Belarusian (LANGUAGE first, as gettext reads them), else English; a later
# start never changes the language again, whatever the desktop speaks then.
languages="$work/languages"
mkdir -p "$languages/shipped"
printf '[ProgSettings]\r\nLanguageFile=russian.lang\r\nSearch=1\r\n' >"$languages/shipped/velmora.ini"
printf 'help\r\n' >"$languages/shipped/help.html"
: >"$languages/history"
first_language() {
    rm -rf "$languages/folder"
    env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG "$@" \
        "$update" "$languages/shipped" "$languages/history" "$languages/folder"
    grep -a '^LanguageFile=' "$languages/folder/velmora.ini" | tr -d '\r'
}
while read -r expected settings; do
    # shellcheck disable=SC2086 # the settings are words of their own
    chosen="$(first_language $settings)"
    [ "$chosen" = "LanguageFile=$expected" ] ||
        fail "a first start with $settings chose $chosen, not $expected"
done <<'CASES'
russian.lang LANG=ru_RU.UTF-8
russian.lang LANG=uk_UA.UTF-8
russian.lang LC_MESSAGES=be_BY.UTF-8 LANG=en_US.UTF-8
english.lang LANG=en_US.UTF-8
english.lang LANG=de_DE.UTF-8
english.lang LANG=C
english.lang LANGUAGE=en:ru LANG=ru_RU.UTF-8
russian.lang LANGUAGE=ru LANG=en_US.UTF-8
english.lang LC_ALL=C.UTF-8 LANG=ru_RU.UTF-8
CASES
first_language LANG=en_US.UTF-8 >/dev/null
grep -aq '^Search=1' "$languages/folder/velmora.ini" || fail "the settings lost a line"
LANG=ru_RU.UTF-8 "$update" "$languages/shipped" "$languages/history" "$languages/folder"
grep -aq '^LanguageFile=english.lang' "$languages/folder/velmora.ini" ||
    fail "a later start changed the language chosen at the first"
chmod -R u+w "$languages/shipped"
printf '[ProgSettings]\r\nLanguageFile=russian.lang\r\nSearch=2\r\n' >"$languages/shipped/velmora.ini"
LANG=ru_RU.UTF-8 "$update" "$languages/shipped" "$languages/history" "$languages/folder"
grep -aq '^LanguageFile=english.lang' "$languages/folder/velmora.ini" ||
    fail "a new version's settings replaced those the first start made the user's"

echo "program folder checked"
