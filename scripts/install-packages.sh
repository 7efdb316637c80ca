#!/usr/bin/env bash
# Installs those packages of packages.txt that this Debian machine lacks.
set -euo pipefail

# A package counts as present when it is installed or an installed package provides it.
present=$(dpkg-query --show --showformat='${db:Status-Status} ${Package}, ${Provides}\n' |
  sed -n 's/^installed //p' | tr ',' '\n' | awk '{ print $1 }')
mapfile -t missing < <(grep -vE '^(#|$)' "$(dirname "$0")/packages.txt" |
  grep -vxFf <(grep . <<<"$present"))
((${#missing[@]})) || exit 0

as_root=()
((EUID == 0)) || as_root=(sudo)
echo "Installing ${missing[*]}"
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
