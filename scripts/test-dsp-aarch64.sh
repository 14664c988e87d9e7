#!/usr/bin/env bash
# Cross-builds the DSP building blocks and their tests for AArch64 and runs the
# tests under qemu-user, so that a difference between the platforms (float-to-int
# conversion, long double, fused multiply-add) fails here.
# Usage: test-dsp-aarch64.sh [build-dir]   (default: build/aarch64 in the repository)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/aarch64}
jobs=${ZORV_JOBS:-$(nproc)}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORV_DSP_ONLY=ON \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-aarch64.cmake"
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs"
