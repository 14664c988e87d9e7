#include "CompressorHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

using CompressorHost::Settings;

namespace
{
struct LatencyCase
{
    double rate;
    double lookaheadMs;
    int oversampling; // index of the "Oversampling" choice: 0 off, 1..3 for 2x, 4x, 8x
};

std::string caseName (const testing::TestParamInfo<LatencyCase>& info)
{
    const auto& c = info.param;
    return std::to_string (int (c.rate)) + "Hz_" + std::to_string (int (c.lookaheadMs)) + "ms_" +
           (c.oversampling == 0 ? std::string ("NoOversampling")
                                : std::to_string (1 << c.oversampling) + "x");
}

void PrintTo (const LatencyCase& c, std::ostream* os)
{
    *os << c.rate << " Hz, lookahead " << c.lookaheadMs << " ms, oversampling choice " << c.oversampling;
}

class CompressorLatency : public testing::TestWithParam<LatencyCase>
{
};
} // namespace

// An impulse well below the knee passes with unit gain, so its peak marks the
// delay of the whole path: it must land exactly on the latency the plug-in
// reports, which without oversampling is the lookahead in samples.
TEST_P (CompressorLatency, AnImpulseComesOutAtTheReportedLatency)
{
    const auto c = GetParam();
    const int at = 3000, length = 8000;
    const float height = 0.1f;
    const auto in =
        CompressorHost::makeAudio (2, length, c.rate, [=] (int, int i) { return i == at ? height : 0.0f; });
    CompressorHost::Options options;
    options.sampleRate = c.rate;
    options.settings =
        Settings{{"Lookahead", c.lookaheadMs}, {"Oversampling", double (c.oversampling)}, {"Softclip", 0.0}};
    const auto out = CompressorHost::render (in, options);
    ASSERT_EQ (out.audio.samples.getNumSamples(), length);

    const int factor = 1 << c.oversampling;
    const int lookaheadSamples = int (std::floor (c.lookaheadMs * 0.001 * c.rate * factor));
    EXPECT_EQ (out.latency, (c.oversampling > 0 ? 23 : 0) + lookaheadSamples / factor);

    for (int channel = 0; channel < 2; ++channel)
    {
        const float* y = out.audio.samples.getReadPointer (channel);
        int peak = 0;
        for (int i = 1; i < length; ++i)
            if (std::fabs (y[i]) > std::fabs (y[peak]))
                peak = i;
        EXPECT_EQ (peak, at + out.latency);
        if (c.oversampling == 0)
        {
            for (int i = 0; i < length; ++i)
                EXPECT_EQ (y[i], i == peak ? height : 0.0f) << i;
        }
        else
        {
            // A whole-sample delay keeps the band-limited impulse symmetric
            // about its peak; half a sample more would split the peak.
            EXPECT_NEAR (y[peak - 1], y[peak + 1], 1e-3f * height);
            EXPECT_GT (y[peak], 0.5f * height); // the converter spreads it
        }
    }
}

std::vector<LatencyCase> latencyCases()
{
    std::vector<LatencyCase> cases;
    for (double rate : {44100.0, 48000.0})
        for (double lookaheadMs : {0.0, 5.0, 10.0})
            for (int oversampling : {0, 1, 2, 3})
                cases.push_back ({rate, lookaheadMs, oversampling});
    return cases;
}

INSTANTIATE_TEST_SUITE_P (RatesLookaheadsAndOversampling, CompressorLatency,
                          testing::ValuesIn (latencyCases()), caseName);

// The side chain sees the undelayed input: by the time a burst reaches the
// output its gain has settled, where without lookahead the burst's start
// passes before the detector reacts.
TEST (CompressorLatency, LookaheadLetsTheGainSettleBeforeABurstReachesTheOutput)
{
    const double rate = 48000.0;
    const int start = 4800, length = 24000, period = 12;
    const auto in = CompressorHost::makeAudio (
        2, length, rate,
        [=] (int, int i) { return i < start ? 0.0f : float (std::sin (2.0 * M_PI * (i - start) / period)); });
    const auto firstPeriodGain = [&] (double lookaheadMs)
    {
        CompressorHost::Options options;
        options.sampleRate = rate;
        options.settings =
            Settings{{"Lookahead", lookaheadMs}, {"Threshold", -30.0}, {"Ratio", 10.0}, {"Knee", 0.0},
                     {"Peak_Hold", 2.0},         {"Softclip", 0.0}};
        const auto out = CompressorHost::render (in, options);
        const int delay = out.latency;
        EXPECT_EQ (delay, int (lookaheadMs * 48));
        // Output against the input it carries, delayed by the latency.
        double inSquares = 0.0, outSquares = 0.0, settledIn = 0.0, settledOut = 0.0;
        for (int i = 0; i < period; ++i)
        {
            inSquares += std::pow (in.samples.getSample (0, start + i), 2.0);
            outSquares += std::pow (out.audio.samples.getSample (0, start + delay + i), 2.0);
            settledIn += std::pow (in.samples.getSample (0, length - 2 * period - delay + i), 2.0);
            settledOut += std::pow (out.audio.samples.getSample (0, length - 2 * period + i), 2.0);
        }
        return 10.0 * std::log10 (outSquares / inSquares) - 10.0 * std::log10 (settledOut / settledIn);
    };
    const double withLookahead = firstPeriodGain (5.0), without = firstPeriodGain (0.0);
    // Within what the side-chain high-pass's own onset transient moves the level.
    EXPECT_NEAR (withLookahead, 0.0, 0.1);
    EXPECT_GT (without, 1.0); // the control: without lookahead the onset is louder
}
