#!/usr/bin/env bash
# usage: scripts/test.sh [PRESET [CTEST-OPTION...]]
# Builds (see build.sh) and runs every test. For one area: scripts/test.sh release -L geodesy
# It ends with a line that counts the tests that were skipped, and says why.
set -euo pipefail
cd "$(dirname "$0")/.."

preset=${1:-release}
scripts/build.sh "$preset"
output=$(mktemp)
trap 'rm -f "$output"' EXIT
status=0
ctest --preset "$preset" --parallel "${CTEST_PARALLEL_LEVEL:-4}" "${@:2}" | tee "$output" ||
  status=$?

skipped=$(grep -c '(Skipped)$' "$output" || true)
if ((skipped == 0)); then
  echo "No test was skipped."
elif [[ -z ${QUILTMERE_SAMPLES:-} ]]; then
  echo "$skipped tests were skipped: they read real sample files, and QUILTMERE_SAMPLES names" \
    "no folder of them (see docs/contributing.md)."
else
  echo "$skipped tests were skipped: the folder that QUILTMERE_SAMPLES names lacks the files" \
    "they read, or they need what this computer lacks (the list above says which)."
fi
exit "$status"
