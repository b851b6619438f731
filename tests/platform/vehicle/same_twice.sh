#!/usr/bin/env bash
# Runs a playtest script twice headless, each in a fresh data folder, and fails unless both runs
# print the same lines (positions are printed at full float precision).
#   same_twice.sh BACKLOT SCRIPT
set -euo pipefail
backlot=$1
script=$2
runner=$(dirname "$script")/run_playtest.sh
first=$(bash "$runner" "$backlot" "$script" 2>/dev/null | grep -v '^\[')
second=$(bash "$runner" "$backlot" "$script" 2>/dev/null | grep -v '^\[')
if [[ -z $first ]]; then
  echo "the script printed nothing to compare" >&2
  exit 1
fi
if [[ $first != "$second" ]]; then
  echo "the two runs differ:" >&2
  diff <(echo "$first") <(echo "$second") >&2 || true
  exit 1
fi
echo "$first"
