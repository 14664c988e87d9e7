#include "DeEsserHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

using DeEsserHost::RateCase;

namespace
{
// The settled gain of the linear computer for a steady level e: threshold
// t = 10^(thresholdDb / 20), knee k = 10^(3 / 20), slope factor
// c = (1 - 1 / ratio) (0.70710677 - u^5) with u = 0.70710677 - (ratio - 3) / 18;
// the reduction is 0 below t / k, c / k up to t and c e / t above, the gain
// 1 / (1 + reduction).
double settledGain (double e, double thresholdDb, double ratio)
{
    const double t = std::pow (10.0, thresholdDb / 20.0), k = std::pow (10.0, 3.0 / 20.0);
    const double u = 0.70710677 - (ratio - 3.0) / 18.0;
    const double c = (1.0 - 1.0 / ratio) * (0.70710677 - std::pow (u, 5.0));
    const double r = e < t / k ? 0.0 : (e < t ? c / k : c * e / t);
    return 1.0 / (1.0 + r);
}

struct StaticCase
{
    double thresholdDb;
    double reduction;
    double levelDb; // the tone's peak level
};

struct StaticRun
{
    RateCase rate;
    StaticCase c;
};

void PrintTo (const StaticRun& r, std::ostream* os)
{
    DeEsserHost::PrintTo (r.rate, os);
    *os << ", threshold " << r.c.thresholdDb << " dB, reduction " << r.c.reduction << " %, level "
        << r.c.levelDb << " dB";
}

std::vector<StaticRun> staticRuns()
{
    const std::vector<StaticCase> cases = {
        {-10.0, 100.0, -20.0}, // below the knee
        {-10.0, 100.0, -12.0}, // inside the knee
        {-30.0, 100.0, -6.0},  {-30.0, 50.0, -6.0}, {-30.0, 25.0, -6.0}, {-30.0, 10.0, -6.0},
        {-30.0, 5.0, -6.0},    {-60.0, 100.0, 0.0}, {-20.0, 75.0, -3.0},
    };
    std::vector<StaticRun> runs;
    for (const auto& rate : DeEsserHost::rateCases())
        for (const auto& c : cases)
            runs.push_back ({rate, c});
    return runs;
}

std::string staticName (const testing::TestParamInfo<StaticRun>& info)
{
    const auto& c = info.param.c;
    return DeEsserHost::rateCaseName (info.param.rate) + "_Threshold" +
           std::to_string (int (-c.thresholdDb)) + "_Reduction" + std::to_string (int (c.reduction)) +
           "_Level" + std::to_string (int (-c.levelDb));
}

class DeEsserWideband : public testing::TestWithParam<StaticRun>
{
};

constexpr double centre = 4100.0;

// Settings that let a steady tone settle: the 10 ms lookahead is also the
// sensor's hold, which keeps the envelope at the tone's peaks.
DeEsserHost::Settings steadySettings (const char* mode, double thresholdDb, double reduction, double q = 1.0)
{
    auto settings = DeEsserHost::modeSettings (mode);
    settings.insert (settings.end(), {{"Frequency", centre},
                                      {"Q", q},
                                      {"Threshold", thresholdDb},
                                      {"Reduction", reduction},
                                      {"Lookahead", 10.0}});
    return settings;
}

double settledGainDb (const DeEsserHost::Rendered& out, const Zorv::Host::Audio& in, int channel)
{
    const int length = in.samples.getNumSamples(), window = int (0.1 * in.sampleRate);
    return DeEsserHost::gainDb (in, out.audio, channel, length - window, window);
}
} // namespace

