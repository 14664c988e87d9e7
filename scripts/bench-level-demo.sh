#!/bin/bash
# The level demo's real-time factor at each oversampling choice, 48 kHz stereo
# in 512-sample blocks, through the built bundle in kvhost; then the 8x/1x
# cost ratio, measured with both running interleaved in one process.
#
# usage: scripts/bench-level-demo.sh [build-folder] [seconds]   (defaults: build/release, 10)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
seconds=${2:-10}

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
fi
cmake --build "$build" --target kvhost levelDemo_VST3 > /dev/null

kvhost=$build/host/kvhost
bundle=$(find "$build/plugins/levelDemo/levelDemo_artefacts" -maxdepth 3 -name levelDemo.vst3 -type d | head -n 1)
if [ -z "$bundle" ]; then
    echo "$0: no levelDemo.vst3 under $build" >&2
    exit 1
fi

common=(--seconds "$seconds" --rate 48000 --block 512)
names=("disable" "FIR 2X HQ" "FIR 4X HQ" "FIR 8X HQ")

echo "levelDemo, $seconds s of stereo noise at 48000 Hz in 512-sample blocks"
for choice in 0 1 2 3; do
    figures=$("$kvhost" bench "$bundle" "${common[@]}" --set "Oversampling=$choice" | grep '^plugin ')
    printf '%-10s %s\n' "${names[$choice]}" "${figures#*: }"
done

ratio=$("$kvhost" bench "$bundle" "${common[@]}" --set Oversampling=0 --vs "$bundle" --vs-set Oversampling=3 |
    grep '^ratio: ' | cut -d' ' -f2)
echo "8x/1x cost ratio (interleaved in one process): $ratio"
