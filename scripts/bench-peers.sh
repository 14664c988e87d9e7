#!/usr/bin/env bash
# Benchmarks one of our plug-ins against the Debian-packaged peers listed in
# bench/peers/<plug-in>.txt, all of them interleaved in one kvhost process,
# each keeping its cheapest round: 48 kHz stereo noise in 512-sample blocks.
#
# The list's format is described in scripts/peer-list.sh.
# Figures, not a test: prints the run, then a table with each peer's
# settings, the level change each side applies to the noise (output RMS /
# input RMS after the first 0.5 s), its gain reduction (the level change on
# the same noise 30 dB down, below a compressor's threshold, less that on the
# noise: a compressor's reduction whatever its makeup gain), so that one can
# see both sides do alike work, and the ratio of their processing times
# (peer time / ours). The fair peer, the one bench-family.sh uses, is marked.
#
# Usage: scripts/bench-peers.sh <plug-in> [build dir] [seconds] [rounds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
name=${1:?usage: bench-peers.sh <plug-in> [build dir] [seconds] [rounds]}
build=${2:-$root/build/release}
seconds=${3:-2}
rounds=${4:-9}

list="$root/bench/peers/$name.txt"
kvhost="$build/host/kvhost"
ours="$build/plugins/$name/${name}_artefacts/Release/VST3/$name.vst3"
for file in "$list" "$kvhost" "$ours"; do
    [[ -e $file ]] || { echo "bench-peers: $file is missing" >&2; exit 1; }
done

source "$root/scripts/peer-list.sh"
read_peer_list "$list"
arguments=()
for setting in "${peer_list_ours[@]}"; do arguments+=(--set "$setting"); done
for entry in "${peer_list_entries[@]}"; do
    arguments+=(--vs "$(peer_of "$entry")")
    for setting in $(peer_settings_of "$entry"); do arguments+=(--vs-set "$setting"); done
done

# "<level change> <gain reduction>" of one side, or "- -".
levels_of() { # <role> <bench output>
    sed -n "s/^level change of $1: \([-0-9.]*\) dB, \([-0-9.]*\) dB on the noise 30 dB down.*/\1 \2/p" <<<"$2" |
        awk '{ printf "%.2f %.2f\n", $1, $2 - $1; found = 1 } END { if (!found) print "- -" }'
}

echo "== $name vs ${#peer_list_entries[@]} peers"
output=$("$kvhost" bench "$ours" "${arguments[@]}" --seconds "$seconds" --rounds "$rounds" --rate 48000 \
    --block 512 --level-after 0.5 2>/dev/null)
echo "$output"

read -r our_level our_reduction <<<"$(levels_of plugin "$output")"
rows=()
for ((i = 1; i <= ${#peer_list_entries[@]}; ++i)); do
    entry=${peer_list_entries[i - 1]}
    peer=$(peer_of "$entry")
    [[ $entry == "$peer_list_fair" ]] && peer="$peer (fair)"
    ratio=$(sed -n "s/^ratio $i: \([0-9.]*\).*/\1/p" <<<"$output")
    settings=$(peer_settings_of "$entry")
    read -r peer_level peer_reduction <<<"$(levels_of "vs $i" "$output")"
    rows+=("$(printf '%s\t' "$peer" "${settings:--}" "$peer_level" "$peer_reduction" "$our_level" \
        "$our_reduction")${ratio:--}")
done

echo
echo "== level change and gain reduction in dB, and ratio (peer processing time / $name's;"
echo "   below 1 means the peer is cheaper); $name's settings: ${peer_list_ours[*]}"
{
    printf 'peer\tsettings\tpeer level\tpeer reduction\t%s level\t%s reduction\tratio\n' "$name" "$name"
    printf '%s\n' "${rows[@]}"
} | awk -F '\t' '
    { for (i = 1; i <= NF; ++i) { cell[NR, i] = $i; if (length($i) > width[i]) width[i] = length($i) } }
    END {
        for (r = 1; r <= NR; ++r) {
            line = ""
            for (i = 1; i < NF; ++i) line = line sprintf("%-" width[i] "s  ", cell[r, i])
            print line cell[r, NF]
        }
    }'
