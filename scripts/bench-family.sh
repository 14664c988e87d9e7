#!/usr/bin/env bash
# The family's costs in one table: each plug-in's processing time per stereo
# sample at 48 kHz in 512-sample blocks, without oversampling and at 8x, and
# against the fastest Debian-packaged peer doing the same job (the peers and
# the settings of both sides from bench/peers/<plug-in>.txt; our plug-in's
# settings from there apply to its own two figures too).
#
# "vs fastest peer" is our time over that peer's, measured in one kvhost run
# (below 1 means ours is cheaper). Figures, not a test.
#
# Usage: scripts/bench-family.sh [build dir] [seconds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
seconds=${2:-2}
kvhost="$build/host/kvhost"
[[ -x $kvhost ]] || { echo "bench-family: $kvhost is missing" >&2; exit 1; }
source "$root/scripts/peer-list.sh"

errors=$(mktemp)
trap 'rm -f "$errors"' EXIT

# One kvhost bench run: a line "plugin <ns per sample> <name>" and, with --vs,
# "vs <ns per sample> <name>". When it fails, kvhost's reason goes to stderr.
bench() {
    local output
    output=$("$kvhost" bench "$@" --seconds "$seconds" --rate 48000 --block 512 2>"$errors") ||
        echo "bench-family: $(grep -v '^DPF' "$errors" | tail -n 1)" >&2
    sed -n 's/^\(plugin\|vs\) \(.*\): real-time factor [0-9.inf]*, \([0-9.]*\) ns per sample.*/\1 \3 \2/p' <<<"$output"
}

figure() { # <role> <bench output>
    sed -n "s/^$1 \([0-9.]*\) .*/\1/p" <<<"$2"
}

printf '%-20s %12s %12s  %-38s %s\n' plug-in "1x ns/sample" "8x ns/sample" "fastest peer" "vs fastest peer"
for dir in "$root"/plugins/*/; do
    name=$(basename "$dir")
    [[ -e $dir/CMakeLists.txt ]] || continue
    ours="$build/plugins/$name/${name}_artefacts/Release/VST3/$name.vst3"
    if [[ ! -e $ours ]]; then
        printf '%-20s %s\n' "$name" "not built in $build"
        continue
    fi

    list="$root/bench/peers/$name.txt"
    peer_list_ours=()
    peer_list_entries=()
    [[ -e $list ]] && read_peer_list "$list"
    settings=()
    for setting in "${peer_list_ours[@]}"; do settings+=(--set "$setting"); done

    single=$(figure plugin "$(bench "$ours" "${settings[@]}")")
    if [[ -z $single ]]; then
        printf '%-20s %s\n' "$name" "failed to run"
        continue
    fi
    eight=$(figure plugin "$(bench "$ours" "${settings[@]}" --set Oversampling=3)")

    fastest="" fastest_ns="" ratio="-"
    for entry in "${peer_list_entries[@]}"; do
        peer_settings=()
        for setting in $(peer_settings_of "$entry"); do peer_settings+=(--vs-set "$setting"); done
        output=$(bench "$ours" --vs "$(peer_of "$entry")" "${settings[@]}" "${peer_settings[@]}")
        peer_ns=$(figure vs "$output")
        [[ -n $peer_ns ]] || continue
        if [[ -z $fastest_ns ]] || awk "BEGIN { exit !($peer_ns < $fastest_ns) }"; then
            fastest_ns=$peer_ns
            fastest=$(sed -n 's/^vs [0-9.]* //p' <<<"$output")
            ratio=$(awk "BEGIN { printf \"%.2f\", $(figure plugin "$output") / $peer_ns }")
        fi
    done
    printf '%-20s %12s %12s  %-38s %s\n' "$name" "$single" "${eight:-failed}" "${fastest:--}" "$ratio"
done
