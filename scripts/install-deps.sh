#!/usr/bin/env bash
# Installs Debian's packages for building the plug-ins, or for testing them.
#   install-deps.sh build   what building and using the plug-ins needs (the set-up command)
#   install-deps.sh test    what the tests need on top (the test command)
# Packages already installed are not asked for again; when something is
# missing and this is not root, it says what to install and fails.
set -euo pipefail

build_packages=(
    build-essential cmake ninja-build pkg-config git
    juce-modules-source
    libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev libxcursor-dev libxinerama-dev
    libxrandr-dev libxrender-dev libxcomposite-dev libpng-dev libjpeg-dev zlib1g-dev
    libasound2-dev libflac-dev libvorbis-dev libogg-dev
    fonts-dejavu-core python3
)
test_packages=(
    "${build_packages[@]}"
    # unit tests, sanitizers, fuzzing and symbolised reports, benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev clang-14 libclang-rt-14-dev llvm-14 ardour
    python3 python3-numpy python3-scipy
    # the AArch64 target, cross-built and emulated
    crossbuild-essential-arm64 qemu-user
    # editor windows on a headless machine
    xvfb xauth
    # peers for the benchmarks
    zam-plugins lsp-plugins-lv2 calf-plugins x42-plugins lilv-utils
)

case ${1:-build} in
    build) packages=("${build_packages[@]}") ;;
    test) packages=("${test_packages[@]}") ;;
    *) echo "usage: install-deps.sh build|test" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
    echo "install-deps: missing Debian packages (install them as root): ${missing[*]}" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
