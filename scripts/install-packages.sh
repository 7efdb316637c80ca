#!/usr/bin/env bash
# Installs those packages of packages.txt that this Debian machine lacks, and the readers that the
# tests judge our files with, unless QUILTMERE_TEST_READERS is "no" (as for the demo, which needs
# no package registry beyond Debian's).
set -euo pipefail

# A package counts as present when it is installed or an installed package provides it.
present=$(dpkg-query --show --showformat='${db:Status-Status} ${Package}, ${Provides}\n' |
  sed -n 's/^installed //p' | tr ',' '\n' | awk '{ print $1 }')
mapfile -t missing < <(grep -vE '^(#|$)' "$(dirname "$0")/packages.txt" |
  grep -vxFf <(grep . <<<"$present"))
if ((${#missing[@]})); then
  as_root=()
  ((EUID == 0)) || as_root=(sudo)
  echo "Installing ${missing[*]}"
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests judge our files with readers written by others, pinned in tests/node's lock file.
[[ ${QUILTMERE_TEST_READERS:-yes} != no ]] || exit 0
readers=$(dirname "$0")/../tests/node
if [[ ! -f $readers/node_modules/.package-lock.json ||
  $readers/package-lock.json -nt $readers/node_modules/.package-lock.json ]]; then
  (cd "$readers" && npm ci --no-audit --no-fund --loglevel=error)
fi
