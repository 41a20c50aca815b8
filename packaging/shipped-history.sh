#!/usr/bin/env bash
# Writes packaging/shipped.sha256: what every version of the shipped program folder (data/) held,
# one "sha256  path" line a file version, from the project's history. The start script counts a
# user's file that still holds one of them as unchanged, and brings it up to date. Run it after a
# change of data/ is committed; the package test fails while a shipped file is missing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
{
    git log --format=%H -- data/ | while read -r commit; do
        git ls-tree -r "$commit" -- data/ | while read -r _ _ blob path; do
            printf '%s  %s\n' "$(git cat-file blob "$blob" | sha256sum | cut -d' ' -f1)" \
                "${path#data/}"
        done
    done
    # And what the folder holds now, committed or not.
    (cd data && find . -type f | sed 's|^\./||' | while read -r path; do
        printf '%s  %s\n' "$(sha256sum <"$path" | cut -d' ' -f1)" "$path"
    done)
} | LC_ALL=C sort -u >packaging/shipped.sha256
