#include "Multiband3Host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using Multiband3Host::Settings;

namespace
{
using Multiband3Host::RateCase;

using Response = std::complex<double>;

// The four one-pole sections of the two crossovers at one frequency.
struct Sections
{
    Response loLow, loHigh, hiLow, hiHigh;
};

// What is heard for a set of settings, in terms of the crossover sections.
struct Heard
{
    std::string name;
    double loXover, hiXover;
    Settings settings;
    std::function<Response (const Sections&)> expected;
};

const std::vector<Heard> heardCases = {
    {"DefaultsAllBands",
     200,
     4000,
     {},
     [] (const Sections& s) { return s.hiHigh + s.hiLow * s.loHigh + s.loLow; }},
    {"MovedCrossovers",
     1000,
     8000,
     {},
     [] (const Sections& s) { return s.hiHigh + s.hiLow * s.loHigh + s.loLow; }},
    // Hi Xover below Lo Xover: a narrower, attenuated Mid band, by the same sum.
    {"CrossedCrossovers",
     2000,
     500,
     {},
     [] (const Sections& s) { return s.hiHigh + s.hiLow * s.loHigh + s.loLow; }},
    {"SoloHigh", 200, 4000, {{"tg:Solo:High", 1}}, [] (const Sections& s) { return s.hiHigh; }},
    {"SoloMid", 200, 4000, {{"tg:Solo:Mid", 1}}, [] (const Sections& s) { return s.hiLow * s.loHigh; }},
    {"SoloLow", 200, 4000, {{"tg:Solo:Low", 1}}, [] (const Sections& s) { return s.loLow; }},
    {"SoloHighAndLow",
     200,
     4000,
     {{"tg:Solo:High", 1}, {"tg:Solo:Low", 1}},
     [] (const Sections& s) { return s.hiHigh + s.loLow; }},
    {"SoloMidAndLow",
     200,
     4000,
     {{"tg:Solo:Mid", 1}, {"tg:Solo:Low", 1}},
     [] (const Sections& s) { return s.hiLow * s.loHigh + s.loLow; }},
    {"MuteMid", 200, 4000, {{"tg:Mute:Mid", 1}}, [] (const Sections& s) { return s.hiHigh + s.loLow; }},
};

// scipy's responses of the one-pole sections at the rate the plug-in runs at.
std::vector<Sections> sections (double rate, double loXover, double hiXover, const std::vector<double>& freqs)
{
    const auto h = Multiband3Host::onePoleReference ({{1, loXover}, {3, loXover}, {1, hiXover}, {3, hiXover}},
                                                     rate, freqs);
    std::vector<Sections> result;
    for (size_t i = 0; i < h[0].size(); ++i)
        result.push_back ({h[0][i], h[1][i], h[2][i], h[3][i]});
    return result;
}

class Multiband3BandSum : public testing::TestWithParam<RateCase>
{
};
} // namespace

// At a level far below every band's knee the gains are exactly 1, so what is
// heard is the sum of the bands left in, as the crossover sections give it.
// With oversampling the bands run at the oversampled rate inside the
// converter, whose own response (measured with Bypass on) is divided out.
TEST_P (Multiband3BandSum, ResponseFollowsTheOnePoleCrossoversWithinFiveHundredthsOfADb)
{
    const auto r = GetParam();
    std::vector<double> freqs = {20, 50, 100, 200, 400, 1000, 2000, 4000, 6000, 10000, 15000};
    if (r.oversampling == 0)
        freqs.push_back (20000);
    const double dspRate = r.rate * (1 << r.oversampling);

    Multiband3Host::Options options;
    options.sampleRate = r.rate;
    options.settings = Settings{{"Oversampling", double (r.oversampling)}, {"Bypass", 1}};
    const auto converter = Multiband3Host::responses (freqs, options);
    ASSERT_EQ (converter.size(), freqs.size());
    std::map<std::pair<double, double>, std::vector<Sections>> references; // by crossover pair

    for (const auto& heard : heardCases)
    {
        SCOPED_TRACE (heard.name);
        options.settings = heard.settings;
        options.settings.push_back ({"Oversampling", double (r.oversampling)});
        options.settings.push_back ({"Lo_Xover", heard.loXover});
        options.settings.push_back ({"Hi_Xover", heard.hiXover});
        const auto measured = Multiband3Host::responses (freqs, options);
        auto& reference = references[{heard.loXover, heard.hiXover}];
        if (reference.empty())
            reference = sections (dspRate, heard.loXover, heard.hiXover, freqs);
        ASSERT_EQ (measured.size(), freqs.size());
        ASSERT_EQ (reference.size(), freqs.size());
        for (size_t i = 0; i < freqs.size(); ++i)
        {
            const Response expected = heard.expected (reference[i]);
            const Response ratio = measured[i] / converter[i] / expected;
            // 0.05 dB is a magnitude ratio of 1.0058; the same bound on the
            // complex ratio holds the phase to within 0.33 degrees.
            EXPECT_LT (std::abs (ratio - 1.0), 0.0058)
                << freqs[i] << " Hz: " << 20 * std::log10 (std::abs (measured[i] / converter[i])) << " dB, "
                << std::arg (measured[i] / converter[i]) << " rad; expected "
                << 20 * std::log10 (std::abs (expected)) << " dB, " << std::arg (expected) << " rad";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (RatesAndOversampling, Multiband3BandSum,
                          testing::Values (RateCase{44100, 0}, RateCase{48000, 0}, RateCase{44100, 1},
                                           RateCase{48000, 1}, RateCase{44100, 2}, RateCase{48000, 3}),
                          [] (const auto& info) { return Multiband3Host::rateCaseName (info.param); });
