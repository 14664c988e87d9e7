#!/usr/bin/env bash
# Benchmarks one of our plug-ins against the Debian-packaged peers listed in
# bench/peers/<plug-in>.txt, one kvhost run per peer, both in one process:
# 48 kHz stereo noise in 512-sample blocks.
#
# The list: '#' comments, one line "ours: id=value ..." with our settings, then
# one line per peer, "<bundle or lv2:URI>|<its id=value settings>".
# Figures, not a test: prints each run and then each ratio (peer time / ours).
#
# Usage: scripts/bench-peers.sh <plug-in> [build dir] [seconds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
name=${1:?usage: bench-peers.sh <plug-in> [build dir] [seconds]}
build=${2:-$root/build/release}
seconds=${3:-20}

list="$root/bench/peers/$name.txt"
kvhost="$build/host/kvhost"
ours="$build/plugins/$name/${name}_artefacts/Release/VST3/$name.vst3"
for file in "$list" "$kvhost" "$ours"; do
    [[ -e $file ]] || { echo "bench-peers: $file is missing" >&2; exit 1; }
done

our_settings=()
peers=()
while IFS= read -r line; do
    case $line in
        '#'* | '') ;;
        ours:*) for setting in ${line#ours:}; do our_settings+=(--set "$setting"); done ;;
        *) peers+=("$line") ;;
    esac
done <"$list"

ratios=()
for entry in "${peers[@]}"; do
    peer=${entry%%|*}
    peer_settings=()
    for setting in ${entry#*|}; do
        peer_settings+=(--vs-set "$setting")
    done
    echo "== $name vs $peer"
    output=$("$kvhost" bench "$ours" --vs "$peer" --seconds "$seconds" --rate 48000 --block 512 \
        "${our_settings[@]}" "${peer_settings[@]}" 2>/dev/null)
    echo "$output"
    ratios+=("$(sed -n 's/^ratio: \([0-9.]*\).*/\1/p' <<<"$output") $peer")
done

echo
echo "== ratios (peer processing time / $name's; below 1 means the peer is cheaper)"
printf '%s\n' "${ratios[@]}"
