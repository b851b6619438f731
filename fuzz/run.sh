#!/usr/bin/env bash
# Gives fuzz targets a short run from their seeds; the one loop behind ./run-tests and the ctest
# registration (ctest -L fuzz).
#   fuzz/run.sh BUILD_DIR SECONDS [TARGET ...]      (no TARGET: every target in fuzz/targets.txt)
# New inputs go to BUILD_DIR/found/TARGET (libFuzzer writes to the first folder it is given), never
# to the seeds; a failing input is kept there and the run fails.
set -euo pipefail
build=$1
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
ran=0
while read -r target seeds; do
  [[ -z $target || $target == '#'* ]] && continue
  if (($#)); then
    wanted=0
    for t in "$@"; do [[ $t == "$target" ]] && wanted=1; done
    ((wanted)) || continue
  fi
  found=$build/found/$target
  log=$build/found/$target.log
  mkdir -p "$found"
  echo "fuzz: $target for ${seconds} s"
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -artifact_prefix="$found/" \
      "$found" "$here/corpus/$seeds" >"$log" 2>&1; then
    tail -n 30 "$log"
    echo "fuzz: $target found a failing input (kept in $found)"
    exit 1
  fi
  tail -n 1 "$log"
  ran=$((ran + 1))
done <"$here/targets.txt"
if ((ran == 0)); then
  echo "fuzz: no target of fuzz/targets.txt matches: $*" >&2
  exit 2
fi
