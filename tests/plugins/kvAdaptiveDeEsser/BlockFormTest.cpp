// The DSP object's block form leaves what the same samples fed one by one
// leave, in every mode and at the single and the highest oversampled rate:
// the output, every meter's peak block by block, and the state of the lines,
// the detector and the shelf.

#include "kvAdaptiveDeEsser.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace AdaptiveBlockForm
{
constexpr int length = 24000;

struct ModeCase
{
    std::string name;
    std::function<void (kvAdaptiveDeEsser&)> set;
};

template <typename T>
bool sameBits (const T& a, const T& b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

// Voice-like material whose sibilance comes and goes: a low tone under
// bursts of noise that swing from far below it to far above it, so that the
// detector's gain falls and recovers; then the huge samples an interpolator
// can make, which overflow the filters' float outputs, and last the
// non-finite ones, which stay in the histories for good.
std::vector<float> material (unsigned seed, float rate)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> x (static_cast<std::size_t> (length));
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const float burst = (i / 1500) % 3 == 0 ? 0.9f : ((i / 1500) % 3 == 1 ? 0.05f : 0.0005f);
        x[i] = 0.2f * std::sin (0.0409f * static_cast<float> (i) * 48000.0f / rate) +
               burst * uniform (generator);
    }
    x[9002] = 3e38f;
    x[9003] = -3e38f;
    x[12000] = 1e30f;
    x[20001] = std::numeric_limits<float>::infinity();
    x[23001] = std::numeric_limits<float>::quiet_NaN();
    return x;
}

std::unique_ptr<kvAdaptiveDeEsser> deEsserWith (const ModeCase& c, float rate)
{
    auto dsp = std::make_unique<kvAdaptiveDeEsser>();
    dsp->detector.frequency = 6000.0f;
    c.set (*dsp);
    dsp->reset (rate);
    return dsp;
}

void expectSameState (const kvAdaptiveDeEsser& a, const kvAdaptiveDeEsser& b)
{
    const auto& x = a.detector;
    const auto& y = b.detector;
    EXPECT_TRUE (sameBits (x.preFilter.leftState, y.preFilter.leftState));
    EXPECT_TRUE (sameBits (x.preFilter.rightState, y.preFilter.rightState));
    EXPECT_TRUE (sameBits (x.lowSplit.leftState, y.lowSplit.leftState));
    EXPECT_TRUE (sameBits (x.lowSplit.rightState, y.lowSplit.rightState));
    EXPECT_TRUE (sameBits (x.highSplit.leftState, y.highSplit.leftState));
    EXPECT_TRUE (sameBits (x.highSplit.rightState, y.highSplit.rightState));
    for (const auto* sensors : {&x.lowSensor, &x.sideChain.sensor})
    {
        const auto& other = sensors == &x.lowSensor ? y.lowSensor : y.sideChain.sensor;
        for (const auto* channel : {&sensors->left, &sensors->right})
        {
            const auto& twin = channel == &sensors->left ? other.left : other.right;
            EXPECT_TRUE (sameBits (channel->envelope, twin.envelope));
            EXPECT_TRUE (sameBits (channel->heldPeak, twin.heldPeak));
            EXPECT_EQ (channel->writeIndex, twin.writeIndex);
            EXPECT_EQ (channel->holdCounter, twin.holdCounter);
        }
    }
    EXPECT_TRUE (sameBits (x.sideChain.stateLeft, y.sideChain.stateLeft));
    EXPECT_TRUE (sameBits (x.sideChain.stateRight, y.sideChain.stateRight));
    EXPECT_TRUE (sameBits (x.highBand.left, y.highBand.left));
    EXPECT_TRUE (sameBits (x.highBand.right, y.highBand.right));
    EXPECT_TRUE (sameBits (a.shelf.shelfGain, b.shelf.shelfGain));
    EXPECT_TRUE (sameBits (a.shelf.band.coeffs6, b.shelf.band.coeffs6));
    EXPECT_TRUE (sameBits (a.shelf.band.leftState, b.shelf.band.leftState));
    EXPECT_TRUE (sameBits (a.shelf.band.rightState, b.shelf.band.rightState));
    EXPECT_EQ (a.lookahead.writeIndex, b.lookahead.writeIndex);
    EXPECT_EQ (a.listenDelay.writeIndex, b.listenDelay.writeIndex);
}
} // namespace AdaptiveBlockForm

