#pragma once

#include "DspPaths.h"
#include "Heap.h"
#include "basics/Sample.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace Zorv::Bench
{
// 100 ms at 48 kHz: each benchmark iteration runs one block of this many frames.
inline constexpr int blockFrames = 4800;
inline constexpr float benchRate = 48000.0f;

// Programme-like test input: noise whose level moves through 60 dB.
inline const std::vector<Stereo<float>>& testSignal()
{
    static const std::vector<Stereo<float>> signal = []
    {
        std::mt19937 rng (42);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        std::vector<Stereo<float>> s (blockFrames);
        for (int n = 0; n < blockFrames; ++n)
        {
            const float level = std::pow (10.0f, -3.0f * static_cast<float> (n % 1200) / 1200.0f);
            s[static_cast<std::size_t> (n)] = {level * noise (rng), level * noise (rng)};
        }
        return s;
    }();
    return signal;
}

// Reports the time per stereo sample next to the time per block.
inline void countStereoSamples (benchmark::State& state)
{
    state.counters["per_stereo_sample"] = benchmark::Counter (
        blockFrames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Runs process (one stereo sample in, one out) over the test signal once per
// iteration and reports the time per stereo sample. One untimed pass first,
// from the state the caller set up, gives the output bits of this build.
template <typename Process>
void runStereoCalls (benchmark::State& state, Process&& process)
{
    const auto& input = testSignal();
    OutputBits bits;
    for (const auto& x : input)
    {
        const Stereo<float> y = process (x);
        bits.add (y.left);
        bits.add (y.right);
    }
    reportOutputBits (state, bits);

    for (auto _ : state)
    {
        Stereo<float> sum{};
        for (const auto& x : input)
            sum += process (x);
        benchmark::DoNotOptimize (sum);
    }
    countStereoSamples (state);
}

// The same for a stereo component.
template <typename Component>
void runStereo (benchmark::State& state, Component& component)
{
    runStereoCalls (state, [&component] (Stereo<float> x) { return component.process (x); });
}

// The blocks carry their rings inline: keep them on the heap.
using Test::Heap;
} // namespace Zorv::Bench
