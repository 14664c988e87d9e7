#include "../../dsp/FilterReference.h"
#include "GateHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using GateHost::RateCase;
using GateHost::Settings;

namespace
{
constexpr double xoverHz = 2000.0, rangeDb = -24.0, thresholdDb = -30.0;
constexpr double holdMs = 300.0, releaseMs = 200.0, hfHoldMs = 5.0, hfReleaseMs = 20.0;

// The high band holds and releases within 30 ms, the broadband gate only
// after 300 ms.
Settings dualBandSettings()
{
    return Settings{{"Dual_Band", 1.0},     {"Xover", xoverHz},    {"Threshold", thresholdDb},
                    {"Range", rangeDb},     {"Attack", 0.1},       {"Hold", holdMs},
                    {"Release", releaseMs}, {"HF_Hold", hfHoldMs}, {"HF_Release", hfReleaseMs}};
}

// scipy's case for the shelf of the dual-band mode: poles fixed at the
// crossover, both Qs 0.6, gain G above it.
std::string shelfCase (double rate, double gainDb, const std::vector<double>& freqs)
{
    return "shelf:poles," + Zorv::Test::numbers (rate, xoverHz, 0.6, 0.6, std::pow (10.0, gainDb / 20.0)) +
           "@" + Zorv::Test::frequencyList (freqs);
}

double magnitudeDb (Zorv::Test::Response h)
{
    return 20.0 * std::log10 (std::abs (h));
}

class GateDualBand : public testing::TestWithParam<RateCase>
{
};
} // namespace

// A tone drops below the threshold. Once the high band has closed and while
// the broadband gate still holds, the shelf alone cuts: 0 dB well below the
// crossover, the range well above it. Later both are closed: the range
// everywhere.
TEST_P (GateDualBand, TheShelfCutsAboveTheCrossoverWhileTheBroadbandGateHolds)
{
    const auto c = GetParam();
    const std::vector<double> freqs{100.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0, 16000.0};
    const auto expected = Zorv::Test::filterReference ({shelfCase (c.rate * c.factor(), rangeDb, freqs)});
    ASSERT_EQ (expected.size(), freqs.size());

    const int dropAt = int (0.25 * c.rate), length = dropAt + int (0.85 * c.rate);
    const int window = int (0.15 * c.rate);
    for (size_t k = 0; k < freqs.size(); ++k)
    {
        SCOPED_TRACE (freqs[k]);
        const auto in =
            GateHost::makeAudio (2, length, c.rate,
                                 [&] (int, int i)
                                 {
                                     return float (GateHost::amplitude (i < dropAt ? -6.0 : -40.0) *
                                                   std::sin (2.0 * M_PI * freqs[k] * i / c.rate));
                                 });
        const auto out = GateHost::render (in, GateHost::optionsFor (c, dualBandSettings()));
        ASSERT_EQ (out.audio.samples.getNumSamples(), length);
        const int delay = out.latency;
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto gainAfter = [&] (double ms)
            {
                return GateHost::windowGainDb (
                    in, out.audio, channel, dropAt + GateHost::samplesIn (ms, c.rate) + delay, window, delay);
            };
            // The open gate's own gain, which the converter's pass band moves
            // a little with oversampling, is the reference.
            const double open = gainAfter (-200.0);
            EXPECT_NEAR (open, 0.0, c.oversampling == 0 ? 1e-3 : 0.2);
            EXPECT_NEAR (gainAfter (100.0) - open, magnitudeDb (expected[k]), 0.05);
            EXPECT_NEAR (gainAfter (650.0) - open, rangeDb, 0.05);
        }
    }
}

// The band above the crossover closes on the HF times: after the HF hold its
// gain falls by 20 dB per HF release time, through the shelf, while the band
// below stays open.
TEST_P (GateDualBand, TheHighBandClosesOnItsOwnHoldAndRelease)
{
    const auto c = GetParam();
    // A quarter-rate tone at 45 degrees has the same magnitude on every sample,
    // so the 1 ms peak sensor falls from it by exactly 2200 / fs nepers per
    // sample: the first sample below the threshold follows from the levels.
    // Upsampled, the tone also has samples at its crests.
    const double loudDb = -20.0,
                 peakDb = loudDb - (c.oversampling == 0 ? 20.0 * std::log10 (std::sqrt (2.0)) : 0.0);
    const int below = int (
        std::ceil ((peakDb - thresholdDb) / (20.0 * std::log10 (M_E)) / (2200.0 / (c.rate * c.factor()))));
    // It stays open for the hold's samples less one, then releases.
    const double releaseStartMs =
        (below + std::round (hfHoldMs * 0.001 * c.rate * c.factor()) - 1.0) / (c.rate * c.factor()) * 1000.0;
    const auto hfGainDb = [&] (double ms)
    { return std::max (rangeDb, -20.0 * std::max (0.0, ms - releaseStartMs) / hfReleaseMs); };

    const std::vector<double> points{2.0, 8.0, 12.0, 16.0, 20.0, 24.0, 32.0, 60.0, 200.0};
    std::vector<std::string> cases;
    for (double t : points)
        cases.push_back (shelfCase (c.rate * c.factor(), hfGainDb (t), {c.rate / 4.0, 200.0}));
    const auto expected = Zorv::Test::filterReference (cases);
    ASSERT_EQ (expected.size(), 2 * points.size());

    const int dropAt = int (0.2 * c.rate), length = dropAt + int (0.3 * c.rate);
    const auto high = GateHost::steppedTone (c.rate, length, {dropAt}, {loudDb, -40.0});
    const auto low =
        GateHost::makeAudio (2, length, c.rate,
                             [&] (int, int i)
                             {
                                 return float (GateHost::amplitude (i < dropAt ? loudDb : -40.0) *
                                               std::sin (2.0 * M_PI * 200.0 * i / c.rate));
                             });
    const auto highOut = GateHost::render (high, GateHost::optionsFor (c, dualBandSettings()));
    const auto lowOut = GateHost::render (low, GateHost::optionsFor (c, dualBandSettings()));
    ASSERT_EQ (highOut.audio.samples.getNumSamples(), length);
    ASSERT_EQ (lowOut.audio.samples.getNumSamples(), length);

    // 1 ms of the high tone (whole periods) and one period of the low one,
    // centred on each point.
    const int highWindow = 4 * int (std::lround (c.rate / 4000.0)),
              lowWindow = int (std::lround (c.rate / 200.0));
    for (size_t p = 0; p < points.size(); ++p)
    {
        SCOPED_TRACE (points[p]);
        const int at = dropAt + GateHost::samplesIn (points[p], c.rate);
        EXPECT_NEAR (GateHost::windowGainDb (high, highOut.audio, 0, at + highOut.latency - highWindow / 2,
                                             highWindow, highOut.latency),
                     magnitudeDb (expected[2 * p]), 0.2);
        EXPECT_NEAR (GateHost::windowGainDb (low, lowOut.audio, 0, at + lowOut.latency - lowWindow / 2,
                                             lowWindow, lowOut.latency),
                     magnitudeDb (expected[2 * p + 1]), 0.1);
    }
}

INSTANTIATE_TEST_SUITE_P (RatesAndOversampling, GateDualBand,
                          testing::Values (RateCase{44100.0, 0}, RateCase{48000.0, 0}, RateCase{48000.0, 1}),
                          [] (const auto& info) { return GateHost::rateCaseName (info.param); });
