#!/usr/bin/env bash
# Installs what is missing, builds the launcher and starts it in a program folder made
# once from the shipped data/ folder, outside the checkout so that the checkout stays clean.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

program_folder="${VELMORA_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/velmora}"
if [ ! -e "$program_folder/velmora.ini" ]; then
    mkdir -p "$program_folder"
    cp -a "$root/data/." "$program_folder/"
fi
# The launcher takes its own files from the folder that is current when it starts.
cd "$program_folder"
exec "$root/build/velmora"
