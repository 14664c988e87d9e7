// The block loop the processor runs for a known DSP class: its builds give
// the same bits as each other and as the DSP object driven sample by sample,
// whether the class works per sample or on blocks.

#include "core/DspLoop.h"
#include "kvCompressor/kvCompressor.h"
#include "kvEqualizer/kvEqualizer.h"
#include "kvFilters/kvFilters.h"
#include "levelDemo/levelDemo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
constexpr double hostRate = 48000.0;
constexpr int length = 4096;

// A DSP class with process() alone: a recursive filter that also mixes in the
// side chain and raises both level meters.
class SampleBySample : public Zorv::Plugin
{
public:
    static constexpr bool takesSideChain = true;

    SampleBySample() { finaliseSpecs(); }

    Zorv::Stereo<float> process (Zorv::Stereo<float> x) override
    {
        updatePeakLevel (0, x);
        state = {std::fma (0.75f, state.left, x.left),
                 std::fma (0.5f, state.right, x.right + sideChainSample)};
        return updatePeakLevel (1, state * 0.25f);
    }

    void reset (float newSampleRate) override { sampleRate = newSampleRate; }

    Zorv::Stereo<float> state;
};

void configure (SampleBySample&) {}

void configure (kvCompressor& dsp)
{
    dsp.compSettings.thresholdDb = -30.0f;
    dsp.compSettings.kneeDb = 6.0f;
    dsp.scBoost.settings.gainDb = 6.0f;
}

void configure (levelDemo& dsp)
{
    dsp.levelDb = -7.5f;
}

// Bands with gain, a fourth-order high-pass and a third-order low-pass: every
// cascade section but one runs, and a one-pole behind it.
void configure (kvEqualizer& dsp)
{
    for (std::size_t k = 0; k < 4; ++k)
        dsp.cascade.settings[k].gainDb = k % 2 == 0 ? 6.0f : -9.0f;
    dsp.hpfOrder = 4;
    dsp.hpfFreq = 40.0f;
    dsp.lpfOrder = 3;
    dsp.lpfFreq = 12000.0f;
}

// A fourth-order high-pass and a third-order low-pass: three sections and
// the low-pass one-pole.
void configure (kvFilters& dsp)
{
    dsp.hpfOrder = 3;
    dsp.hpfFreq = 40.0f;
    dsp.lpfOrder = 2;
    dsp.lpfFreq = 12000.0f;
}

template <typename Dsp>
struct Rig
{
    explicit Rig (int oversamplingChoice) : converter (&dsp)
    {
        configure (dsp);
        converter.oversamplingChoice = oversamplingChoice;
        converter.reset (float (hostRate));
        dsp.oversamplingFactor = int (converter.oversamplingFactor);
        dsp.reset (converter.oversampledRate);
    }

    Dsp dsp;
    Zorv::Src::SampleRateConverter converter;
};

std::vector<float> noise (unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> x (length);
    for (auto& v : x)
        v = uniform (generator);
    return x;
}

// What a render leaves: both outputs, then every meter's block peak.
template <typename Dsp>
std::vector<float> outcome (const Rig<Dsp>& rig, std::vector<float> left, const std::vector<float>& right)
{
    left.insert (left.end(), right.begin(), right.end());
    for (std::size_t m = 0; m < rig.dsp.meters.size(); ++m)
    {
        left.push_back (rig.dsp.blockPeaks[m].left);
        left.push_back (rig.dsp.blockPeaks[m].right);
    }
    left.push_back (rig.dsp.sideChainSample);
    return left;
}

struct Layout
{
    int oversamplingChoice;
    int blockSize;
    bool mono;
    bool sideChain;
};

// The input and output meters' sums, which the block loop feeds and the
// per-sample form does not.
template <typename Dsp>
std::vector<float> meterSums (const Rig<Dsp>& rig)
{
    std::vector<float> sums;
    for (const auto& sensor : rig.dsp.rmsSensors)
        for (const auto* channel : {&sensor.left, &sensor.right})
        {
            sums.push_back (channel->totalSum.load());
            sums.insert (sums.end(), channel->partialSums.begin(), channel->partialSums.end());
        }
    return sums;
}

template <typename Dsp, typename Run>
std::vector<float> renderBlocks (const Layout& layout, Run&& run, bool withMeterSums = false)
{
    Rig<Dsp> rig (layout.oversamplingChoice);
    auto left = noise (1), right = layout.mono ? std::vector<float>{} : noise (2);
    const auto sideChain = noise (3);
    for (int start = 0; start < length; start += layout.blockSize)
    {
        const int n = std::min (layout.blockSize, length - start);
        run (rig, Zorv::DspBlock{left.data() + start, layout.mono ? nullptr : right.data() + start,
                                 layout.sideChain ? sideChain.data() + start : nullptr, n});
    }
    auto result = outcome (rig, left, right);
    if (withMeterSums)
    {
        const auto sums = meterSums (rig);
        EXPECT_NE (sums.front(), 0.0f) << "the input meter was fed";
        result.insert (result.end(), sums.begin(), sums.end());
    }
    return result;
}

