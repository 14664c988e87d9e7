#!/usr/bin/env bash
# Benchmarks one of our plug-ins against the Debian-packaged peers listed in
# bench/peers/<plug-in>.txt, one kvhost run per peer, both in one process:
# 48 kHz stereo noise in 512-sample blocks.
#
# The list's format is described in scripts/peer-list.sh.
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

source "$root/scripts/peer-list.sh"
read_peer_list "$list"
our_settings=()
for setting in "${peer_list_ours[@]}"; do our_settings+=(--set "$setting"); done

ratios=()
for entry in "${peer_list_entries[@]}"; do
    peer=$(peer_of "$entry")
    peer_settings=()
    for setting in $(peer_settings_of "$entry"); do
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
