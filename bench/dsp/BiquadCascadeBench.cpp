#include "dsp/BiquadCascade.h"

#include "BenchSignal.h"

#include <algorithm>
#include <array>
#include <vector>

// Arithmetic per stereo sample: N sections of 1 multiplication and 4 fused
// multiply-adds each in double, both channels in the lanes of one register
// where the CPU has them, and the output's rounding to float. The <name>Block
// entries run the block form the plug-ins use, 512 samples a call; the
// others one call per sample.

namespace
{
using namespace Zorv;
using Biquad::Shape;

template <std::size_t N>
void runCascade (benchmark::State& state, const std::array<Biquad::Settings, N>& settings)
{
    Biquad::Cascade<N> cascade;
    cascade.settings = settings;
    cascade.reset (Bench::benchRate);
    Bench::runStereo (state, cascade);
}

template <std::size_t N>
void runCascadeBlocks (benchmark::State& state, const std::array<Biquad::Settings, N>& settings)
{
    Biquad::Cascade<N> cascade;
    cascade.settings = settings;
    cascade.reset (Bench::benchRate);
    const auto& input = Bench::testSignal();
    std::vector<float> left (input.size()), right (input.size());
    const auto run = [&]
    {
        for (std::size_t i = 0; i < input.size(); ++i)
        {
            left[i] = input[i].left;
            right[i] = input[i].right;
        }
        constexpr std::size_t block = 512;
        for (std::size_t start = 0; start < input.size(); start += block)
            cascade.processBlock (&left[start], &right[start], std::min (block, input.size() - start));
    };
    run();
    Bench::OutputBits bits;
    bits.addFrames (left, right);
    Bench::reportOutputBits (state, bits);
    for (auto _ : state)
    {
        run();
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }
    Bench::countStereoSamples (state);
}

// The equaliser: four bands, fourth-order high- and low-pass.
const std::array<Biquad::Settings, 8> equaliser{{{Shape::LowShelf, 100.0f, 3.0f, 0.707f},
                                                 {Shape::Bell, 200.0f, -2.0f, 1.0f},
                                                 {Shape::Bell, 2000.0f, 4.0f, 1.0f},
                                                 {Shape::HighShelf, 12000.0f, -3.0f, 0.707f},
                                                 {Shape::HighPass, 30.0f, 0.0f, 0.707f},
                                                 {Shape::HighPass, 30.0f, 0.0f, 0.707f},
                                                 {Shape::LowPass, 18000.0f, 0.0f, 0.707f},
                                                 {Shape::LowPass, 18000.0f, 0.0f, 0.707f}}};

void Cascade8 (benchmark::State& state)
{
    runCascade<8> (state, equaliser);
}
ZORV_DSP_BENCHMARK (Cascade8);

void Cascade8Block (benchmark::State& state)
{
    runCascadeBlocks<8> (state, equaliser);
}
ZORV_DSP_BENCHMARK (Cascade8Block);

// The filters plug-in: fourth-order high- and low-pass.
const std::array<Biquad::Settings, 4> filters{{{Shape::HighPass, 80.0f, 0.0f, 0.54f},
                                               {Shape::HighPass, 80.0f, 0.0f, 1.31f},
                                               {Shape::LowPass, 12000.0f, 0.0f, 0.54f},
                                               {Shape::LowPass, 12000.0f, 0.0f, 1.31f}}};

void Cascade4 (benchmark::State& state)
{
    runCascade<4> (state, filters);
}
ZORV_DSP_BENCHMARK (Cascade4);

void Cascade4Block (benchmark::State& state)
{
    runCascadeBlocks<4> (state, filters);
}
ZORV_DSP_BENCHMARK (Cascade4Block);
} // namespace