// The DSP object through the converter's per-sample form and virtual calls.
// Only a class that takes the side chain is given it, so the sideChainSample
// that outcome() compares stays 0 for the others.
template <typename Dsp>
std::vector<float> renderPerSample (const Layout& layout)
{
    Rig<Dsp> rig (layout.oversamplingChoice);
    auto left = noise (1), right = layout.mono ? std::vector<float>{} : noise (2);
    const auto sideChain = noise (3);
    for (std::size_t i = 0; i < std::size_t (length); ++i)
    {
        if (layout.sideChain && Zorv::detail::TakesSideChain<Dsp>::value)
            rig.dsp.sideChainSample = sideChain[i];
        const auto y = rig.converter.process ({left[i], layout.mono ? left[i] : right[i]});
        left[i] = y.left;
        if (!layout.mono)
            right[i] = y.right;
    }
    return outcome (rig, left, right);
}

bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

// Every oversampling choice; host blocks of a chunk's multiple, of a prime
// length and longer than one DSP block; mono; with and without a side chain.
const Layout layouts[] = {{1, 512, false, true}, {1, 1031, false, true}, {1, 700, true, false},
                          {2, 512, false, true}, {2, 97, true, true},    {4, 1031, false, false},
                          {8, 512, false, true}, {8, 61, true, false}};

template <typename Dsp>
void expectBlockLoopGivesPerSampleBits()
{
    for (const auto& layout : layouts)
    {
        const auto blocks = renderBlocks<Dsp> (layout, [] (Rig<Dsp>& rig, const Zorv::DspBlock& block)
                                               { Zorv::runDspBlock (rig.dsp, rig.converter, block); });
        EXPECT_TRUE (sameBits (blocks, renderPerSample<Dsp> (layout)))
            << "oversampling choice " << layout.oversamplingChoice << ", blocks of " << layout.blockSize
            << (layout.mono ? ", mono" : ", stereo") << (layout.sideChain ? ", side chain" : "");
    }
}
} // namespace

TEST (DspLoop, GivesTheBitsOfTheDspObjectDrivenSampleBySample)
{
    static_assert (!Zorv::detail::ProcessesBlocks<SampleBySample>::value);
    expectBlockLoopGivesPerSampleBits<SampleBySample>();
}

TEST (DspLoop, BlockFormOfADspClassGivesItsPerSampleBits)
{
    static_assert (Zorv::detail::ProcessesBlocks<levelDemo>::value);
    static_assert (!Zorv::detail::TakesSideChain<levelDemo>::value &&
                   Zorv::detail::TakesSideChain<kvCompressor>::value);
    expectBlockLoopGivesPerSampleBits<levelDemo>();
    expectBlockLoopGivesPerSampleBits<kvCompressor>();
    expectBlockLoopGivesPerSampleBits<kvEqualizer>();
    expectBlockLoopGivesPerSampleBits<kvFilters>();
}

#if defined(ZORV_DSP_FMA_BUILD)
// std::fma is exact, so the build with the fused instruction must give the
// bits of the baseline build, which calls the library's fmaf; the meters'
// sums, in vectors twice as wide, too.
template <typename Dsp>
void expectFusedBuildGivesBaselineBits()
{
    for (const auto& layout : layouts)
    {
        const auto baseline = renderBlocks<Dsp> (
            layout,
            [] (Rig<Dsp>& rig, const Zorv::DspBlock& block)
            { Zorv::detail::runDspBaseline (rig.dsp, rig.converter, block); },
            true);
        const auto fused = renderBlocks<Dsp> (
            layout,
            [] (Rig<Dsp>& rig, const Zorv::DspBlock& block)
            { Zorv::detail::runDspFma (rig.dsp, rig.converter, block); },
            true);
        EXPECT_TRUE (sameBits (baseline, fused)) << "oversampling choice " << layout.oversamplingChoice;
    }
}

TEST (DspLoop, TheFusedMultiplyAddBuildGivesTheBaselineBits)
{
    if (!Zorv::cpuHasAvx2Fma())
        GTEST_SKIP() << "this CPU has no fused multiply-add";
    expectFusedBuildGivesBaselineBits<kvCompressor>();
    expectFusedBuildGivesBaselineBits<kvEqualizer>();
    expectFusedBuildGivesBaselineBits<kvFilters>();
}
#endif
