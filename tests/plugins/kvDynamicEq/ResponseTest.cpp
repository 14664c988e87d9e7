#include "DynamicEqHost.h"
#include "PythonReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

using DynamicEqHost::knob;
using DynamicEqHost::member;
using DynamicEqHost::Settings;

namespace
{
using Response = std::complex<double>;

struct Band
{
    double freq, q, gainDb;
};

struct Switches
{
    bool solo[4], bypass[4];
};

// A linear case: band settings, solo and bypass switches, and what the output
// must be, written from the rules for mixing the bands: dry x input plus, per
// band, weight[k] x a factor of the band signal.
struct LinearCase
{
    const char* name;
    Band bands[4];
    Switches switches;
    double dry;
    double contribution[4]; // of each band-pass signal
};

double weight (double gainDb)
{
    return std::pow (10.0, gainDb / 20.0);
}

// The host parameter's default: the step of 0.01 nearest the record's 0.707.
// A band left at it is not set.
constexpr double defaultQ = 0.71;

// Without solo a band adds (weight - 1) y, or nothing when bypassed; with solo
// the dry input goes, a soloed band adds weight y, or y when also bypassed.
const Band spread[4]{{150, 0.5, 12}, {700, 2, -9}, {3000, 4, 6}, {9000, 10, -15}};
const LinearCase linearCases[] = {
    {"FourBandsBoostAndCut",
     {spread[0], spread[1], spread[2], spread[3]},
     {},
     1,
     {weight (12) - 1, weight (-9) - 1, weight (6) - 1, weight (-15) - 1}},
    {"DefaultQ",
     {{100, defaultQ, 0}, {500, defaultQ, 6}, {2000, defaultQ, 0}, {10000, defaultQ, -20}},
     {},
     1,
     {0, weight (6) - 1, 0, weight (-20) - 1}},
    {"SoloHigh",
     {spread[0], spread[1], spread[2], spread[3]},
     {{0, 0, 0, 1}, {}},
     0,
     {0, 0, 0, weight (-15)}},
    {"SoloHighBypassHigh",
     {spread[0], spread[1], spread[2], spread[3]},
     {{0, 0, 0, 1}, {0, 0, 0, 1}},
     0,
     {0, 0, 0, 1}},
    {"SoloTwoBypassOneOfThemAndAnother",
     {spread[0], spread[1], spread[2], spread[3]},
     {{1, 0, 1, 0}, {0, 1, 1, 0}},
     0,
     {weight (12), 0, 1, 0}},
    {"BypassLow",
     {spread[0], spread[1], spread[2], spread[3]},
     {{}, {1, 0, 0, 0}},
     1,
     {0, weight (-9) - 1, weight (6) - 1, weight (-15) - 1}},
    {"BypassAll", {spread[0], spread[1], spread[2], spread[3]}, {{}, {1, 1, 1, 1}}, 1, {0, 0, 0, 0}},
};

struct ResponseCase
{
    LinearCase c;
    double rate;
};

std::string caseName (const testing::TestParamInfo<ResponseCase>& info)
{
    return std::string (info.param.c.name) + "_" + std::to_string (int (info.param.rate)) + "Hz";
}

void PrintTo (const ResponseCase& r, std::ostream* os)
{
    *os << r.c.name << " at " << r.rate << " Hz";
}

std::vector<ResponseCase> responseCases()
{
    std::vector<ResponseCase> cases;
    for (double rate : {44100.0, 48000.0})
        for (const auto& c : linearCases)
            cases.push_back ({c, rate});
    return cases;
}

// scipy's response of dry + sum contribution[k] x band-pass[k] (dyneq_reference.py).
std::vector<Response> reference (const ResponseCase& r, const std::vector<double>& freqs)
{
    std::ostringstream command;
    command.precision (17);
    command << "/usr/bin/python3 '" << DYNEQ_REFERENCE << "' " << r.rate << " " << r.c.dry << " '";
    for (int k = 0; k < 4; ++k)
        command << r.c.bands[k].freq << "," << r.c.bands[k].q << "," << r.c.contribution[k] << ";";
    command << "' ";
    for (size_t i = 0; i < freqs.size(); ++i)
        command << (i ? "," : "") << freqs[i];
    return PythonReference::complexes (command.str());
}

class DynamicEqLinearResponse : public testing::TestWithParam<ResponseCase>
{
};
} // namespace

