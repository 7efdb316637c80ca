#!/usr/bin/env bash
# usage: produce.sh FORMAT OUT [SAMPLE-BLOCK]
# Runs the demo in FORMAT, on the synthetic flight or on a block of QUILTMERE_SAMPLES, and checks
# that the production completed, that every tile is reachable from its index, and that no engine
# is left running.
set -euo pipefail
here=$(dirname "$0")
format=$1 out=$2 block=''
if (($# > 2)); then
  [[ -n ${QUILTMERE_SAMPLES:-} ]] || { echo "QUILTMERE_SAMPLES is not set: skipped" && exit 77; }
  block=$QUILTMERE_SAMPLES/$3
fi

rm -rf "$out"
if ! log=$("$here/../../scripts/demo.sh" --format "$format" ${block:+--block "$block"} "$out" 2>&1)
then
  echo "$log"
  exit 1
fi
echo "$log"
grep -qx 'production: completed' <<<"$log"
if pgrep -f -- "$out/queue" >/dev/null; then
  echo "an engine outlived the demo"
  exit 1
fi

result=$(sed -n 's/^result: //p' <<<"$log")
mapfile -t tiles < <(find "$out/project/Project/Intermediate/Reconstruction" -mindepth 3 \
  -maxdepth 3 -type d -name 'Tile_*' -printf '%f\n' | sort)
((${#tiles[@]} >= 4))
node "$here/reachable.mjs" "$format" "$result" "${tiles[@]}"
