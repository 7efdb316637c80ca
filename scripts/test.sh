#!/usr/bin/env bash
# usage: scripts/test.sh [PRESET [CTEST-OPTION...]]
# Builds (see build.sh) and runs every test. For one area: scripts/test.sh release -L geodesy
set -euo pipefail
cd "$(dirname "$0")/.."

preset=${1:-release}
scripts/build.sh "$preset"
ctest --preset "$preset" --parallel "${CTEST_PARALLEL_LEVEL:-4}" "${@:2}"
