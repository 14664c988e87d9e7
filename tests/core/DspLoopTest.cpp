// The block loop the processor runs for a known DSP class: its builds give
// the same bits as each other and as the DSP object driven sample by sample.

#include "core/DspLoop.h"
#include "kvCompressor/kvCompressor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
constexpr double hostRate = 48000.0;
constexpr int length = 4096;

struct Rig
{
    explicit Rig (int oversamplingChoice) : converter (&dsp)
    {
        dsp.compSettings.thresholdDb = -30.0f;
        dsp.compSettings.kneeDb = 6.0f;
        dsp.scBoost.settings.gainDb = 6.0f;
        converter.oversamplingChoice = oversamplingChoice;
        converter.reset (float (hostRate));
        dsp.oversamplingFactor = int (converter.oversamplingFactor);
        dsp.reset (converter.oversampledRate);
    }

    kvCompressor dsp;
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

template <typename Run>
std::vector<float> renderBlocks (int oversamplingChoice, Run&& run)
{
    Rig rig (oversamplingChoice);
    auto left = noise (1), right = noise (2);
    const auto sideChain = noise (3);
    for (int start = 0; start < length; start += 512)
        run (rig, Zorv::DspBlock{left.data() + start, right.data() + start, sideChain.data() + start, 512});
    left.insert (left.end(), right.begin(), right.end());
    return left;
}

// The DSP object through the converter's per-sample form and virtual calls.
std::vector<float> renderPerSample (int oversamplingChoice)
{
    Rig rig (oversamplingChoice);
    auto left = noise (1), right = noise (2);
    const auto sideChain = noise (3);
    for (int i = 0; i < length; ++i)
    {
        rig.dsp.sideChainSample = sideChain[size_t (i)];
        const auto y = rig.converter.process ({left[size_t (i)], right[size_t (i)]});
        left[size_t (i)] = y.left;
        right[size_t (i)] = y.right;
    }
    left.insert (left.end(), right.begin(), right.end());
    return left;
}

bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}
} // namespace

TEST (DspLoop, GivesTheBitsOfTheDspObjectDrivenSampleBySample)
{
    for (int choice : {1, 2, 4})
    {
        const auto blocks = renderBlocks (choice, [] (Rig& rig, const Zorv::DspBlock& block)
                                          { Zorv::runDspBlock (rig.dsp, rig.converter, block); });
        EXPECT_TRUE (sameBits (blocks, renderPerSample (choice))) << "oversampling choice " << choice;
    }
}

#if defined(ZORV_DSP_FMA_BUILD)
// std::fma is exact, so the build with the fused instruction must give the
// bits of the baseline build, which calls the library's fmaf.
TEST (DspLoop, TheFusedMultiplyAddBuildGivesTheBaselineBits)
{
    if (!Zorv::detail::cpuHasFma())
        GTEST_SKIP() << "this CPU has no fused multiply-add";
    for (int choice : {1, 2, 4})
    {
        const auto baseline =
            renderBlocks (choice, [] (Rig& rig, const Zorv::DspBlock& block)
                          { Zorv::detail::runDspBaseline (rig.dsp, rig.converter, block); });
        const auto fused = renderBlocks (choice, [] (Rig& rig, const Zorv::DspBlock& block)
                                         { Zorv::detail::runDspFma (rig.dsp, rig.converter, block); });
        EXPECT_TRUE (sameBits (baseline, fused)) << "oversampling choice " << choice;
    }
}
#endif
