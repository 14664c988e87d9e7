#include "dsp/BiquadCascade.h"

#include "BenchSignal.h"

#include <algorithm>
#include <array>
#include <vector>

// Arithmetic per stereo sample: N sections of 1 multiplication and 4 fused
// multiply-adds each in double, both channels in the lanes of one register
// where the CPU has them, and the output's rounding to float. The <name>Block
// entries run the block form the plug-ins use, 512 samples a call; the
// <name>SampleBySampleBlock ones the same blocks through all sections sample
// after sample, the form the block form's wavefront replaced; the others one
// call per sample.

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

#if defined(ZORV_STEREO_LANES)
// The sample by sample form the wavefront replaced, over the same blocks, with
// every section running: the same bits, to time against it in one process.
template <std::size_t N>
struct SampleBySample
{
    using P = Biquad::detail::LanePair<Lanes::Native>;
    std::array<std::array<double, 5>, N> coeffs;
    P::Doubles h1[N + 1], h2[N + 1];

    explicit SampleBySample (const Biquad::Cascade<N>& cascade)
    {
        for (std::size_t k = 0; k < N; ++k)
        {
            const auto& c = cascade.coeffs[k];
            coeffs[k] = {c[1], c[2], -c[4], -c[3], c[0]};
        }
        for (std::size_t k = 0; k <= N; ++k)
            h1[k] = h2[k] = P::splat (0.0);
    }
    ZORV_LANES_TARGET [[gnu::noinline]] void processBlock (float* left, float* right, std::size_t n)
    {
        Biquad::detail::runSections<P, N> (coeffs, h1, h2, left, right, n);
    }
};
#endif

template <std::size_t N, typename Form = Biquad::Cascade<N>>
void runCascadeBlocks (benchmark::State& state, const std::array<Biquad::Settings, N>& settings)
{
    Biquad::Cascade<N> design;
    design.settings = settings;
    design.reset (Bench::benchRate);
    Form cascade (design);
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

#if defined(ZORV_STEREO_LANES)
void Cascade8SampleBySampleBlock (benchmark::State& state)
{
    if (!Lanes::available())
        return state.SkipWithError ("this CPU has no stereo lanes");
    runCascadeBlocks<8, SampleBySample<8>> (state, equaliser);
}
ZORV_DSP_BENCHMARK (Cascade8SampleBySampleBlock);
#endif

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

#if defined(ZORV_STEREO_LANES)
void Cascade4SampleBySampleBlock (benchmark::State& state)
{
    if (!Lanes::available())
        return state.SkipWithError ("this CPU has no stereo lanes");
    runCascadeBlocks<4, SampleBySample<4>> (state, filters);
}
ZORV_DSP_BENCHMARK (Cascade4SampleBySampleBlock);
#endif
} // namespace
