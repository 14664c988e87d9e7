// The compressor's block form against its per-sample form, bit for bit, for
// settings that take every path: both domains and sensors, each detector
// source, link, soft clip, mix, bypass, side-chain listen, lookahead, the
// side-chain boost, a hard knee and a hold, through a signal with silence and
// a burst near the float limit, which the compressor takes as silence.

#include "core/DspLoop.h"
#include "kvCompressor/kvCompressor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

// The test binary is one translation unit: a namespace of its own keeps these
// helpers apart from the other files'.
namespace compressorBlock
{
constexpr float hostRate = 48000.0f;
constexpr int length = 6000;

struct Rig
{
    explicit Rig (int oversamplingChoice) : converter (&dsp)
    {
        converter.oversamplingChoice = oversamplingChoice;
    }

    void reset()
    {
        converter.reset (hostRate);
        dsp.oversamplingFactor = int (converter.oversamplingFactor);
        dsp.reset (converter.oversampledRate);
    }

    kvCompressor dsp;
    Zorv::Src::SampleRateConverter converter;
};

// Noise whose level steps through loud, quiet, digital silence (minus
// infinity dB on the detector), a burst at the float limit and far above
// full scale (soft clip), so attack, release, the silent restart and the
// filters' recovery all happen.
std::vector<float> signal (unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> x (length);
    for (int i = 0; i < length; ++i)
    {
        float level = 0.5f;
        if (i >= 1000 && i < 1800)
            level = 0.0f;
        else if (i >= 1800 && i < 1840)
        {
            // Alternating, then held at the limit: the interpolator's
            // overshoot at its edges.
            x[std::size_t (i)] = i < 1804 ? (i % 2 == 0 ? 3e38f : -3e38f) : 3.4e38f;
            continue;
        }
        else if (i >= 1840 && i < 3000)
            level = 0.02f;
        else if (i >= 3000 && i < 4000)
            level = 4.0f;
        x[std::size_t (i)] = level * uniform (generator);
    }
    return x;
}

struct Case
{
    const char* name;
    std::function<void (kvCompressor&)> configure;
};

// The benchmark's settings, then one change from them per case.
void benchmarkSettings (kvCompressor& c)
{
    c.compSettings.thresholdDb = -20.0f;
    c.compSettings.ratio = 4.0f;
    c.compSettings.kneeDb = 6.0f;
    c.compSettings.attackMs = 10.0f;
    c.compSettings.releaseMs = 100.0f;
}

const Case cases[] = {
    {"benchmark settings", [] (kvCompressor&) {}},
    {"linear domain", [] (kvCompressor& c) { c.domain = 1; }},
    {"RMS sensor", [] (kvCompressor& c) { c.sensorType = 1; }},
    {"linear domain, RMS sensor, link",
     [] (kvCompressor& c)
     {
         c.domain = 1;
         c.sensorType = 1;
         c.compSettings.link = true;
     }},
    {"feedback source", [] (kvCompressor& c) { c.sideChainSource = 1; }},
    {"external source", [] (kvCompressor& c) { c.sideChainSource = 2; }},
    {"link", [] (kvCompressor& c) { c.compSettings.link = true; }},
    {"soft clip off, 12 dB make-up",
     [] (kvCompressor& c)
     {
         c.softClip = false;
         c.makeupDb = 12.0f;
     }},
    {"mix 0", [] (kvCompressor& c) { c.mixPercent = 0.0f; }},
    {"mix 50", [] (kvCompressor& c) { c.mixPercent = 50.0f; }},
    {"bypass", [] (kvCompressor& c) { c.bypass = true; }},
    {"side-chain listen", [] (kvCompressor& c) { c.scListen = true; }},
    {"lookahead 3 ms", [] (kvCompressor& c) { c.lookahead.delayMs = 3.0f; }},
    {"side-chain boost 12 dB", [] (kvCompressor& c) { c.scBoost.settings.gainDb = 12.0f; }},
    {"knee 0", [] (kvCompressor& c) { c.compSettings.kneeDb = 0.0f; }},
    {"peak hold 2 ms", [] (kvCompressor& c) { c.compSettings.peakHoldMs = 2.0f; }},
    {"linear domain, knee 0, hold, 400 Hz high-pass",
     [] (kvCompressor& c)
     {
         c.domain = 1;
         c.compSettings.kneeDb = 0.0f;
         c.compSettings.peakHoldMs = 1.0f;
         c.scHighPass.settings.freq = 400.0f;
     }},
    {"external source, lookahead, listen, boost",
     [] (kvCompressor& c)
     {
         c.sideChainSource = 2;
         c.lookahead.delayMs = 3.0f;
         c.scListen = true;
         c.scBoost.settings.gainDb = 12.0f;
     }},
};

struct Layout
{
    int oversamplingChoice; // 1 disable, 3 four times
    int blockSize;
    bool mono;
    bool sideChain;
};

const Layout layouts[] = {
    {1, 512, false, true}, {1, 97, true, false}, {3, 1031, false, true}, {3, 64, true, true}};

// Everything a render leaves that the next samples depend on or the editor reads.
std::vector<float> outcome (const Rig& rig, std::vector<float> left, const std::vector<float>& right)
{
    const auto& d = rig.dsp;
    left.insert (left.end(), right.begin(), right.end());
    for (std::size_t m = 0; m < d.meters.size(); ++m)
        left.insert (left.end(), {d.blockPeaks[m].left, d.blockPeaks[m].right});
    left.insert (left.end(),
                 {d.sideChainSample, d.feedbackSample.left, d.feedbackSample.right,
                  d.peakDbSideChain.stateLeft, d.peakDbSideChain.stateRight, d.peakLinSideChain.stateLeft,
                  d.peakLinSideChain.stateRight, d.rmsDbSideChain.stateLeft, d.rmsDbSideChain.stateRight,
                  d.rmsLinSideChain.stateLeft, d.rmsLinSideChain.stateRight});
    for (const auto* band : {&d.scHighPass, &d.scBoost})
        for (const auto* state : {&band->leftState, &band->rightState})
            for (const double v : *state)
                left.push_back (float (v));
    return left;
}

// Renders the signal with a case's settings; halfway, the settings switch to
// the next case's, so that each path also starts from another's state.
template <typename Step>
std::vector<float> render (const Case& first, const Case& second, const Layout& layout, Step&& step)
{
    auto rig = std::make_unique<Rig> (layout.oversamplingChoice);
    benchmarkSettings (rig->dsp);
    first.configure (rig->dsp);
    rig->reset();
    auto left = signal (1), right = layout.mono ? std::vector<float>{} : signal (2);
    const auto sideChain = signal (3);
    for (int start = 0; start < length; start += layout.blockSize)
    {
        if (start >= length / 2 && start - layout.blockSize < length / 2)
        {
            second.configure (rig->dsp);
            rig->dsp.update();
        }
        const int n = std::min (layout.blockSize, length - start);
        step (*rig, Zorv::DspBlock{left.data() + start, layout.mono ? nullptr : right.data() + start,
                                   layout.sideChain ? sideChain.data() + start : nullptr, n});
    }
    return outcome (*rig, left, right);
}

// The per-sample form through the converter and virtual calls, between the
// cleaning of its input and output that the block loop does.
void perSample (Rig& rig, const Zorv::DspBlock& block)
{
    using Zorv::finiteOrZero;
    for (int i = 0; i < block.numSamples; ++i)
    {
        if (block.sideChain != nullptr)
            rig.dsp.sideChainSample = finiteOrZero (block.sideChain[i]);
        const float l = finiteOrZero (block.left[i]);
        const auto y =
            rig.converter.process ({l, block.right != nullptr ? finiteOrZero (block.right[i]) : l});
        block.left[i] = finiteOrZero (y.left);
        if (block.right != nullptr)
            block.right[i] = finiteOrZero (y.right);
    }
}

bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

std::string describe (const Case& first, const Case& second, const Layout& layout)
{
    return std::string (first.name) + ", then " + second.name + "; oversampling choice " +
           std::to_string (layout.oversamplingChoice) + ", blocks of " + std::to_string (layout.blockSize) +
           (layout.mono ? ", mono" : ", stereo") + (layout.sideChain ? ", side chain" : "");
}

TEST (CompressorBlock, EveryPathGivesThePerSampleBits)
{
    static_assert (Zorv::detail::ProcessesBlocks<kvCompressor>::value);
    constexpr std::size_t count = std::size (cases);
    for (std::size_t c = 0; c < count; ++c)
        for (const auto& layout : layouts)
        {
            const Case& first = cases[c];
            const Case& second = cases[(c + 1) % count];
            const auto reference = render (first, second, layout, perSample);
            const auto baseline = render (first, second, layout,
                                          [] (Rig& rig, const Zorv::DspBlock& block)
                                          { Zorv::detail::runDspBaseline (rig.dsp, rig.converter, block); });
            EXPECT_TRUE (sameBits (reference, baseline)) << describe (first, second, layout);
#if defined(ZORV_DSP_FMA_BUILD)
            if (Zorv::cpuHasAvx2Fma())
            {
                const auto fused = render (first, second, layout,
                                           [] (Rig& rig, const Zorv::DspBlock& block)
                                           { Zorv::detail::runDspFma (rig.dsp, rig.converter, block); });
                EXPECT_TRUE (sameBits (reference, fused))
                    << "fused build: " << describe (first, second, layout);
            }
#endif
        }
}
} // namespace compressorBlock
