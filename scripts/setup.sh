#!/usr/bin/env bash
# On a fresh Debian 12 machine, as root: installs the dependencies, builds every
# plug-in in Release, installs the bundles into ~/.vst3 and renders a short demo
# through the level demo with the test host.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZORV_BUILD_DIR:-$root/build}/release

"$root/scripts/install-deps.sh" build

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORV_BUILD_TESTS=OFF -DZORV_BUILD_BENCHMARKS=OFF
cmake --build "$build" -j "$(nproc)"

mkdir -p "$HOME/.vst3"
for bundle in "$build"/plugins/*/*_artefacts/Release/VST3/*.vst3; do
    rm -rf "$HOME/.vst3/$(basename "$bundle")"
    cp -r "$bundle" "$HOME/.vst3/"
    echo "installed $HOME/.vst3/$(basename "$bundle")"
done

demo=$build/demo
mkdir -p "$demo"
/usr/bin/python3 - "$demo/tone.wav" <<'PY'
import math, struct, sys, wave
rate, seconds = 48000, 2
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(rate)
    frames = bytearray()
    for n in range(rate * seconds):
        x = 0.25 * math.sin(2 * math.pi * 440 * n / rate) * min(1.0, n / 2400)
        frames += struct.pack("<hh", int(x * 32767), int(x * 32767))
    w.writeframes(bytes(frames))
PY
"$build/host/kvhost" render "$HOME/.vst3/levelDemo.vst3" --in "$demo/tone.wav" --out "$demo/levelDemo-minus6dB.wav" \
    --rate 48000 --block 512 --set Gain=-6
echo "demo rendered: $demo/levelDemo-minus6dB.wav (a 440 Hz tone through the level demo at -6 dB)"
