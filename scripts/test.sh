#!/usr/bin/env bash
# Builds and runs every test: the native build with its unit and bundle tests,
# the DSP tests cross-built for AArch64 under qemu-user, the processor under
# ThreadSanitizer, and the state fuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer. The native test summary comes last.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZORV_BUILD_DIR:-$root/build}
jobs=${ZORV_JOBS:-$(nproc)}
fuzz_seconds=${ZORV_FUZZ_SECONDS:-60}

step() { printf '\n== %s\n' "$*"; }

# Runs a GoogleTest binary and fails unless it ran and passed at least one test.
run_gtest() {
    local log
    log=$(mktemp)
    "$@" 2>&1 | tee "$log"
    grep -Eq '^\[  PASSED  \] [1-9][0-9]* test' "$log" || { echo "test.sh: $1 ran no tests" >&2; rm -f "$log"; return 1; }
    rm -f "$log"
}

step "test dependencies"
"$root/scripts/install-deps.sh" test

# Every option the tests rely on is named, whatever an earlier configure (the
# set-up command's, for one) left in the cache.
step "native build"
cmake -S "$root" -B "$build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DZORV_DSP_ONLY=OFF -DZORV_BUILD_TESTS=ON -DZORV_BUILD_BENCHMARKS=ON -DZORV_BUILD_FUZZERS=OFF \
    -DZORV_JUCE_HOSTING=ON
cmake --build "$build/release" -j "$jobs"

step "AArch64 DSP tests under qemu-user"
"$root/scripts/test-dsp-aarch64.sh" "$build/aarch64"

# The sanitizer builds optimise lightly and keep line tables only, which is
# what their reports need, and compile much faster than -O2 -g.
sanitized_flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG")

step "ThreadSanitizer"
cmake -S "$root" -B "$build/tsan" -G Ninja "${sanitized_flags[@]}" \
    -DCMAKE_CXX_FLAGS="-fsanitize=thread" -DCMAKE_C_FLAGS="-fsanitize=thread" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" \
    -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=thread" \
    -DZORV_JUCE_HOSTING=OFF -DZORV_BUILD_TESTS=ON -DZORV_BUILD_BENCHMARKS=OFF -DZORV_BUILD_FUZZERS=OFF
cmake --build "$build/tsan" -j "$jobs" --target core_concurrency_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" run_gtest "$build/tsan/tests/core/core_concurrency_tests"

# The processor's parser in-process, and the built bundles restored through
# their VST3 component as a DAW restores them; the time is split between the two.
step "state fuzzers (libFuzzer, ASan, UBSan) for ${fuzz_seconds}s"
sanitizers="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S "$root" -B "$build/fuzz" -G Ninja "${sanitized_flags[@]}" \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_CXX_FLAGS="$sanitizers" -DCMAKE_C_FLAGS="$sanitizers" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DZORV_JUCE_HOSTING=OFF -DZORV_BUILD_TESTS=OFF -DZORV_BUILD_BENCHMARKS=OFF -DZORV_BUILD_FUZZERS=ON
cmake --build "$build/fuzz" -j "$jobs" --target state_fuzzer component_state_fuzzer
for fuzzer in state_fuzzer component_state_fuzzer; do
    corpus="$build/fuzz/corpus/$fuzzer"
    "$root/fuzz/make-seeds.sh" "$corpus"
    "$build/fuzz/fuzz/$fuzzer" -max_total_time="$(((fuzz_seconds + 1) / 2))" -max_len=4096 -timeout=10 \
        -print_final_stats=1 -dict="$root/fuzz/state.dict" "$corpus"
done

step "native tests"
ctest --test-dir "$build/release" --output-on-failure --no-tests=error -j "$jobs"
