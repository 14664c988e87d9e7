#!/bin/bash
# The level demo's real-time factor at each oversampling choice, 48 kHz stereo
# in 512-sample blocks, through the built bundle in kvhost, all four choices
# interleaved in one process, each keeping its cheapest round; then the 8x/1x
# cost ratio. Given a second build folder (for example one of an earlier
# commit), that build's bundle runs at each choice in the same process and the
# script prints how many times cheaper this one is.
#
# usage: scripts/bench-level-demo.sh [build-folder] [seconds] [baseline-build-folder]
#        (defaults: build/release, 2, none)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
seconds=${2:-2}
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

common=(--seconds "$seconds" --rounds 9 --rate 48000 --block 512)
names=("disable" "FIR 2X HQ" "FIR 4X HQ" "FIR 8X HQ")

# Every choice of this build, and of the baseline's when given, interleaved in one process.
entries=(--set Oversampling=0)
for choice in 1 2 3; do entries+=(--vs "$bundle" --vs-set "Oversampling=$choice"); done
if [ -n "$baseline" ]; then
    base_bundle=$(find_bundle "$baseline")
    for choice in 0 1 2 3; do entries+=(--vs "$base_bundle" --vs-set "Oversampling=$choice"); done
fi
output=$("$kvhost" bench "$bundle" "${common[@]}" "${entries[@]}")

# ns per sample of entry <n> (0 the first).
ns_of() {
    local role="vs $1"
    [ "$1" = 0 ] && role=plugin
    sed -n "s/^$role .*: real-time factor [0-9.inf]*, \([0-9.]*\) ns per sample.*/\1/p" <<<"$output"
}

echo "levelDemo, $seconds s of stereo noise at 48000 Hz in 512-sample blocks, the cheapest of 9 rounds"
for choice in 0 1 2 3; do
    role="vs $choice"
    [ $choice = 0 ] && role=plugin
    figures=$(grep "^$role " <<<"$output")
    printf '%-10s %s\n' "${names[$choice]}" "${figures#*: }"
done
echo "8x/1x cost ratio (interleaved in one process): $(sed -n 's/^ratio 3: \([0-9.]*\).*/\1/p' <<<"$output")"

if [ -n "$baseline" ]; then
    echo "against $base_bundle (interleaved in one process, baseline cost / this build's cost)"
    for choice in 0 1 2 3; do
        printf '%-10s %sx cheaper\n' "${names[$choice]}" \
            "$(awk -v base="$(ns_of $((choice + 4)))" -v this="$(ns_of $choice)" 'BEGIN { printf "%.3f", base / this }')"
    done
fi
