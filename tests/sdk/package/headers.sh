#!/usr/bin/env bash
# headers.sh INCLUDE_DIR COMPILER [FLAG...]: each installed header compiles on its own, without the
# library's private headers, and quiltmereSDK.h includes them all.
set -euo pipefail

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$1/quiltmereSDK" "$work"
shift
cd "$work"

for header in quiltmereSDK/*.h; do
  echo "#include <$header>" >"$(basename "$header" .h).cpp"
  if [[ $header != */quiltmereSDK.h ]] && ! grep -qF "<$header>" quiltmereSDK/quiltmereSDK.h; then
    echo "quiltmereSDK.h lacks $header"
    exit 1
  fi
done
printf '%s\n' *.cpp | xargs -n1 -P3 "$@" -std=c++17 -Wall -Wextra -Wpedantic -Werror -fsyntax-only -I.
