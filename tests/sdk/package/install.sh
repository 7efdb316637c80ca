#!/usr/bin/env bash
# install.sh BUILD_DIR OUTSIDER [CMAKE_OPTION...]: a client outside the tree builds against an
# installed prefix and runs, with the default password and with one of its own. With the default,
# it also runs a whole survey, in which OUTSIDER makes the input and plays the engine.
set -euo pipefail

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$(dirname "$0")/../client" "$work/source"
cmake --install "$1" --prefix "$work/elsewhere" >/dev/null
outsider=$2
shift 2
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

survey="$work/a survey 测量"
for made in photos block scans; do "$outsider" $made "$survey/input"; done
build/client begin-survey "$survey"
"$outsider" finish-job "$survey/queue"
grep -F 'reconstruction in EPSG:32632, 4 tiles' <<<"$(build/client finish-survey "$survey")"
shown=$(build/client show "$survey/project/Survey.prj")
grep -F 'block Block: 24 photos, 24 posed, 2000 tracks, completed' <<<"$shown"
grep -F 'block North: 24 photos, 24 posed, 2000 tracks' <<<"$shown"
grep -F '3 clouds, 532 points' <<<"$shown"
# Moved, the project needs nothing of its old folder.
build/client move "$survey"
rm -rf "$survey/project"
told() { grep -E '^block |clouds, '; }
[[ $(build/client show "$survey/moved/Survey.prj" | told) == $(told <<<"$shown") ]]

export QUILTMERE_CONTAINER_PASSWORD=another
cp -r "$prefix/share/quiltmere/runtime" runtime
sources=$prefix/share/quiltmere/runtime-sources
grep -F 'usage: quiltmere-encipher' <<<"$("$prefix/bin/quiltmere-encipher" --help)"
"$prefix/bin/quiltmere-encipher" "$sources/cameras/CameraDB.xml" runtime/cameras/CameraDB.bin
for language in en-US zh-CN; do
  "$prefix/bin/quiltmere-encipher" "$sources/Languages/$language.xml" "runtime/Languages/$language"
done
build_and_run own/Survey.prj -DQUILTMERE_RUNTIME_DIR="$work/runtime"

# The installed stand-in engine, given runtime files under the same password as docs/package.md
# says, reads every file of a job of that password. The survey has no tie points, so it answers
# that it cannot adjust the block.
engine=$prefix/libexec/quiltmere/quiltmere-engine
cp -r runtime/cameras runtime/Languages "$(dirname "$engine")/"
own="$work/own survey"
for made in photos block scans; do "$outsider" $made "$own/input"; done
build/client begin-survey "$own"
"$engine" "$own/queue" 10191 >engine.log 2>&1 &
pid=$!
for ((tries = 0; tries < 300; ++tries)); do
  grep -qE '^(completed|failed) AT_' engine.log && break
  sleep 0.1
done
kill -TERM $pid
wait $pid
grep -F 'failed AT_Block' engine.log
if grep -F '[ERROR]' engine.log; then exit 1; fi