// A tone at "Frequency" passes the detection band-pass at 0 dB, so its peak is
// the side chain's level: "Wideband" scales it by the computer's settled gain
// at the ratio Reduction / 100 x 20.
TEST_P (DeEsserWideband, AToneAtTheFrequencySettlesAtTheStaticGain)
{
    const auto r = GetParam();
    const double amplitude = std::pow (10.0, r.c.levelDb / 20.0);
    const double ratio = std::max (r.c.reduction / 100.0 * 20.0, 1.0);
    const double expectedDb = 20.0 * std::log10 (settledGain (amplitude, r.c.thresholdDb, ratio));
    const auto in = DeEsserHost::sine (amplitude, centre, int (0.5 * r.rate.rate), r.rate.rate);
    const auto out = DeEsserHost::render (
        in, DeEsserHost::optionsFor (r.rate, steadySettings ("Wideband", r.c.thresholdDb, r.c.reduction)));
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_NEAR (settledGainDb (out, in, channel), expectedDb, 0.03);
}

INSTANTIATE_TEST_SUITE_P (RatesAndOversampling, DeEsserWideband, testing::ValuesIn (staticRuns()),
                          staticName);

namespace
{
struct ModeCase
{
    const char* option;
    const char* reference; // the mode's name for deesser_reference.py
    double q;
};

struct ModeRun
{
    RateCase rate;
    ModeCase mode;
};

void PrintTo (const ModeRun& r, std::ostream* os)
{
    DeEsserHost::PrintTo (r.rate, os);
    *os << ", " << r.mode.reference << ", Q " << r.mode.q;
}

std::vector<ModeRun> modeRuns()
{
    const std::vector<ModeCase> modes = {
        {"Bell", "bell", 1.0},       {"Bell", "bell", 0.4},   {"Bell", "bell", 2.0},
        {"Shelf", "shelf", 1.0},     {"Shelf", "shelf", 2.0}, {"Bell", "listen", 1.0},
        {"Wideband", "listen", 0.4},
    };
    std::vector<ModeRun> runs;
    for (const auto& rate : DeEsserHost::rateCases())
        for (const auto& mode : modes)
            runs.push_back ({rate, mode});
    return runs;
}

std::string modeName (const testing::TestParamInfo<ModeRun>& info)
{
    return DeEsserHost::rateCaseName (info.param.rate) + "_" + info.param.mode.reference + "_Q" +
           std::to_string (int (std::lround (info.param.mode.q * 10.0))) + "tenths";
}

class DeEsserModes : public testing::TestWithParam<ModeRun>
{
};
} // namespace

// A lone tone at each of a table of frequencies: the detection band-pass sets
// its own settled gain g, which "Bell" applies as 1 - (1 - g) Hbp and "Shelf"
// as the high shelf at "Frequency" (against scipy's bilinear transform of its
// analog prototype); "SC Listen" plays the detection band-pass itself, the same
// in every mode.
TEST_P (DeEsserModes, ToneResponsesMatchTheirFormulas)
{
    const auto r = GetParam();
    const double thresholdDb = -30.0, reduction = 100.0, amplitude = 0.5;
    // Frequencies whose periods span no whole number of samples at either
    // rate, so that the sampled peaks of a tone reach its amplitude.
    const std::vector<double> freqs = {517.0, 1523.0, 3011.0, 3803.0, centre, 5021.0, 8087.0, 14929.0};
    const auto expected = DeEsserHost::reference (r.mode.reference, r.rate.dspRate(), centre, r.mode.q,
                                                  thresholdDb, reduction, amplitude, freqs);
    ASSERT_EQ (expected.size(), freqs.size());
    auto settings = steadySettings (r.mode.option, thresholdDb, reduction, r.mode.q);
    if (std::string (r.mode.reference) == "listen")
        settings.push_back ({"SC_Listen", 1.0});
    const auto options = DeEsserHost::optionsFor (r.rate, settings);
    for (size_t k = 0; k < freqs.size(); ++k)
    {
        const auto in = DeEsserHost::sine (amplitude, freqs[k], int (0.5 * r.rate.rate), r.rate.rate);
        const auto out = DeEsserHost::render (in, options);
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_NEAR (settledGainDb (out, in, channel), 20.0 * std::log10 (expected[k]), 0.05)
                << freqs[k] << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P (RatesAndOversampling, DeEsserModes, testing::ValuesIn (modeRuns()), modeName);