// An impulse small enough that no band signal reaches its knee (0.2 x a peak
// band-pass tap of at most 0.5) leaves every side-chain gain at 1: the impulse
// response is then the fixed mix of band-pass filters, and its spectrum must be
// scipy's.
TEST_P (DynamicEqLinearResponse, ImpulseResponseMatchesTheMixOfBandPasses)
{
    const auto r = GetParam();
    const double height = 0.2;
    const int length = int (r.rate); // the slowest band decays by e^-60 in it
    const auto in = DynamicEqHost::makeAudio (2, length, r.rate,
                                              [=] (int, int i) { return i == 0 ? float (height) : 0.0f; });

    DynamicEqHost::Options options;
    options.sampleRate = r.rate;
    for (int k = 0; k < 4; ++k)
    {
        options.settings.push_back ({knob (k, "Freq"), r.c.bands[k].freq});
        if (r.c.bands[k].q != defaultQ)
            options.settings.push_back ({knob (k, "Q"), r.c.bands[k].q});
        options.settings.push_back ({knob (k, "Gain"), r.c.bands[k].gainDb});
        options.settings.push_back ({member ("Solo", k), r.c.switches.solo[k] ? 1.0 : 0.0});
        options.settings.push_back ({member ("Bypass", k), r.c.switches.bypass[k] ? 1.0 : 0.0});
    }
    const auto out = DynamicEqHost::render (in, options);
    ASSERT_EQ (out.audio.samples.getNumSamples(), length);
    EXPECT_EQ (out.latency, 0);

    std::vector<double> freqs;
    for (double f = 20.0; f < 0.45 * r.rate; f *= 1.25)
        freqs.push_back (f);
    for (const auto& band : r.c.bands)
        freqs.push_back (band.freq);
    const auto expected = reference (r, freqs);
    ASSERT_EQ (expected.size(), freqs.size());

    for (int channel = 0; channel < 2; ++channel)
    {
        const float* y = out.audio.samples.getReadPointer (channel);
        for (size_t i = 0; i < freqs.size(); ++i)
        {
            Response measured = 0.0, phasor = 1.0;
            const Response step = std::polar (1.0, -2.0 * M_PI * freqs[i] / r.rate);
            for (int n = 0; n < length; ++n, phasor *= step)
                measured += double (y[n]) * phasor;
            measured /= height;
            EXPECT_LT (std::abs (measured - expected[i]), 1e-4 + 1e-4 * std::abs (expected[i]))
                << "channel " << channel << " at " << freqs[i] << " Hz: " << measured << " against "
                << expected[i];
        }
    }
}

INSTANTIATE_TEST_SUITE_P (SoloAndBypass, DynamicEqLinearResponse, testing::ValuesIn (responseCases()),
                          caseName);

namespace
{
struct ToneCase
{
    double rate;
    int oversampling; // the "Oversampling" choice: 0 off, 1..3 for 2x, 4x, 8x
};

std::string toneName (const testing::TestParamInfo<ToneCase>& info)
{
    return std::to_string (int (info.param.rate)) + "Hz_" +
           (info.param.oversampling == 0 ? std::string ("NoOversampling")
                                         : std::to_string (1 << info.param.oversampling) + "x");
}

void PrintTo (const ToneCase& c, std::ostream* os)
{
    *os << c.rate << " Hz, oversampling choice " << c.oversampling;
}

class DynamicEqBandGain : public testing::TestWithParam<ToneCase>
{
};
} // namespace

// At its own frequency a band-pass passes the tone unchanged, so a band's
// "Gain" is the whole boost or cut there: 1 + (weight - 1) x 1. A tone of 0.1
// stays below every knee, and the other bands add nothing at any level.
TEST_P (DynamicEqBandGain, ATonesGainAtItsBandsFrequencyIsTheBandsGain)
{
    const auto c = GetParam();
    const double freqs[4]{100, 500, 2000, 10000};
    const int length = int (c.rate / 2), measured = int (c.rate / 4); // 25 periods of 100 Hz
    for (int band = 0; band < 4; ++band)
        for (double gainDb : {-20.0, -6.0, 6.0, 20.0})
        {
            SCOPED_TRACE (DynamicEqHost::bands[size_t (band)] + " " + std::to_string (gainDb) + " dB");
            DynamicEqHost::Options options;
            options.sampleRate = c.rate;
            options.settings =
                Settings{{knob (band, "Gain"), gainDb}, {"Oversampling", double (c.oversampling)}};
            DynamicEqHost::silenceOtherBands (options.settings, band);
            const auto in = DynamicEqHost::sine (0.1, freqs[band], length, c.rate);
            const auto out = DynamicEqHost::render (in, options);
            ASSERT_EQ (out.audio.samples.getNumSamples(), length);
            for (int channel = 0; channel < 2; ++channel)
                EXPECT_NEAR (DynamicEqHost::gainDb (in, out.audio, channel, length - measured, measured),
                             gainDb, 0.1);
        }
}

INSTANTIATE_TEST_SUITE_P (RatesAndOversampling, DynamicEqBandGain,
                          testing::Values (ToneCase{44100, 0}, ToneCase{48000, 0}, ToneCase{44100, 1},
                                           ToneCase{48000, 2}, ToneCase{48000, 3}),
                          toneName);
