#!/usr/bin/env bash
# Benchmarks kvCompressor against the stereo compressors packaged in Debian,
# one kvhost run per peer: 48 kHz stereo noise in 512-sample blocks, every
# compressor set to peak detection, 4:1, a soft knee of about 6 dB, threshold
# -20 dB, attack 10 ms, release 100 ms, where it has such controls.
# Figures, not a test: prints each run and then each ratio (peer time / ours).
#
# Usage: scripts/bench-compressor.sh [build dir] [seconds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
seconds=${2:-20}

kvhost="$build/host/kvhost"
ours="$build/plugins/kvCompressor/kvCompressor_artefacts/Release/VST3/kvCompressor.vst3"
for file in "$kvhost" "$ours"; do
    [[ -e $file ]] || { echo "bench-compressor: $file is missing; build first" >&2; exit 1; }
done

our_settings=(--set Threshold=-20 --set Ratio=4 --set Knee=6 --set Attack=10 --set Release=100
              --set rb:Sensor:Peak=1)

# Each peer: its plug-in, then its settings (its own ids and units).
peers=(
    "/usr/lib/vst3/ZamCompX2.vst3|Threshold=-20 Ratio=4 Knee=6 Attack=10 Release=100"
    # x42-comp: ratio is 0 (1:1) to 1 (limiting), times in seconds; no knee or detector choice.
    "lv2:http://gareus.org/oss/lv2/darc#stereo|sym:threshold=-20 sym:Ratio=0.75 sym:attack=0.01 sym:release=0.1"
    # Calf: linear threshold (0.1 = -20 dB), knee as a ratio (2 = 6 dB), detection 1 = Peak.
    "lv2:http://calf.sourceforge.net/plugins/Compressor|sym:threshold=0.1 sym:ratio=4 sym:knee=2 sym:attack=10 sym:release=100 sym:detection=1"
    # LSP: linear attack threshold and knee (0.5 = -6 dB), sidechain mode 0 = Peak.
    "lv2:http://lsp-plug.in/plugins/lv2/compressor_stereo|sym:al=0.1 sym:cr=4 sym:kn=0.5 sym:at=10 sym:rt=100 sym:scm=0"
)

ratios=()
for entry in "${peers[@]}"; do
    peer=${entry%%|*}
    peer_settings=()
    for setting in ${entry#*|}; do
        peer_settings+=(--vs-set "$setting")
    done
    echo "== kvCompressor vs $peer"
    output=$("$kvhost" bench "$ours" --vs "$peer" --seconds "$seconds" --rate 48000 --block 512 \
        "${our_settings[@]}" "${peer_settings[@]}" 2>/dev/null)
    echo "$output"
    ratios+=("$(sed -n 's/^ratio: \([0-9.]*\).*/\1/p' <<<"$output") $peer")
done

echo
echo "== ratios (peer processing time / kvCompressor's; below 1 means the peer is cheaper)"
printf '%s\n' "${ratios[@]}"
