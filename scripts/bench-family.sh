#!/usr/bin/env bash
# The family's costs in one table, 48 kHz stereo noise in 512-sample blocks.
# Each row comes from kvhost runs that time, interleaved in one process, our
# plug-in at 1x and at FIR 8X HQ (with its settings from
# bench/peers/<plug-in>.txt), its fair peer (the list's "fair" line) and the
# level demo at 1x and at 8x, keeping each one's cheapest round:
#   peer/ours  the peer's time over ours at 1x (above 1: ours is cheaper); a
#              peer doing an n-th of our work has its time counted n times
#   8x/1x      ours at FIR 8X HQ over ours at 1x
#   allowed    the most 8x/1x may be: 8 times the 1x cost plus the
#              converter's, the level demo's 8x time less its 1x time
#   level      each side's level change on the noise after 0.5 s, in dB,
#              and on the same noise 30 dB down (below the thresholds of
#              the compressors and gates), so that one sees both do work
# With several processes each ratio shows its lowest and highest; a row is
# flagged when its 8x/1x passes the allowed in every process. Figures, not a
# test.
#
# Usage: scripts/bench-family.sh [build dir] [seconds] [rounds] [processes]
#        (defaults: build/release, 3, 9, 3)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
seconds=${2:-3}
rounds=${3:-9}
processes=${4:-3}
kvhost="$build/host/kvhost"
[[ -x $kvhost ]] || { echo "bench-family: $kvhost is missing" >&2; exit 1; }
source "$root/scripts/peer-list.sh"

bundle_of() {
    echo "$build/plugins/$1/${1}_artefacts/Release/VST3/$1.vst3"
}
demo=$(bundle_of levelDemo)
[[ -e $demo ]] || { echo "bench-family: $demo is missing" >&2; exit 1; }

errors=$(mktemp)
trap 'rm -f "$errors"' EXIT

ns_of() { # <role> <bench output>: ns per sample
    sed -n "s/^$1 .*: real-time factor [0-9.inf]*, \([0-9.]*\) ns per sample.*/\1/p" <<<"$2"
}
name_of() { # <role> <bench output>
    sed -n "s/^$1 \(.*\): real-time factor .*/\1/p" <<<"$2"
}
level_of() { # <role> <bench output>: level change on the noise and on the noise 30 dB down, dB
    sed -n "s/^level change of $1: \([-0-9.]*\) dB, \([-0-9.]*\) dB on .*/\1 \2/p" <<<"$2"
}

# One row of the table. Each process's figures, in ns per sample: ours, ours at
# 8x, the level demo, the level demo at 8x, the peer.
row() { # <name> <peer> <share> <own reference: 0 or 1> <levels ours> <levels peer> <figures>...
    local name=$1 peer=$2 share=$3 own=$4
    local -a ours_levels peer_levels
    read -r -a ours_levels <<<"$5"
    read -r -a peer_levels <<<"$6"
    shift 6
    printf '%s\n' "$@" | awk -v name="$name" -v peer="$peer" -v share="$share" -v own="$own" \
        -v levels="${ours_levels[0]:--} / ${peer_levels[0]:--}" \
        -v quiet="${ours_levels[1]:--} / ${peer_levels[1]:--}" '
        function span(lo, hi) { return sprintf(lo == hi ? "%.2f" : "%.2f-%.2f", lo, hi) }
        {
            ratio = share * $5 / $1
            over = $2 / $1
            allowed = 8 + ($4 - $3) / $1
            if (NR == 1 || ratio < ratio_lo) ratio_lo = ratio
            if (NR == 1 || ratio > ratio_hi) ratio_hi = ratio
            if (NR == 1 || over < over_lo) over_lo = over
            if (NR == 1 || over > over_hi) over_hi = over
            if (NR == 1 || allowed < allowed_lo) allowed_lo = allowed
            if (NR == 1 || allowed > allowed_hi) allowed_hi = allowed
            broken += over > allowed
        }
        END {
            # The level demo measured against itself meets its bound by definition.
            bound = own ? "-" : span(allowed_lo, allowed_hi)
            printf "%-18s %-38s %-11s %-11s %-11s %-16s %-16s%s\n", name, peer, span(ratio_lo, ratio_hi),
                span(over_lo, over_hi), bound, levels, quiet, !own && broken == NR ? " 8x too dear" : ""
        }'
}

echo "bench-family: $seconds s of noise per round, the cheapest of $rounds rounds, $processes processes"
printf '%-18s %-38s %-11s %-11s %-11s %-16s %s\n' plug-in "fair peer" peer/ours 8x/1x allowed \
    "level ours/peer" "30 dB down"
for dir in "$root"/plugins/*/; do
    name=$(basename "$dir")
    [[ -e $dir/CMakeLists.txt ]] || continue
    ours=$(bundle_of "$name")
    list="$root/bench/peers/$name.txt"
    if [[ ! -e $ours ]]; then
        printf '%-18s %s\n' "$name" "not built in $build"
        continue
    fi
    peer_list_fair=""
    [[ -e $list ]] && read_peer_list "$list"
    if [[ -z $peer_list_fair ]]; then
        printf '%-18s %s\n' "$name" "no fair peer in $list"
        continue
    fi

    settings=() eight=() peer_settings=()
    for setting in "${peer_list_ours[@]}"; do
        settings+=(--set "$setting")
        eight+=(--vs-set "$setting")
    done
    for setting in $(peer_settings_of "$peer_list_fair"); do peer_settings+=(--vs-set "$setting"); done
    # The level demo is itself the converter's reference: its row times it once at each rate.
    references=(--vs "$demo" --vs "$demo" --vs-set Oversampling=3) own=0
    [[ $name == levelDemo ]] && references=() own=1

    figures=() output=""
    for ((process = 0; process < processes; ++process)); do
        if ! output=$("$kvhost" bench "$ours" "${settings[@]}" \
            --vs "$ours" "${eight[@]}" --vs-set Oversampling=3 \
            --vs "$(peer_of "$peer_list_fair")" "${peer_settings[@]}" "${references[@]}" \
            --seconds "$seconds" --rounds "$rounds" --rate 48000 --block 512 --level-after 0.5 2>"$errors"); then
            output=""
            break
        fi
        plain=$(ns_of plugin "$output") oversampled=$(ns_of 'vs 1' "$output") peer_ns=$(ns_of 'vs 2' "$output")
        # In the order the table's arithmetic reads them: ours, 8x, demo, demo 8x, peer.
        if [[ $name == levelDemo ]]; then
            figures+=("$plain $oversampled $plain $oversampled $peer_ns")
        else
            figures+=("$plain $oversampled $(ns_of 'vs 3' "$output") $(ns_of 'vs 4' "$output") $peer_ns")
        fi
    done
    if [[ -z $output ]]; then
        printf '%-18s %s\n' "$name" "failed: $(grep -v '^DPF' "$errors" | tail -n 1)"
        continue
    fi
    peer_name=$(name_of 'vs 2' "$output")
    [[ $peer_list_fair_share == 1 ]] || peer_name="$peer_name x$peer_list_fair_share"
    row "$name" "$peer_name" "$peer_list_fair_share" "$own" "$(level_of plugin "$output")" \
        "$(level_of 'vs 2' "$output")" "${figures[@]}"
done
