#!/usr/bin/env bash
# Installs every build and test dependency from Debian's packages (run as root).
set -euo pipefail

packages=(
    # build
    build-essential cmake ninja-build pkg-config git
    juce-modules-source libjuce-doc
    libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev libxcursor-dev libxinerama-dev
    libxrandr-dev libxrender-dev libxcomposite-dev libpng-dev libjpeg-dev zlib1g-dev
    libasound2-dev libflac-dev libvorbis-dev libogg-dev
    # tests, sanitizers, fuzzing, benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev clang-14 libclang-rt-14-dev
    python3 python3-numpy python3-scipy
    # the AArch64 target, cross-built and emulated
    crossbuild-essential-arm64 qemu-user
    # editor windows on a headless machine
    xvfb xauth fonts-dejavu-core
    # peers for the benchmarks
    zam-plugins lsp-plugins-lv2 calf-plugins x42-plugins lilv-utils
)

export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${packages[@]}"
