#include "GateHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using GateHost::RateCase;
using GateHost::Settings;

namespace
{
class GateTiming : public testing::TestWithParam<RateCase>
{
};

// The one-pole coefficient per host sample that makes ms the 10 to 90 percent
// time: exp(-2200 / (fs ms)), the same per host sample at any oversampling.
double attackCoefficient (double rate, double ms)
{
    return std::exp (-2200.0 / (rate * ms));
}
} // namespace

// A loud tone drops below the threshold: the gain stays at 0 dB through the
// hold, then falls by 20 dB per release time until it rests at the range.
TEST_P (GateTiming, HoldThenReleaseFallsAtTheReleaseRateToTheRange)
{
    const auto c = GetParam();
    const double holdMs = 75.0, releaseMs = 200.0, rangeDb = -60.0;
    const int stepAt = int (0.5 * c.rate), length = stepAt + int (c.rate);
    const auto in = GateHost::steppedTone (c.rate, length, {stepAt}, {-6.0, -40.0});
    const auto out = GateHost::render (in, GateHost::optionsFor (c, {{"Threshold", -20.0},
                                                                     {"Range", rangeDb},
                                                                     {"Attack", 0.01},
                                                                     {"Hold", holdMs},
                                                                     {"Release", releaseMs}}));
    ASSERT_EQ (out.audio.samples.getNumSamples(), length);
    ASSERT_EQ (out.latency, c.converterDelay());
    const int delay = out.latency;

    // With oversampling the converter's pass band moves the level a little:
    // the open gate's own gain is the reference, measured over 1 ms windows.
    const int window = GateHost::samplesIn (1.0, c.rate);
    const auto measured = [&] (int at)
    {
        if (c.oversampling == 0)
            return GateHost::sampleGainDb (in, out.audio, at);
        return GateHost::windowGainDb (in, out.audio, 0, at + delay - window / 2, window, delay);
    };
    const double open = measured (stepAt - GateHost::samplesIn (10.0, c.rate));
    EXPECT_NEAR (open, 0.0, c.oversampling == 0 ? 1e-6 : 0.05);

    for (double t = 50.0; t <= 900.0; t += 50.0)
    {
        SCOPED_TRACE (t);
        const double expected = std::max (t < holdMs ? 0.0 : -20.0 * (t - holdMs) / releaseMs, rangeDb);
        EXPECT_NEAR (measured (stepAt + GateHost::samplesIn (t, c.rate)) - open, expected, 0.2);
    }
}

// A tone rising above the threshold opens the gate from the range: the gain in
// dB approaches 0 as range c^(n + 1) on the n-th sample after the step.
TEST_P (GateTiming, OpeningFollowsTheAttackSampleBySample)
{
    const auto c = GetParam();
    // Times of a few samples only without oversampling, which would spread them.
    for (double attackMs :
         c.oversampling == 0 ? std::vector<double>{0.1, 1.0, 10.0} : std::vector<double>{2.0, 10.0})
    {
        SCOPED_TRACE (attackMs);
        const int stepAt = int (0.5 * c.rate),
                  length = stepAt + GateHost::samplesIn (8.0 * attackMs, c.rate) + 64;
        const auto in = GateHost::steppedTone (c.rate, length, {stepAt}, {-40.0, -6.0});
        const auto out = GateHost::render (in, GateHost::optionsFor (c, {{"Threshold", -20.0},
                                                                         {"Range", -60.0},
                                                                         {"Attack", attackMs},
                                                                         {"Hold", 50.0},
                                                                         {"Release", 200.0}}));
        ASSERT_EQ (out.audio.samples.getNumSamples(), length);
        const double coef = attackCoefficient (c.rate, attackMs);
        if (c.oversampling == 0)
        {
            // Closed at the range; the release steps below it are 1/9600 dB.
            const double closed = GateHost::sampleGainDb (in, out.audio, stepAt - 1);
            EXPECT_NEAR (closed, -60.0, 0.01);
            for (int n = 0; stepAt + n < length; ++n)
                ASSERT_NEAR (GateHost::sampleGainDb (in, out.audio, stepAt + n),
                             closed * std::pow (coef, n + 1),
                             1e-3 + 1e-4 * std::fabs (closed) * std::pow (coef, n + 1))
                    << n;
        }
        else
        {
            // The converter spreads a step over a few dozen samples: from one
            // attack time on, 1 ms windows against the mean square of the
            // expected gains over the same window.
            const int delay = out.latency, window = GateHost::samplesIn (1.0, c.rate);
            for (double t = attackMs; t <= 6.0 * attackMs; t += attackMs)
            {
                SCOPED_TRACE (t);
                const int at = stepAt + GateHost::samplesIn (t, c.rate) - window / 2;
                double meanSquare = 0.0;
                for (int n = at - stepAt; n < at - stepAt + window; ++n)
                    meanSquare += std::pow (10.0, -6.0 * std::pow (coef, n + 1)) / window;
                EXPECT_NEAR (GateHost::windowGainDb (in, out.audio, 0, at + delay, window, delay),
                             10.0 * std::log10 (meanSquare), 0.2);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (RatesAndOversampling, GateTiming, testing::ValuesIn (GateHost::rateCases()),
                          [] (const auto& info) { return GateHost::rateCaseName (info.param); });

// The gate starts closed at -100 dB and opens with the attack smoothing from
// its first sample on: with the defaults (0 dB range) the first output is the
// input at -100 c dB, not at -100 dB.
TEST (GateTiming, FirstOutputsAfterResetRiseFromMinus100Db)
{
    for (double rate : {44100.0, 48000.0})
    {
        SCOPED_TRACE (rate);
        const int length = 512;
        const auto in = GateHost::steppedTone (rate, length, {}, {-6.0});
        GateHost::Options options;
        options.sampleRate = rate;
        const auto out = GateHost::render (in, options);
        ASSERT_EQ (out.audio.samples.getNumSamples(), length);
        const double coef = attackCoefficient (rate, 0.1);
        for (int n = 0; n < 64; ++n)
        {
            const double expected = -100.0 * std::pow (coef, n + 1);
            ASSERT_NEAR (GateHost::sampleGainDb (in, out.audio, n), expected,
                         1e-3 + 1e-5 * std::fabs (expected))
                << n;
        }
        EXPECT_GT (GateHost::sampleGainDb (in, out.audio, 0), -70.0); // far above 1e-5
        // Settled: the defaults pass the input unchanged.
        for (int n = 400; n < length; ++n)
            ASSERT_EQ (out.audio.samples.getSample (1, n), in.samples.getSample (1, n)) << n;
    }
}
