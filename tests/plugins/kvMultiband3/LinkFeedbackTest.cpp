#include "Multiband3Host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

using Multiband3Host::Settings;

namespace
{
constexpr double thresholdDb = -30.0, ratio = 4.0;

// The linear computer's target reduction above the threshold: ratioFactor x
// level / threshold, with ratioFactor from its definition.
double slope()
{
    const double u = 1.0 / std::sqrt (2.0) - (ratio - 3.0) / 18.0;
    const double ratioFactor = (1.0 - 1.0 / ratio) * (1.0 / std::sqrt (2.0) - std::pow (u, 5.0));
    return ratioFactor / std::pow (10.0, thresholdDb / 20.0);
}

// Feed-forward above the threshold: g = 1 / (1 + k x), k the slope.
double feedForwardGain (double level)
{
    return 1.0 / (1.0 + slope() * level);
}

// Feedback: the detector hears the band's own output, g = 1 / (1 + k x g),
// whose positive root is g = (sqrt (1 + 4 k x) - 1) / (2 k x).
double feedbackGain (double level)
{
    const double kx = slope() * level;
    return (std::sqrt (1.0 + 4.0 * kx) - 1.0) / (2.0 * kx);
}

// DC in the Low band, soloed: the band level is the input level.
Multiband3Host::Options lowBandOptions (double rate, int oversampling, Settings more)
{
    Multiband3Host::Options options;
    options.sampleRate = rate;
    options.settings = {{"Oversampling", double (oversampling)},
                        {"tg:Solo:Low", 1},
                        {"Low_Threshold", thresholdDb},
                        {"Low_Ratio", ratio}};
    options.settings.insert (options.settings.end(), more.begin(), more.end());
    return options;
}

double settledGain (const Zorv::Host::Audio& in, const Zorv::Host::Audio& out, int channel)
{
    const int n = out.samples.getNumSamples();
    EXPECT_EQ (n, in.samples.getNumSamples());
    return out.samples.getSample (channel, n - 1) / in.samples.getSample (channel, n - 1);
}

using Multiband3Host::RateCase;

class Multiband3Link : public testing::TestWithParam<RateCase>
{
};
} // namespace

// Unequal levels: unlinked each channel follows its own level; linked both
// take the smaller gain, the louder channel's; with "Comp Off" there is no
// gain to link and both channels pass unchanged.
TEST_P (Multiband3Link, LinkedChannelsTakeTheSmallerGain)
{
    const auto r = GetParam();
    const double loud = 0.5, quiet = 0.1; // both above the -30 dB threshold
    const auto in = Multiband3Host::makeAudio (2, int (r.rate / 10), r.rate,
                                               [=] (int c, int) { return float (c == 0 ? loud : quiet); });
    const auto tolerance = [] (double g) { return 0.006 * g; }; // 0.05 dB

    const auto unlinked = Multiband3Host::render (in, lowBandOptions (r.rate, r.oversampling, {})).audio;
    EXPECT_NEAR (settledGain (in, unlinked, 0), feedForwardGain (loud), tolerance (feedForwardGain (loud)));
    EXPECT_NEAR (settledGain (in, unlinked, 1), feedForwardGain (quiet), tolerance (feedForwardGain (quiet)));

    const auto linked =
        Multiband3Host::render (in, lowBandOptions (r.rate, r.oversampling, {{"Link", 1}})).audio;
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_NEAR (settledGain (in, linked, channel), feedForwardGain (loud),
                     tolerance (feedForwardGain (loud)));

    const auto off = Multiband3Host::render (
                         in, lowBandOptions (r.rate, r.oversampling, {{"Link", 1}, {"tg:Comp_Off:Low", 1}}))
                         .audio;
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_NEAR (settledGain (in, off, channel), 1.0, 1e-4);
}

INSTANTIATE_TEST_SUITE_P (RatesAndOversampling, Multiband3Link,
                          testing::Values (RateCase{44100, 0}, RateCase{48000, 0}, RateCase{44100, 1},
                                           RateCase{48000, 3}),
                          [] (const auto& info) { return Multiband3Host::rateCaseName (info.param); });

// With Feedback the detector hears the band's compressed signal of the
// previous sample: at a step the first output sample is the uncompressed
// band, the second carries the gain the feed-forward detector gave the first
// sample, and the settled gain solves g = 1 / (1 + k x g) rather than
// g = 1 / (1 + k x).
TEST (Multiband3Feedback, DetectorHearsTheCompressedBandOneSampleLate)
{
    for (double rate : {44100.0, 48000.0})
    {
        SCOPED_TRACE (rate);
        const double level = 0.5;
        const auto in =
            Multiband3Host::makeAudio (2, int (rate / 10), rate, [=] (int, int) { return float (level); });
        const auto band =
            Multiband3Host::render (in, lowBandOptions (rate, 0, {{"tg:Comp_Off:Low", 1}})).audio;
        const auto forward = Multiband3Host::render (in, lowBandOptions (rate, 0, {})).audio;
        const auto fed = Multiband3Host::render (in, lowBandOptions (rate, 0, {{"Feedback", 1}})).audio;
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto x = [&] (const Zorv::Host::Audio& a, int i)
            { return double (a.samples.getSample (channel, i)); };
            EXPECT_EQ (x (fed, 0), x (band, 0));
            EXPECT_LT (x (forward, 0), x (band, 0)); // feed-forward reacts on the first sample
            const double firstGain = x (forward, 0) / x (band, 0);
            EXPECT_NEAR (x (fed, 1), x (band, 1) * firstGain, 1e-6);

            EXPECT_NEAR (settledGain (in, fed, channel), feedbackGain (level), 0.006 * feedbackGain (level));
            EXPECT_NEAR (settledGain (in, forward, channel), feedForwardGain (level),
                         0.006 * feedForwardGain (level));
        }
    }
}
