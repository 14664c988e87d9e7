#include "DeEsserHost.h"
#include "LookaheadLatency.h"
#include "kvDeEsser.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
DeEsserHost::Settings withLookahead (double ms)
{
    auto settings = DeEsserHost::modeSettings ("Wideband");
    settings.push_back ({"Lookahead", ms});
    return settings;
}

class DeEsserLatency : public testing::TestWithParam<LookaheadLatency::Case>
{
};

class DeEsserKeepsTime : public testing::TestWithParam<BundleHost::RateCase>
{
};
} // namespace

// In "Wideband" mode an impulse far below the threshold passes at a gain of
// exactly 1, so it marks the delay of the whole path: it must land exactly on
// the reported latency, the converter's 23 samples plus the lookahead in whole
// host samples.
TEST_P (DeEsserLatency, AnImpulseComesOutAtTheReportedLatency)
{
    const auto c = GetParam();
    LookaheadLatency::expectAnImpulseAtTheLatency (KVDEESSER_BUNDLE, c, withLookahead (c.lookaheadMs));
}

INSTANTIATE_TEST_SUITE_P (RatesLookaheadsAndOversampling, DeEsserLatency,
                          testing::ValuesIn (LookaheadLatency::cases ({0.0, 0.1, 2.5, 7.3, 10.0})),
                          LookaheadLatency::tenthsName);

// Each "Lookahead" change is a latency change the host learns from the very
// next block.
TEST (DeEsserLatencyChange, TheHostIsToldAtTheNextBlock)
{
    LookaheadLatency::expectEachChangeReportedAtTheNextBlock (KVDEESSER_BUNDLE, "Lookahead", 1.0,
                                                              {5.0, 0.0, 10.0, 1.3});
}

// Bypass plays the input delayed by exactly the latency, bit for bit, and the
// lookahead line runs on meanwhile, so that switching it off and on neither
// drops nor repeats a sample and nothing stale comes back. SC Listen plays
// the detection band in time with the audio: one lookahead later than without
// lookahead.
TEST_P (DeEsserKeepsTime, BypassAndListenKeepTimeWithTheLatency)
{
    LookaheadLatency::expectBypassAndListenKeepTime (KVDEESSER_BUNDLE, GetParam(), "Lookahead",
                                                     {{"Threshold", -30.0}});
}

INSTANTIATE_TEST_SUITE_P (RatesAndOversampling, DeEsserKeepsTime, testing::ValuesIn (BundleHost::rateCases()),
                          [] (const auto& info) { return BundleHost::rateCaseName (info.param); });

// The object's own bypass path, which the processor runs under the host's
// bypass, keeps time too: the input delayed by the latency it reports, from a
// line that was fed before the switch.
TEST (DeEsserOwnBypass, PlaysTheInputDelayedByItsLatency)
{
    const auto dsp = std::make_unique<kvDeEsser>();
    dsp->lookahead.delayMs = 2.0f;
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
