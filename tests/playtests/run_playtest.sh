#!/usr/bin/env bash
# Runs one playtest script headless in a fresh data folder.
#   run_playtest.sh BACKLOT SCRIPT
# A line "#! ARGS" in the script adds command-line options (e.g. "#! --start-scene MainMenu").
set -euo pipefail
backlot=$1
script=$2
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
extra=()
while IFS= read -r line; do
  [[ $line == '#!'* ]] && read -r -a more <<<"${line#\#!}" && extra+=("${more[@]}")
done <"$script"
"$backlot" --headless --data-dir "$data" "${extra[@]}" --script "$script"
