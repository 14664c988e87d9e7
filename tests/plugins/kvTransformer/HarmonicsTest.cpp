#include "TransformerHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using namespace TransformerHost;

// A sine of amplitude E into the clip y = e - 1.25 g^3 + 0.375 g^5, g = e / 1.875,
// by sin^3 = (3 sin - sin 3) / 4 and sin^5 = (10 sin - 5 sin 3 + sin 5) / 16:
//   fundamental  E - (15 / 16) G^3 + (15 / 64) G^5,  G = E / 1.875
//   third        (5 / 16) G^3 - (15 / 128) G^5
// valid while E stays within the curve's range, 1.875.
double firstHarmonic (double e)
{
    const double g = e / 1.875;
    return e - 15.0 / 16.0 * std::pow (g, 3) + 15.0 / 64.0 * std::pow (g, 5);
}

double thirdHarmonic (double e)
{
    const double g = e / 1.875;
    return 5.0 / 16.0 * std::pow (g, 3) - 15.0 / 128.0 * std::pow (g, 5);
}

struct ToneCase
{
    double drive, freq, levelDb;
};

// The third harmonic relative to the fundamental, as the clip's formulas and
// scipy's sections give it: the sine enters the clip as E = level x drive x
// |HP40 x emphasis| at f, and the high-pass after the clip weighs the
// fundamental at f and the harmonic at 3 f. Within 0.5 dB, at 44.1 and 48 kHz
// and through the converter. The clip is odd: the even harmonics stay below
// -100 dBc.
TEST (TransformerHarmonics, TheThirdHarmonicFollowsTheClipAndTheEvenOnesStayAway)
{
    const ToneCase tones[] = {{0, 1000, -6},  {-10, 1000, 0}, {12, 200, -20}, {6, 3000, -12},
                              {24, 500, -40}, {-24, 100, 0},  {6, 1000, -2},  {18, 60, -30}};
    for (double rate : {44100.0, 48000.0})
        for (int oversampling : {0, 2})
            for (const auto& t : tones)
            {
                SCOPED_TRACE (std::to_string (rate) + " Hz, oversampling " + std::to_string (oversampling) +
                              ", drive " + std::to_string (t.drive) + " dB, " + std::to_string (t.freq) +
                              " Hz at " + std::to_string (t.levelDb) + " dB");
                const auto s = sections (rate * oversamplingFactor (oversampling), {t.freq, 3.0 * t.freq});
                ASSERT_EQ (s.size(), 2u);
                const double level = std::pow (10.0, t.levelDb / 20.0);
                const double e =
                    level * std::pow (10.0, t.drive / 20.0) * std::abs (s[0].pre * s[0].emphasis);
                ASSERT_LT (e, 1.875); // the table stays on the curve
                const double expected = db (thirdHarmonic (e) * std::abs (s[1].post) /
                                            (firstHarmonic (e) * std::abs (s[0].post)));

                const int settle = int (0.5 * rate), count = int (rate);
                Options options;
                options.sampleRate = rate;
                options.settings = {{"Drive", t.drive}, {"Oversampling", double (oversampling)}};
                const auto out = render (sine (level, t.freq, settle + count, rate), options);
                const double fundamental = std::abs (amplitude (out.audio, 0, t.freq, settle, count));
                const auto dbc = [&] (int k)
                { return db (std::abs (amplitude (out.audio, 0, k * t.freq, settle, count)) / fundamental); };
                EXPECT_NEAR (dbc (3), expected, 0.5);
                EXPECT_LT (dbc (2), -100.0);
                EXPECT_LT (dbc (4), -100.0);
            }
}

// Harmonics above half the DSP rate fold back onto frequencies that are no
// harmonic of the tone. A hard-driven 7 kHz tone: the power at the folded
// places of its first 60 harmonics, relative to the fundamental, falls by tens
// of dB when the stage runs at 4x or 8x the host rate.
TEST (TransformerHarmonics, OversamplingLowersTheAliasesOfADrivenHighTone)
{
    for (double rate : {44100.0, 48000.0})
    {
        const double f = 7000.0;
        const int settle = int (0.2 * rate), count = int (rate);
        const auto aliasDb = [&] (int oversampling)
        {
            Options options;
            options.sampleRate = rate;
            options.settings = {{"Drive", 24.0}, {"Oversampling", double (oversampling)}};
            const auto out = render (sine (0.5, f, settle + count, rate), options);
            const double fundamental = std::abs (amplitude (out.audio, 0, f, settle, count));
            double power = 0.0;
            for (int k = 2; k <= 60; ++k)
            {
                const double folded = std::fabs (std::remainder (k * f, rate));
                const double ratio = folded / f;
                if (folded < 1.0 || std::fabs (ratio - std::round (ratio)) < 1e-9)
                    continue; // DC or a true harmonic
                power += std::norm (amplitude (out.audio, 0, folded, settle, count));
            }
            return 10.0 * std::log10 (power) - db (fundamental);
        };
        const double plain = aliasDb (0);
        SCOPED_TRACE (std::to_string (rate) + " Hz: aliases at " + std::to_string (plain) +
                      " dBc without oversampling");
        EXPECT_GT (plain, -60.0); // the test sees the aliases
        EXPECT_LT (aliasDb (2), plain - 30.0);
        EXPECT_LT (aliasDb (3), plain - 40.0);
    }
}
} // namespace
