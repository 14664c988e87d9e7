#include "GateHost.h"
#include "LookaheadLatency.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using GateHost::RateCase;
using GateHost::Settings;

namespace
{
class GateLatency : public testing::TestWithParam<LookaheadLatency::Case>
{
};

std::string caseName (const testing::TestParamInfo<LookaheadLatency::Case>& info)
{
    return GateHost::rateCaseName (info.param.rate) + "_" + std::to_string (int (info.param.lookaheadMs)) +
           "ms";
}
} // namespace

// With the defaults the open gate passes the input unchanged, so an impulse
// marks the delay of the whole path: it must land exactly on the reported
// latency, the converter's 23 samples plus the lookahead.
TEST_P (GateLatency, AnImpulseComesOutAtTheReportedLatency)
{
    const auto c = GetParam();
    LookaheadLatency::expectAnImpulseAtTheLatency (KVGATE_BUNDLE, c, {{"Lookahead", c.lookaheadMs}});
}

INSTANTIATE_TEST_SUITE_P (RatesLookaheadsAndOversampling, GateLatency,
                          testing::ValuesIn (LookaheadLatency::cases ({0.0, 5.0, 10.0})), caseName);

namespace
{
class GateLookahead : public testing::TestWithParam<RateCase>
{
};

// Gain in dB of the first period of a burst that starts at start, against the
// input it carries, relative to the gain of a period once the gate has opened.
double firstPeriodGainDb (const Zorv::Host::Audio& in, const GateHost::Rendered& out, int start, int period)
{
    const int length = in.samples.getNumSamples(), delay = out.latency;
    return GateHost::windowGainDb (in, out.audio, 0, start + delay, period, delay) -
           GateHost::windowGainDb (in, out.audio, 0, length - 2 * period, period, delay);
}
} // namespace

// The detector hears the undelayed input: with lookahead the gate has opened
// by the time a burst reaches the output, where without it the burst's first
// cycle meets a gate still at its range.
TEST_P (GateLookahead, ABurstsFirstCyclePassesAtFullGain)
{
    const auto c = GetParam();
    const int start = int (0.1 * c.rate), length = start + int (0.1 * c.rate), period = 48;
    const auto in = GateHost::makeAudio (
        2, length, c.rate,
        [=] (int, int i)
        { return i < start ? 0.0f : float (0.5 * std::sin (2.0 * M_PI * (i - start) / period)); });
    const Settings settings{{"Threshold", -30.0}, {"Range", -60.0}, {"Attack", 1.0}};
    auto withLookahead = settings;
    withLookahead.push_back ({"Lookahead", 5.0});
    const auto ahead = GateHost::render (in, GateHost::optionsFor (c, withLookahead));
    ASSERT_EQ (ahead.audio.samples.getNumSamples(), length);
    EXPECT_EQ (ahead.latency, c.converterDelay() + int (std::floor (0.005 * c.rate)));
    // Without oversampling the whole period is open; the converter's filter
    // spreads the burst's own onset a little.
    EXPECT_NEAR (firstPeriodGainDb (in, ahead, start, period), 0.0, c.oversampling == 0 ? 0.01 : 0.1);

    const auto late = GateHost::render (in, GateHost::optionsFor (c, settings));
    EXPECT_LT (firstPeriodGainDb (in, late, start, period), -1.0);
}

INSTANTIATE_TEST_SUITE_P (RatesAndOversampling, GateLookahead, testing::ValuesIn (GateHost::rateCases()),
                          [] (const auto& info) { return GateHost::rateCaseName (info.param); });

namespace
{
class GateBypass : public testing::TestWithParam<RateCase>
{
};
} // namespace

// Bypass keeps time with the reported latency: it plays the input delayed by
// exactly the lookahead, and the lookahead line keeps running meanwhile, so
// switching bypass on and off mid-stream neither drops nor repeats a sample.
TEST_P (GateBypass, BypassPlaysTheInputDelayedByTheLatency)
{
    const auto c = GetParam();
    const int length = 64 * 512;
    const auto in = GateHost::noise (0.5, length, c.rate, 7);
    for (double lookaheadMs : {0.0, 5.0, 10.0})
    {
        SCOPED_TRACE (lookaheadMs);
        // The threshold is below the noise, so the gate is open at unity gain.
        auto options =
            GateHost::optionsFor (c, {{"Lookahead", lookaheadMs}, {"Threshold", -60.0}, {"Range", -40.0}});
        const auto open = GateHost::render (in, options);
        for (int block : {8, 24, 40})
        {
            options.timedSettings.push_back ({block, {"Bypass", 1.0}});
            options.timedSettings.push_back ({block + 8, {"Bypass", 0.0}});
        }
        const auto switched = GateHost::render (in, options);
        options.timedSettings.clear();
        options.settings.push_back ({"Bypass", 1.0});
        const auto bypassed = GateHost::render (in, options);
        ASSERT_EQ (bypassed.audio.samples.getNumSamples(), length);
        ASSERT_EQ (switched.audio.samples.getNumSamples(), length);
        EXPECT_EQ (bypassed.latency, open.latency);
        EXPECT_EQ (switched.latency, open.latency);

        // Past the gate's own opening the switched render plays, bit for bit,
        // what the open gate plays. While bypassed, that is the input delayed
        // by the latency; with oversampling the host's bypass may also skip
        // the converter's filter, so only the unbypassed stretches compare.
        const int delay = open.latency, blockSize = options.blockSize;
        const auto bypassedAt = [&] (int i)
        {
            const int block = i / blockSize;
            return block >= 8 && block < 48 && (block - 8) % 16 < 8;
        };
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < length; ++i)
            {
                const float delayedInput = i < delay ? 0.0f : in.samples.getSample (channel, i - delay);
                if (c.oversampling == 0)
                {
                    ASSERT_EQ (bypassed.audio.samples.getSample (channel, i), delayedInput) << i;
                    if (i >= 4 * blockSize)
                        ASSERT_EQ (open.audio.samples.getSample (channel, i), delayedInput) << i;
                }
                if (i >= 4 * blockSize && (c.oversampling == 0 || !bypassedAt (i)))
                    ASSERT_EQ (switched.audio.samples.getSample (channel, i),
                               open.audio.samples.getSample (channel, i))
                        << i;
            }
    }
}

INSTANTIATE_TEST_SUITE_P (RatesAndOversampling, GateBypass, testing::ValuesIn (GateHost::rateCases()),
                          [] (const auto& info) { return GateHost::rateCaseName (info.param); });
