#!/usr/bin/env bash
# usage: refusals.sh WORK-FOLDER
# What the demo says to arguments and blocks that it cannot use, and to a format that the engines
# cannot make.
set -euo pipefail
demo=$(dirname "$0")/../../scripts/demo.sh
work=$1
rm -rf "$work"
mkdir -p "$work/full"
touch "$work/full/something" "$work/block.txt"
printf '<?xml version="1.0"?>\n<Other/>\n' >"$work/other.xml"

# Given arguments, the demo must fail with this exit status and say this.
expect() {
  local status=$1 message=$2
  shift 2
  local output code=0
  output=$("$demo" "$@" 2>&1) || code=$?
  if ((code != status)) || ! grep -qF -- "$message" <<<"$output"; then
    echo "demo $* gave $code, not $status with \"$message\":"
    echo "$output"
    return 1
  fi
}
expect 2 'unknown format' --format obj "$work/a"
expect 2 'unknown option --fast' --fast
expect 2 '--engines takes a number' --engines 0 "$work/a"
expect 2 '--engines takes a number' --engines two "$work/a"
expect 2 '--block needs a value' --block
expect 2 'cannot read the block' --block "$work/missing.xml" "$work/a"
expect 2 'is not a BlocksExchange document' --block "$work/block.txt" "$work/a"
expect 2 'is not a BlocksExchange document' --block "$work/other.xml" "$work/a"
expect 2 'is not a new or empty folder' "$work/full"
expect 2 'only one output folder' "$work/a" "$work/b"

# A block that holds photos and poses but no tie points.
cat >"$work/untied.xml" <<'XML'
<?xml version="1.0" encoding="utf-8"?>
<BlocksExchange version="3.2">
<SpatialReferenceSystems><SRS><Id>0</Id><Name>ECEF</Name><Definition>EPSG:4978</Definition></SRS>
</SpatialReferenceSystems>
<Block><Name>Untied</Name><SRSId>0</SRSId><Photogroups><Photogroup><Name>Camera</Name>
<ImageDimensions><Width>1000</Width><Height>750</Height></ImageDimensions>
<FocalLengthPixels>800</FocalLengthPixels><PrincipalPoint><x>500</x><y>375</y></PrincipalPoint>
<Photo><Id>1</Id><ImagePath>a.jpg</ImagePath><Pose><Rotation><M_00>1</M_00><M_01>0</M_01>
<M_02>0</M_02><M_10>0</M_10><M_11>1</M_11><M_12>0</M_12><M_20>0</M_20><M_21>0</M_21><M_22>1</M_22>
</Rotation><Center><x>4367000</x><y>507000</y><z>4604000</z></Center></Pose></Photo>
</Photogroup></Photogroups></Block>
</BlocksExchange>
XML
expect 1 'has no tie points' --block "$work/untied.xml" "$work/untied"
# One that is cut short: the parser's own words come through.
head -c 600 "$work/untied.xml" >"$work/cut.xml"
expect 1 'Parse Failed' --block "$work/cut.xml" "$work/cut"

# The engines make meshes only: each tile of a point cloud fails, and says why.
expect 1 'this engine makes no point clouds' --format LAS "$work/las"
if pgrep -f -- "$work/" >/dev/null; then
  echo "an engine outlived the demo"
  exit 1
fi
