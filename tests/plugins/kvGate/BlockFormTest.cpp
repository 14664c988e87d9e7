// The DSP object's block form leaves what the same samples fed one by one
// leave, in every mode: the output, every meter's peak block by block, and
// the side chains' state.

#include "kvGate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace GateBlockForm
{
// The test runs at 48 kHz for 24000 samples, which is half a second.
constexpr float rate = 48000.0f;
constexpr int length = 24000;

// A mode case holds the setter applied to each gate before reset, and whether the block carries a
// side-chain key.
struct ModeCase
{
    std::string name;
    std::function<void (kvGate&)> set;
    bool sideChainBlock; // the block carries the side chain; otherwise sideChainSample stays
};

// Bit patterns are compared instead of using ==, so NaN outputs match each other and -0 is told
// apart from +0.
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

// Noise in bursts that open and close a gate at -30 dB, with the non-finite
// and huge samples an interpolator can make.
std::vector<float> bursts (unsigned seed, float loud)
{
    // Fixed seeds make every run feed the same samples.
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> x (static_cast<std::size_t> (length));
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = uniform (generator) * ((i / 3000) % 2 == 0 ? loud : 0.001f);
    x[4001] = std::numeric_limits<float>::quiet_NaN();
    x[9002] = std::numeric_limits<float>::infinity();
    x[15003] = 3e38f;
    return x;
}

// The mode setter runs after the shared gate settings, so a case can override them, and before
// reset(rate).
std::unique_ptr<kvGate> gateWith (const ModeCase& c)
{
    auto dsp = std::make_unique<kvGate>();
    dsp->gateSc.thresholdDb = -30.0f;
    dsp->gateSc.rangeDb = -40.0f;
    dsp->gateSc.attackMs = 1.0f;
    dsp->gateSc.holdMs = 5.0f;
    dsp->gateSc.releaseMs = 50.0f;
    // This key stays in place for every case whose block carries no side chain.
    dsp->sideChainSample = 0.25f;
    c.set (*dsp);
    dsp->reset (rate);
    return dsp;
}

void expectSameState (const Zorv::Gate::Sc& a, const Zorv::Gate::Sc& b)
{
    EXPECT_TRUE (sameBits (a.smoothedGainDb, b.smoothedGainDb));
    EXPECT_TRUE (sameBits (a.targetGainDb, b.targetGainDb));
    EXPECT_TRUE (sameBits (a.sensor.envelope, b.sensor.envelope));
    EXPECT_EQ (a.holdCounter, b.holdCounter);
}
} // namespace GateBlockForm

TEST (GateBlockForm, GivesTheOutputMetersAndStateOfTheSampleBySampleForm)
{
    using namespace GateBlockForm;
    const ModeCase cases[] = {
        {"internal", [] (kvGate&) {}, false},
        {"lookahead", [] (kvGate& g) { g.lookahead.delayMs = 2.5f; }, false},
        {"filtered",
         [] (kvGate& g)
         {
             g.scHighPass.settings.freq = 300.0f;
             g.scLowPass.settings.freq = 5000.0f;
         },
         false},
        {"external", [] (kvGate& g) { g.sideChainMode = kvGate::externalMode; }, true},
        {"external without a side-chain block", [] (kvGate& g) { g.sideChainMode = kvGate::externalMode; },
         false},
        {"ignore",
         [] (kvGate& g)
         {
             g.sideChainMode = kvGate::ignoreMode;
             g.ignoreSideChain.settings.thresholdDb = -20.0f;
         },
         true},
        {"listen",
         [] (kvGate& g)
         {
             g.scListen = true;
             g.lookahead.delayMs = 1.0f;
         },
         false},
        {"bypass",
         [] (kvGate& g)
         {
             g.bypass = true;
             g.lookahead.delayMs = 1.0f;
         },
         false},
        {"dual band",
         [] (kvGate& g)
         {
             g.dualBand = true;
             g.hfHoldMs = 1.0f;
             g.hfReleaseMs = 10.0f;
         },
         false},
    };
    // Left, right and key use different seeds and burst levels, so the three streams never repeat
    // each other.
    const auto left = bursts (1, 0.5f), right = bursts (2, 0.3f), key = bursts (3, 0.8f);
    for (const auto& c : cases)
        for (const int blockSize : {512, 61, 1})
        {
            SCOPED_TRACE (c.name + ", blocks of " + std::to_string (blockSize));
            // Two gates are built from the same case: one is fed blocks, the other single samples.
            auto blocks = gateWith (c), samples = gateWith (c);
            // The block form writes its output in place into l and r, so it works on copies while
            // the per-sample gate reads the untouched left and right.
            auto l = left, r = right;
            int mismatches = 0;
            // The loop stops after the first block with a mismatch, so the failure names the
            // earliest block that differs.
            for (int start = 0; start < length && mismatches == 0; start += blockSize)
            {
                // The last block may be short. With blocks of 61, 393 full blocks cover 23973
                // samples, which leaves 27.
                const int n = std::min (blockSize, length - start);
                blocks->processBlock (Zorv::DspBlock{l.data() + start, r.data() + start,
                                                     c.sideChainBlock ? key.data() + start : nullptr, n});
                for (int i = start; i < start + n; ++i)
                {
                    const auto at = static_cast<std::size_t> (i);
                    if (c.sideChainBlock)
                        samples->sideChainSample = key[at];
                    const auto y = samples->process ({left[at], right[at]});
                    mismatches += !sameBits (y.left, l[at]) || !sameBits (y.right, r[at]);
                }
                // All four meters' peaks are compared before publishPeakLevels, so each comparison
                // covers just this block.
                for (std::size_t m = 0; m < 4; ++m)
                    mismatches += !sameBits (blocks->blockPeaks[m].left, samples->blockPeaks[m].left) ||
                                  !sameBits (blocks->blockPeaks[m].right, samples->blockPeaks[m].right);
                EXPECT_EQ (mismatches, 0) << "in the block from sample " << start;
                blocks->publishPeakLevels();
                samples->publishPeakLevels();
            }
            // After the last block, both side chains' state must match bit for bit as well.
            expectSameState (blocks->gateSc, samples->gateSc);
            expectSameState (blocks->hfGateSc, samples->hfGateSc);
        }
}
