#!/usr/bin/env bash
# usage: scripts/format.sh [--check]
# Formats every C++ source in place, or with --check only reports those that need it.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=(-i)
[[ ${1:-} != --check ]] || mode=(--dry-run --Werror)
git ls-files -z --cached --others --exclude-standard '*.h' '*.cpp' |
  while IFS= read -rd '' file; do [[ ! -f $file ]] || printf '%s\0' "$file"; done |
  xargs -0 -n 32 -P "$(nproc)" clang-format "${mode[@]}"
