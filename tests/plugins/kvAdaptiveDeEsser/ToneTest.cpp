#include "AdaptiveHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

using AdaptiveHost::RateCase;

namespace
{
struct ToneCase
{
    double thresholdDb;
    double reduction;
    std::vector<double> freqs; // lone tones, below and above the 4 kHz split
};

struct ToneRun
{
    RateCase rate;
    ToneCase tone;
};

void PrintTo (const ToneRun& r, std::ostream* os)
{
    AdaptiveHost::PrintTo (r.rate, os);
    *os << ", threshold " << r.tone.thresholdDb << " dB, reduction " << r.tone.reduction << " %";
}

// No cut below the knee, the knee's constant cut just below the split, a cut
// growing with the level ratio above it and the 24 dB floor; "Threshold"
// lowers the ratio, "Reduction" scales the gain's distance from 1.
std::vector<ToneCase> toneCases()
{
    return {
        {0.0, 100.0, {1000.0, 3500.0, 6000.0, 10000.0, 15000.0}},
        {12.0, 100.0, {3500.0, 6000.0, 10000.0, 15000.0}},
        {6.0, 50.0, {6000.0, 10000.0}},
        {0.0, 25.0, {3500.0, 6000.0, 15000.0}},
    };
}

std::vector<ToneRun> toneRuns()
{
    std::vector<ToneRun> runs;
    for (const auto& rate : AdaptiveHost::rateCases())
        for (const auto& tone : toneCases())
            runs.push_back ({rate, tone});
    return runs;
}

std::string runName (const testing::TestParamInfo<ToneRun>& info)
{
    return AdaptiveHost::rateCaseName (info.param.rate) + "_Threshold" +
           std::to_string (int (info.param.tone.thresholdDb)) + "_Reduction" +
           std::to_string (int (info.param.tone.reduction));
}

class AdaptiveTones : public testing::TestWithParam<ToneRun>
{
};
} // namespace

// A lone tone's cut depends on the ratio of its levels through the split's
// high-pass and low-pass, not on its level: at two levels 20 dB apart the
// settled gain is the same, and matches the shelf and gain computer of the
// reference at the DSP rate. The 10 ms attack is also the sensors' hold, which
// keeps their envelopes at the tone's peaks.
TEST_P (AdaptiveTones, ALoneToneIsCutByItsBandRatioAtAnyLevel)
{
    const auto r = GetParam();
    const double split = 4000.0;
    const auto expected =
        AdaptiveHost::reference (r.rate.dspRate(), split, r.tone.thresholdDb, r.tone.reduction, r.tone.freqs);
    ASSERT_EQ (expected.size(), r.tone.freqs.size());
    const int length = int (0.5 * r.rate.rate), window = int (0.1 * r.rate.rate);
    const auto options = AdaptiveHost::optionsFor (r.rate, {{"Frequency", split},
                                                            {"Threshold", r.tone.thresholdDb},
                                                            {"Reduction", r.tone.reduction},
                                                            {"Attack", 10.0}});
    for (size_t k = 0; k < r.tone.freqs.size(); ++k)
    {
        const double f = r.tone.freqs[k];
        SCOPED_TRACE (testing::Message()
                      << f << " Hz, level ratio " << expected[k].e << ", shelf gain " << expected[k].gain);
        const double expectedDb = 20.0 * std::log10 (expected[k].tone);
        double loudDb = 0.0;
        for (double amplitude : {0.5, 0.05})
        {
            const auto in = AdaptiveHost::sine (amplitude, f, length, r.rate.rate);
            const auto out = AdaptiveHost::render (in, options);
            ASSERT_EQ (out.audio.samples.getNumSamples(), length);
            for (int channel = 0; channel < 2; ++channel)
            {
                const double db = AdaptiveHost::gainDb (in, out.audio, channel, length - window, window);
                EXPECT_NEAR (db, expectedDb, 0.05) << "amplitude " << amplitude;
                if (amplitude == 0.5)
                    loudDb = db;
                else
                    EXPECT_NEAR (db, loudDb, 0.01) << "the quiet tone against the loud one";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (RatesAndOversampling, AdaptiveTones, testing::ValuesIn (toneRuns()), runName);
