#!/usr/bin/env bash
# install.sh BUILD_DIR [CMAKE_OPTION...]: a client outside the tree builds against an installed
# prefix and runs, with the default password and with one of its own.
set -euo pipefail

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$(dirname "$0")/../client" "$work/source"
cmake --install "$1" --prefix "$work/elsewhere" >/dev/null
shift
options=("$@")
cd "$work"
export LOCALAPPDATA=$work/user
unset QUILTMERE_CONTAINER_PASSWORD

# A prefix must not depend on where it was installed.
prefix="$work/the prefix"
mv elsewhere "$prefix"

build_and_run() {
  local project=$1
  shift
  rm -f build/client
  cmake -S source -B build -G Ninja -DCMAKE_PREFIX_PATH="$prefix" "${options[@]}" "$@"
  cmake --build build
  build/client create "$project"
  grep 'block First: 0 photos' <<<"$(build/client show "$project")"
  # The reason comes from a translation table, which must have been staged and be readable.
  grep -i 'cannot open: .*not exist' <<<"$(build/client show missing.prj)"
}

build_and_run default/Survey.prj
grep -F "$prefix" <<<"$(ldd build/client | grep libquiltmereSDK.so.1)"

export QUILTMERE_CONTAINER_PASSWORD=another
cp -r "$prefix/share/quiltmere/runtime" runtime
sources=$prefix/share/quiltmere/runtime-sources
"$prefix/bin/quiltmere-encipher" "$sources/cameras/CameraDB.xml" runtime/cameras/CameraDB.bin
for language in en-US zh-CN; do
  "$prefix/bin/quiltmere-encipher" "$sources/Languages/$language.xml" "runtime/Languages/$language"
done
build_and_run own/Survey.prj -DQUILTMERE_RUNTIME_DIR="$work/runtime"
