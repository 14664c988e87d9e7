#include "AdaptiveHost.h"
#include "LookaheadLatency.h"
#include "kvAdaptiveDeEsser.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class AdaptiveLatency : public testing::TestWithParam<LookaheadLatency::Case>
{
};

class AdaptiveKeepsTime : public testing::TestWithParam<BundleHost::RateCase>
{
};
} // namespace

// The lookahead is the attack time. At "Reduction" 0 the shelf is flat, so an
// impulse marks the delay of the whole path: it must land exactly on the
// reported latency, the converter's 23 samples plus the lookahead in whole
// host samples.
TEST_P (AdaptiveLatency, AnImpulseComesOutAtTheReportedLatency)
{
    const auto c = GetParam();
    LookaheadLatency::expectAnImpulseAtTheLatency (KVADAPTIVEDEESSER_BUNDLE, c,
                                                   {{"Attack", c.lookaheadMs}, {"Reduction", 0.0}}, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P (RatesAttacksAndOversampling, AdaptiveLatency,
                          testing::ValuesIn (LookaheadLatency::cases ({0.0, 0.1, 2.5, 7.3, 10.0})),
                          LookaheadLatency::tenthsName);

// Each "Attack" change moves the lookahead, and the host learns the new
// latency from the very next block.
TEST (AdaptiveLatencyChange, TheHostIsToldAtTheNextBlock)
{
    LookaheadLatency::expectEachChangeReportedAtTheNextBlock (KVADAPTIVEDEESSER_BUNDLE, "Attack", 0.1,
                                                              {5.0, 0.0, 10.0, 1.3});
}

// Bypass plays the input delayed by exactly the latency, bit for bit, and the
// lookahead line runs on meanwhile, so that switching it off and on neither
// drops nor repeats a sample and nothing stale comes back. SC Listen plays the
// detector's high band in time with the audio: one lookahead later than
// without lookahead.
TEST_P (AdaptiveKeepsTime, BypassAndListenKeepTimeWithTheLatency)
{
    LookaheadLatency::expectBypassAndListenKeepTime (KVADAPTIVEDEESSER_BUNDLE, GetParam(), "Attack", {});
}

INSTANTIATE_TEST_SUITE_P (RatesAndOversampling, AdaptiveKeepsTime,
                          testing::ValuesIn (BundleHost::rateCases()),
                          [] (const auto& info) { return BundleHost::rateCaseName (info.param); });

// The object's own bypass path, which the processor runs under the host's
// bypass, keeps time too: the input delayed by the latency it reports, from a
// line that was fed before the switch.
TEST (AdaptiveOwnBypass, PlaysTheInputDelayedByItsLatency)
{
    const auto dsp = std::make_unique<kvAdaptiveDeEsser>();
    dsp->detector.sideChain.settings.attackMs = 2.0f;
    dsp->reset (48000.0f);
    ASSERT_EQ (dsp->latencySamples, 96);
    const auto input = [] (int i) {
        return Zorv::Stereo<float>{0.001f * float (i % 101), -0.002f * float (i % 37)};
    };
    for (int i = 0; i < 500; ++i)
        dsp->process (input (i));
    dsp->bypass = true;
    for (int i = 500; i < 1000; ++i)
    {
        const auto out = dsp->process (input (i));
        ASSERT_EQ (out.left, input (i - 96).left) << i;
        ASSERT_EQ (out.right, input (i - 96).right) << i;
    }
}
