#!/usr/bin/env bash
# Installs what is missing, builds the launcher and starts it in a program folder of the user's
# own, made from the shipped data/ folder and brought up to date with every start as the
# installed program's is (what the user changed stays), outside the checkout so that the
# checkout stays clean.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

program_folder="${VELMORA_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/velmora}"
"$root/packaging/update-program-folder.sh" "$root/data" "$root/packaging/shipped.sha256" \
    "$program_folder"
# The launcher takes its own files from the folder that is current when it starts.
cd "$program_folder"
exec "$root/build/velmora"
