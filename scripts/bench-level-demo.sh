#!/bin/bash
# The level demo's real-time factor at each oversampling choice, 48 kHz stereo
# in 512-sample blocks, through the built bundle in kvhost; then the 8x/1x
# cost ratio, measured with both running interleaved in one process. Given a
# second build folder (for example one of an earlier commit), it also runs
# that build's bundle interleaved with this one at each choice and prints how
# many times cheaper this one is.
#
# usage: scripts/bench-level-demo.sh [build-folder] [seconds] [baseline-build-folder]
#        (defaults: build/release, 10, none)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
seconds=${2:-10}
baseline=${3:-}

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
fi
cmake --build "$build" --target kvhost levelDemo_VST3 > /dev/null

# The level demo's bundle in a build folder.
find_bundle() {
    local found
    found=$(find "$1/plugins/levelDemo/levelDemo_artefacts" -maxdepth 3 -name levelDemo.vst3 -type d 2>/dev/null | head -n 1)
    if [ -z "$found" ]; then
        echo "$0: no levelDemo.vst3 under $1 (build its levelDemo_VST3 target)" >&2
        exit 1
    fi
    echo "$found"
}

kvhost=$build/host/kvhost
bundle=$(find_bundle "$build")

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

if [ -n "$baseline" ]; then
    base_bundle=$(find_bundle "$baseline")
    echo "against $base_bundle (interleaved in one process, baseline cost / this build's cost)"
    for choice in 0 1 2 3; do
        ratio=$("$kvhost" bench "$bundle" "${common[@]}" --set "Oversampling=$choice" \
            --vs "$base_bundle" --vs-set "Oversampling=$choice" | grep '^ratio: ' | cut -d' ' -f2)
        printf '%-10s %sx cheaper\n' "${names[$choice]}" "$ratio"
    done
fi
