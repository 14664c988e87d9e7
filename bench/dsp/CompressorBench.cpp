#include "dsp/Biquad.h"
#include "dsp/CompSideChain.h"
#include "kvCompressor/kvCompressor.h"

#include "BenchSignal.h"

#include <random>
#include <vector>

// The compressor's block form and its side-chain stages, in the host's
// 512-sample blocks, with the peer benchmark's settings (bench/peers/kvCompressor.txt):
// peak sensor, dB computer, threshold -20 dB, 4:1, 6 dB knee, 10 ms attack,
// 100 ms release, the side-chain filters at their defaults.
// Each stage's figure, added up, is close to the whole block form less its
// stages that vectorise (the meters, the lines, the mix).

namespace
{
using namespace Zorv;
using Bench::Heap;

constexpr std::size_t hostBlock = 512;

// The input as planar channels: the test signal, or steady noise of +-0.5 as
// the peer benchmark feeds (its gain computer takes other branches).
struct Planar
{
    std::vector<float> left, right;
    explicit Planar (bool steadyNoise)
    {
        std::mt19937 rng (7);
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
        for (const auto& x : Bench::testSignal())
        {
            left.push_back (steadyNoise ? noise (rng) : x.left);
            right.push_back (steadyNoise ? noise (rng) : x.right);
        }
    }
};

const Planar& planarSignal (bool steadyNoise)
{
    static const Planar signal (false), noise (true);
    return steadyNoise ? noise : signal;
}

// Runs block (inLeft, inRight, outLeft, outRight, n) over the input in host
// blocks (argument 0 the test signal, 1 the steady noise), once untimed for
// the output bits, then once per iteration.
template <typename Block>
void runBlocks (benchmark::State& state, Block&& block)
{
    const auto& in = planarSignal (state.range (0) != 0);
    const std::size_t n = in.left.size();
    std::vector<float> outLeft (n), outRight (n);
    const auto pass = [&]
    {
        for (std::size_t start = 0; start < n; start += hostBlock)
            block (&in.left[start], &in.right[start], &outLeft[start], &outRight[start],
                   std::min (hostBlock, n - start));
    };
    pass();
    Bench::OutputBits bits;
    bits.addFrames (outLeft, outRight);
    Bench::reportOutputBits (state, bits);
    for (auto _ : state)
    {
        pass();
        benchmark::DoNotOptimize (outLeft.data());
        benchmark::DoNotOptimize (outRight.data());
    }
    Bench::countStereoSamples (state);
}

// Runs stage (compressor, inLeft, inRight, outLeft, outRight, n) as runBlocks
// does, on a compressor with the peer benchmark's settings.
template <typename Stage>
void runStage (benchmark::State& state, Stage&& stage)
{
    Heap<kvCompressor> c;
    c->compSettings.thresholdDb = -20.0f;
    c->compSettings.ratio = 4.0f;
    c->compSettings.kneeDb = 6.0f;
    c->compSettings.attackMs = 10.0f;
    c->compSettings.releaseMs = 100.0f;
    c->reset (Bench::benchRate);
    runBlocks (state, [&] (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                           std::size_t n) { stage (*c, inLeft, inRight, outLeft, outRight, n); });
}

// The stages that work in place get a copy of the input.
void copyIn (const float* inLeft, const float* inRight, float* outLeft, float* outRight, std::size_t n)
{
    std::copy_n (inLeft, n, outLeft);
    std::copy_n (inRight, n, outRight);
}

void Compressor_Block (benchmark::State& state)
{
    runStage (state,
              [] (kvCompressor& c, const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                  std::size_t n)
              {
                  copyIn (inLeft, inRight, outLeft, outRight, n);
                  c.processBlock (DspBlock{outLeft, outRight, nullptr, static_cast<int> (n)});
              });
}
ZORV_DSP_BENCHMARK_ARGS (Compressor_Block, 0, 1);

// The high-pass and the boost in series, as the compressor runs them.
void Compressor_SideChainFilters (benchmark::State& state)
{
    runStage (state,
              [] (kvCompressor& c, const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                  std::size_t n)
              {
                  Biquad::processInSeriesClearingNonFinite (c.scHighPass, c.scBoost, inLeft, inRight, outLeft,
                                                            outRight, n);
              });
}
ZORV_DSP_BENCHMARK_ARGS (Compressor_SideChainFilters, 0, 1);

// The filters with the peak sensor in their loop, as the compressor runs them
// for a peak sensor without a hold.
void Compressor_SideChainFiltersAndSensor (benchmark::State& state)
{
    std::vector<float> detectorLeft (hostBlock), detectorRight (hostBlock);
    runStage (state,
              [&] (kvCompressor& c, const float* inLeft, const float* inRight, float* outLeft,
                   float* outRight, std::size_t n)
              {
                  Biquad::processInSeriesClearingNonFinite (
                      c.scHighPass, c.scBoost, inLeft, inRight, detectorLeft.data(), detectorRight.data(), n,
                      kvCompressor::PeakSensor::FilterFollower{c.peakDbSideChain.sensor, outLeft, outRight});
              });
}
ZORV_DSP_BENCHMARK_ARGS (Compressor_SideChainFiltersAndSensor, 0, 1);

// The gain computer after the sensor: static curve, smoothing, gains.
void Compressor_SensedGainComputer (benchmark::State& state)
{
    runStage (state,
              [] (kvCompressor& c, const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                  std::size_t n)
              {
                  copyIn (inLeft, inRight, outLeft, outRight, n);
                  c.peakDbSideChain.processSensedBlock (outLeft, outRight, n);
              });
}
ZORV_DSP_BENCHMARK_ARGS (Compressor_SensedGainComputer, 0, 1);

// The gain computer: sensor, static curve, smoothing, gains.
void Compressor_GainComputer (benchmark::State& state)
{
    runStage (state,
              [] (kvCompressor& c, const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                  std::size_t n) { c.peakDbSideChain.processBlock (inLeft, inRight, outLeft, outRight, n); });
}
ZORV_DSP_BENCHMARK_ARGS (Compressor_GainComputer, 0, 1);

// The gain computer's peak sensor alone.
void Compressor_PeakSensor (benchmark::State& state)
{
    runStage (state, [] (kvCompressor& c, const float* inLeft, const float* inRight, float* outLeft,
                         float* outRight, std::size_t n)
              { c.peakDbSideChain.sensor.processBlock (inLeft, inRight, outLeft, outRight, n); });
}
ZORV_DSP_BENCHMARK_ARGS (Compressor_PeakSensor, 0, 1);
} // namespace
