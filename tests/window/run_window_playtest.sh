#!/usr/bin/env bash
# Runs one playtest script through the window build (SDL's offscreen driver, no display needed) in
# a fresh data folder, so its clicks and keys arrive as window events.
#   run_window_playtest.sh BACKLOT SCRIPT
# A line "#! ARGS" in the script adds command-line options (e.g. "#! --start-scene MainMenu").
set -euo pipefail
backlot=$1
script=$2
data=$(mktemp -d)
cache=$(mktemp -d)
trap 'rm -rf "$data" "$cache"' EXIT
extra=()
while IFS= read -r line; do
  [[ $line == '#!'* ]] && read -r -a more <<<"${line#\#!}" && extra+=("${more[@]}")
done <"$script"
export SDL_VIDEODRIVER=offscreen
export XDG_CACHE_HOME=${XDG_CACHE_HOME:-$cache}
"$backlot" --size 320x180 --data-dir "$data" "${extra[@]}" --script "$script"