TEST (AdaptiveBlockForm, GivesTheOutputMetersAndStateOfTheSampleBySampleForm)
{
    using namespace AdaptiveBlockForm;
    const ModeCase cases[] = {
        {"benchmark settings", [] (kvAdaptiveDeEsser&) {}},
        {"no lookahead, no hold",
         [] (kvAdaptiveDeEsser& d) { d.detector.sideChain.settings.attackMs = 0.0f; }},
        {"long attack and release, threshold, part reduction",
         [] (kvAdaptiveDeEsser& d)
         {
             d.detector.sideChain.settings.attackMs = 10.0f;
             d.detector.sideChain.settings.releaseMs = 100.0f;
             d.detector.thresholdDb = 9.0f;
             d.reduction = 40.0f;
         }},
        {"no reduction", [] (kvAdaptiveDeEsser& d) { d.reduction = 0.0f; }},
        {"unlinked detector", [] (kvAdaptiveDeEsser& d) { d.detector.sideChain.settings.link = false; }},
        {"listen",
         [] (kvAdaptiveDeEsser& d)
         {
             d.detector.scListen = true;
             d.detector.sideChain.settings.attackMs = 2.0f;
         }},
        {"bypass",
         [] (kvAdaptiveDeEsser& d)
         {
             d.bypass = true;
             d.detector.sideChain.settings.attackMs = 2.0f;
         }},
    };
    for (const float rate : {48000.0f, 384000.0f})
    {
        const auto left = material (1, rate), right = material (2, rate);
        for (const auto& c : cases)
            for (const int blockSize : {512, 61, 1})
            {
                SCOPED_TRACE (c.name + " at " + std::to_string (rate) + " Hz, blocks of " +
                              std::to_string (blockSize));
                auto blocks = deEsserWith (c, rate), samples = deEsserWith (c, rate);
                auto l = left, r = right;
                int mismatches = 0;
                for (int start = 0; start < length && mismatches == 0; start += blockSize)
                {
                    const int n = std::min (blockSize, length - start);
                    blocks->processBlock (Zorv::DspBlock{l.data() + start, r.data() + start, nullptr, n});
                    for (int i = start; i < start + n; ++i)
                    {
                        const auto at = static_cast<std::size_t> (i);
                        const auto y = samples->process ({left[at], right[at]});
                        mismatches += !sameBits (y.left, l[at]) || !sameBits (y.right, r[at]);
                    }
                    for (std::size_t m = 0; m < 3; ++m)
                        mismatches += !sameBits (blocks->blockPeaks[m], samples->blockPeaks[m]);
                    EXPECT_EQ (mismatches, 0) << "in the block from sample " << start;
                    blocks->publishPeakLevels();
                    samples->publishPeakLevels();
                }
                expectSameState (*blocks, *samples);
            }
    }
}

// The material makes the gain move, so that a match is not one of two flat
// lines: the shelf's gain falls well below 1 during the loud bursts and
// comes back near 1 in the quiet ones.
TEST (AdaptiveBlockForm, TheMaterialMovesTheGain)
{
    using namespace AdaptiveBlockForm;
    auto dsp = deEsserWith ({"benchmark settings", [] (kvAdaptiveDeEsser&) {}}, 48000.0f);
    auto l = material (1, 48000.0f), r = material (2, 48000.0f);
    float lowest = 1.0f, highest = 0.0f;
    for (int start = 0; start < 9000; start += 512)
    {
        dsp->processBlock (
            Zorv::DspBlock{l.data() + start, r.data() + start, nullptr, std::min (512, 9000 - start)});
        lowest = std::min (lowest, dsp->shelf.shelfGain);
        highest = std::max (highest, dsp->shelf.shelfGain);
    }
    EXPECT_LT (lowest, 0.3f);
    EXPECT_GT (highest, 0.9f);
}
