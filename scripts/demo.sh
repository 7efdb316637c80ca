#!/usr/bin/env bash
# usage: scripts/demo.sh [--block FILE.xml] [--format NAME] [--engines N] [OUT]
#
# The whole road on one computer: installs what is missing, builds the library and installs it
# into build/PRESET/demo-prefix, builds the example client against it, starts N of the installed
# stand-in engines (2 by default) on a queue in OUT, and runs the client. That imports the block
# (a synthetic drone flight when none is given), writes its report and produces it in the format
# (CESIUM by default).
# OUT is build/demo by default, and must otherwise be a new or empty folder. QUILTMERE_PRESET names
# the build: release by default (see CMakePresets.json).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
formats=(OSGB CESIUM FBX OBJ CESIUM_GLOBAL I3S S3M DAE 3MX LAS)

usage() {
  echo "usage: scripts/demo.sh [--block FILE.xml] [--format NAME] [--engines N] [OUT]"
  echo "formats: ${formats[*]}"
  echo "  (the stand-in engines make no point clouds: with LAS every tile fails)"
}
refuse() {
  echo "demo: $1" >&2
  usage >&2
  exit 2
}

block='' format=CESIUM engines=2 out='' preset=${QUILTMERE_PRESET:-release}
while (($#)); do
  case $1 in
    --block | --format | --engines) (($# >= 2)) || refuse "$1 needs a value" ;;&
    --block) block=$2 && shift 2 ;;
    --format) format=$2 && shift 2 ;;
    --engines) engines=$2 && shift 2 ;;
    -h | --help) usage && exit 0 ;;
    -*) refuse "unknown option $1" ;;
    *) [[ -z $out ]] || refuse "only one output folder, please: $out or $1" && out=$1 && shift ;;
  esac
done

[[ " ${formats[*]} " == *" $format "* ]] || refuse "unknown format $format; choose one of ${formats[*]}"
[[ $engines =~ ^[1-9][0-9]?$ ]] || refuse "--engines takes a number from 1 to 99, not $engines"
if [[ -n $block ]]; then
  [[ -f $block && -r $block ]] || refuse "cannot read the block $block"
  [[ ${block,,} == *.xml ]] || refuse "$block is not a BlocksExchange document (.xml)"
  grep -q '<BlocksExchange' "$block" || refuse "$block is not a BlocksExchange document"
  block=$(realpath "$block")
fi
if [[ -z $out ]]; then
  out=$root/build/demo
  rm -rf "$out"
elif [[ -e $out && ! -d $out ]] || [[ -d $out && -n $(ls -A "$out") ]]; then
  refuse "$out is not a new or empty folder"
fi
mkdir -p "$out"
out=$(realpath "$out")

echo "== building (the first time, this installs packages and compiles for some minutes)"
# Called as a condition, where a failure would not stop it: each step must lead to the next.
build() {
  QUILTMERE_TEST_READERS=no CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)} \
    "$root/scripts/build.sh" \
    "$preset" quiltmereSDK quiltmere-encipher quiltmere_runtime quiltmere-engine &&
    cmake --install "$root/build/$preset" --prefix "$prefix" &&
    cmake -S "$root/examples/survey" -B "$root/build/$preset/survey" -G Ninja \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" --log-level=WARNING &&
    cmake --build "$root/build/$preset/survey"
}
prefix=$root/build/$preset/demo-prefix
if ! build >"$out/build.log" 2>&1; then
  tail -20 "$out/build.log" >&2
  echo "demo: the build failed; all it said is in $out/build.log" >&2
  exit 1
fi

# Each child runs in a process group of its own, so that the script alone answers an interrupt,
# and takes them all down with it.
set -m
pids=() survey=''
running() {
  local pid
  for pid in "$@"; do
    [[ $(cut -d' ' -f3 "/proc/$pid/stat" 2>/dev/null || echo Z) == Z ]] || echo "$pid"
  done
}
stop_children() {
  set +m
  # Every job that is not an engine is the survey's process group. An interrupt can come between
  # its start and the keeping of its PID, so it is looked for among the jobs.
  local job
  for job in $(jobs -p); do
    [[ " ${pids[*]} " == *" $job "* ]] || kill -TERM -- "-$job" 2>/dev/null || true
  done
  # An engine that has only just been started may not listen yet: it is told again, and in the end
  # made to stop.
  local tries left=()
  for ((tries = 0; tries < 100; ++tries)); do
    mapfile -t left < <(running "${pids[@]}")
    ((${#left[@]})) || break
    kill -TERM "${left[@]}" 2>/dev/null || true
    sleep 0.1
  done
  ((${#left[@]} == 0)) || kill -KILL "${left[@]}" 2>/dev/null || true
  wait 2>/dev/null || true
  pids=() survey=''
}
trap stop_children EXIT
trap 'stop_children; exit 130' INT
trap 'stop_children; exit 143' TERM

echo "== running $engines engines on $out/queue"
mkdir -p "$out/queue"
for ((i = 0; i < engines; ++i)); do
  "$prefix/libexec/quiltmere/quiltmere-engine" "$out/queue" $((10101 + i)) >"$out/engine-$i.log" 2>&1 &
  pids+=($!)
done

echo "== surveying"
# The library's own log lines, on both streams, go to the file; only its warnings and errors,
# which tell why something failed, are shown too.
without_log_lines() { grep --line-buffered -Ev '^(\[(INFO|DEBUG)\])?[0-9]{4}-[A-Z][a-z]{2}-[0-9]{2} '; }
run_survey() {
  "$root/build/$preset/survey/survey" "$out" "$format" ${block:+"$block"} \
    2> >(tee -a "$out/survey.log" | without_log_lines >&2) | tee -a "$out/survey.log" |
    without_log_lines
  return "${PIPESTATUS[0]}"
}
run_survey &
survey=$!
status=0
wait "$survey" || status=$?
survey=''
stop_children
if ((status != 0)); then
  echo "demo: the survey did not complete; the engines' logs are $out/engine-*.log" >&2
  exit "$status"
fi

result=$(sed -n 's/^result: //p' "$out/survey.log")
if [[ $format == CESIUM ]]; then
  echo "To see the model, serve it and open http://127.0.0.1:8080/Cesium/index.html:"
  echo "  node $root/scripts/serve.mjs \"$result\" 8080"
fi
