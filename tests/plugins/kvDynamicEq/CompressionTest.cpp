#include "DynamicEqHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

using DynamicEqHost::knob;
using DynamicEqHost::member;
using DynamicEqHost::Settings;

namespace
{
struct RateCase
{
    double rate;
    int oversampling; // the "Oversampling" choice: 0 off, 1..3 for 2x, 4x, 8x
};

std::string rateName (const testing::TestParamInfo<RateCase>& info)
{
    return std::to_string (int (info.param.rate)) + "Hz_" +
           (info.param.oversampling == 0 ? std::string ("NoOversampling")
                                         : std::to_string (1 << info.param.oversampling) + "x");
}

void PrintTo (const RateCase& c, std::ostream* os)
{
    *os << c.rate << " Hz, oversampling choice " << c.oversampling;
}

// One band at a quarter of the host rate with Q 0.5 and every other band at
// ratio 1: on a quarter-rate tone the output is the input times the band's
// weight and side-chain gain.
Settings bandAtQuarterRate (int band, double rate)
{
    Settings settings{{knob (band, "Freq"), rate / 4.0}, {knob (band, "Q"), 0.5}};
    DynamicEqHost::silenceOtherBands (settings, band);
    return settings;
}

struct Level
{
    double gainDb, thresholdDb, ratio, levelDb; // levelDb: each sample's magnitude
};

class DynamicEqCompression : public testing::TestWithParam<RateCase>
{
};
} // namespace

// The settled gain of a tone at the band's frequency is weight / (1 + r), with
// r the linear side chain's target for the band signal's peak: 0 below the
// knee, ratioFactor / knee within it and ratioFactor x level / threshold above
// the threshold. At the host rate the sensor reads each sample's magnitude;
// oversampled, it sees the samples between them too and reads the sine's true
// peak, 3 dB higher. The levels keep clear of the region bounds either way.
TEST_P (DynamicEqCompression, SettledGainFollowsTheSideChainCurve)
{
    const auto c = GetParam();
    const int length = int (c.rate / 4), measured = int (c.rate / 10);
    const double peakOffsetDb = c.oversampling == 0 ? 0.0 : 20.0 * std::log10 (std::sqrt (2.0));
    const Level levels[] = {
        {0, -20, 4, -40},  // below the knee
        {0, -20, 4, -26},  // in the knee
        {0, -20, 4, -14},  // above the threshold
        {6, -20, 4, -6},   // weight and compression together
        {-6, -30, 20, -3}, // a cut, compressed further
        {12, -40, 1.5, -20},
        {0, 0, 2, -6}, // the default threshold and ratio: a loud band signal is cut a little
    };
    for (int band = 0; band < 4; ++band)
        for (const auto& l : levels)
        {
            SCOPED_TRACE (DynamicEqHost::bands[size_t (band)] + " gain " + std::to_string (l.gainDb) +
                          " threshold " + std::to_string (l.thresholdDb) + " ratio " +
                          std::to_string (l.ratio) + " level " + std::to_string (l.levelDb));
            DynamicEqHost::Options options;
            options.sampleRate = c.rate;
            options.settings = bandAtQuarterRate (band, c.rate);
            options.settings.push_back ({knob (band, "Gain"), l.gainDb});
            options.settings.push_back ({knob (band, "Thresh"), l.thresholdDb});
            options.settings.push_back ({knob (band, "Ratio"), l.ratio});
            options.settings.push_back ({"Oversampling", double (c.oversampling)});
            const double level = std::pow (10.0, l.levelDb / 20.0);
            const auto in = DynamicEqHost::quarterRateTone (c.rate, level, level, length);
            const auto out = DynamicEqHost::render (in, options);
            ASSERT_EQ (out.audio.samples.getNumSamples(), length);
            const double expected = DynamicEqHost::steadyBandGainDb (
                l.gainDb, l.thresholdDb, l.ratio, std::pow (10.0, (l.levelDb + peakOffsetDb) / 20.0));
            for (int channel = 0; channel < 2; ++channel)
                EXPECT_NEAR (DynamicEqHost::gainDb (in, out.audio, channel, length - measured, measured),
                             expected, 0.1);
        }
}

INSTANTIATE_TEST_SUITE_P (RatesAndOversampling, DynamicEqCompression,
                          testing::Values (RateCase{44100, 0}, RateCase{48000, 0}, RateCase{44100, 1},
                                           RateCase{48000, 1}, RateCase{48000, 2}, RateCase{48000, 3}),
                          rateName);

// A loud left and a quiet right channel: unlinked, only the left is
// compressed; linked, both take the smaller gain. A band's link acts on that
// band alone.
TEST (DynamicEqLink, ALinkedBandGivesBothChannelsTheSmallerGain)
{
    const double loudDb = -6, quietDb = -40, thresholdDb = -20, ratio = 4;
    const double compressed =
        DynamicEqHost::steadyBandGainDb (0, thresholdDb, ratio, std::pow (10.0, loudDb / 20.0));
    for (double rate : {44100.0, 48000.0})
        for (int band = 0; band < 4; ++band)
            for (int linked : {-1, band, (band + 1) % 4})
            {
                SCOPED_TRACE (std::to_string (rate) + " Hz, " + DynamicEqHost::bands[size_t (band)] +
                              ", linked band " + std::to_string (linked));
                const int length = int (rate / 4), measured = int (rate / 10);
                DynamicEqHost::Options options;
                options.sampleRate = rate;
                options.settings = bandAtQuarterRate (band, rate);
                options.settings.push_back ({knob (band, "Thresh"), thresholdDb});
                options.settings.push_back ({knob (band, "Ratio"), ratio});
                if (linked >= 0)
                    options.settings.push_back ({member ("Link", linked), 1.0});
                const auto in = DynamicEqHost::quarterRateTone (rate, std::pow (10.0, loudDb / 20.0),
                                                                std::pow (10.0, quietDb / 20.0), length);
                const auto out = DynamicEqHost::render (in, options);
                ASSERT_EQ (out.audio.samples.getNumSamples(), length);
                EXPECT_NEAR (DynamicEqHost::gainDb (in, out.audio, 0, length - measured, measured),
                             compressed, 0.1);
                EXPECT_NEAR (DynamicEqHost::gainDb (in, out.audio, 1, length - measured, measured),
                             linked == band ? compressed : 0.0, 0.1);
            }
}
