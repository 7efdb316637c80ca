#!/usr/bin/env bash
# usage: scripts/bench.sh [AREA]
# Runs the benchmarks of one area, or of all. Prints a row for each target and fails on a miss.
set -euo pipefail
cd "$(dirname "$0")/.."

if (($#)); then
  scripts/build.sh release "$1_bench"
  programs=("build/release/bin/$1_bench")
else
  scripts/build.sh release benchmarks
  programs=(build/release/bin/*_bench)
fi

status=0
for program in "${programs[@]}"; do
  printf '\n== %s\n' "$(basename "$program" _bench)"
  "$program" || status=1
done
exit "$status"
