#!/usr/bin/env bash
# engine-arguments.sh ENGINE: the stand-in engine answers --help and unknown options, refuses a
# queue folder that does not exist, and makes one only when asked to.
set -euo pipefail
engine=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$engine" --help >help.txt
grep -q '^usage: quiltmere-engine' help.txt
[[ ! -e --help ]]

for arguments in "--verbose queue" "-x queue" "" "queue 0" "queue 10101 -5" "a b c d"; do
  # shellcheck disable=SC2086
  if "$engine" $arguments >out.txt 2>err.txt; then
    echo "accepted: $arguments" && exit 1
  fi
  grep -q '^usage: quiltmere-engine' err.txt
done

if "$engine" "$work/mistyped" 10101 2>err.txt; then echo "served a mistyped folder" && exit 1; fi
grep -q 'no queue folder' err.txt
[[ ! -e mistyped ]]

# Asked to, it makes the queue and serves it until it is told to stop. The running folder has
# this name in every language. The port is one that no other test, nor the demo, takes.
running="new queue/运行"
"$engine" --create "$work/new queue" 10491 >engine.log 2>&1 &
pid=$!
for ((i = 0; i < 100; ++i)); do
  [[ -d $running ]] && break
  sleep 0.1
done
[[ -d $running ]]

# A second engine on the same computer and port would pass for the first: it refuses to start,
# and leaves the first one's machine file alone.
for ((i = 0; i < 100; ++i)); do
  nodes=("new queue/"*/*_10491.bin)
  [[ -f ${nodes[0]} ]] && break
  sleep 0.1
done
[[ -f ${nodes[0]} ]]
if timeout 20 "$engine" "$work/new queue" 10491 >second.log 2>err.txt; then
  echo "a second engine ran on a port that was taken" && exit 1
fi
grep -q 'port 10491 is taken' err.txt
grep -q '^usage: quiltmere-engine' err.txt
[[ -f ${nodes[0]} ]]
kill -TERM $pid
wait $pid
