#!/usr/bin/env bash
# usage: scripts/tidy.sh [PRESET [FILE-REGEX...]]
# Runs clang-tidy (see .clang-tidy) over the sources of the library, its tools and its tests, with
# the compile commands of a configured build (release by default).
set -euo pipefail
cd "$(dirname "$0")/.."

preset=${1:-release}
build=build/$preset
[[ -f $build/compile_commands.json ]] || cmake --preset "$preset" --log-level=WARNING
filters=("${@:2}")
((${#filters[@]})) || filters=("$PWD/(foundation|core|job|reconstruction|master|sdk|tools|tests|examples)/.*\.cpp$")
run-clang-tidy -quiet -p "$build" -j "${CLANG_TIDY_JOBS:-$(nproc)}" "${filters[@]}"
