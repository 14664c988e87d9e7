#include "DynamicEqHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

using DynamicEqHost::knob;
using DynamicEqHost::member;
using DynamicEqHost::Settings;

namespace
{
void expectSameSamples (const Zorv::Host::Audio& expected, const Zorv::Host::Audio& actual)
{
    ASSERT_EQ (actual.samples.getNumChannels(), expected.samples.getNumChannels());
    ASSERT_EQ (actual.samples.getNumSamples(), expected.samples.getNumSamples());
    for (int channel = 0; channel < expected.samples.getNumChannels(); ++channel)
        for (int i = 0; i < expected.samples.getNumSamples(); ++i)
            ASSERT_EQ (actual.samples.getSample (channel, i), expected.samples.getSample (channel, i))
                << "channel " << channel << " sample " << i;
}

// Every band filter is a band-pass whose impulse response sums to less than
// 1.35 in magnitude at 44.1 and 48 kHz with the default Q, so noise of 0.18
// keeps every band signal below 0.243, more than 12 dB under a 0 dB threshold.
constexpr double belowTheKnees = 0.18;

// Settings that would change the sound a lot if the bands ran.
Settings heavySettings()
{
    Settings settings;
    for (int k = 0; k < 4; ++k)
    {
        settings.push_back ({knob (k, "Gain"), k % 2 == 0 ? 15.0 : -15.0});
        settings.push_back ({knob (k, "Thresh"), -50.0});
        settings.push_back ({knob (k, "Ratio"), 10.0});
    }
    settings.push_back ({member ("Solo", 1), 1.0});
    return settings;
}
} // namespace

// With every gain at 0 dB and no band signal near its knee, each band adds
// (1 x 1 - 1) y = 0: the output is the input bit for bit. The same holds with
// the thresholds lower and the noise as much quieter.
TEST (DynamicEqOutput, DefaultsAreTransparentBelowTheKnees)
{
    for (double rate : {44100.0, 48000.0})
        for (double thresholdDb : {0.0, -20.0})
        {
            SCOPED_TRACE (std::to_string (rate) + " Hz, threshold " + std::to_string (thresholdDb));
            DynamicEqHost::Options options;
            options.sampleRate = rate;
            for (int k = 0; k < 4; ++k)
                options.settings.push_back ({knob (k, "Thresh"), thresholdDb});
            const double amplitude = belowTheKnees * std::pow (10.0, thresholdDb / 20.0);
            const auto in = DynamicEqHost::noise (amplitude, int (rate), rate, 7);
            expectSameSamples (in, DynamicEqHost::render (in, options).audio);
        }
    // The control: loud noise reaches the knees and is changed.
    const auto loud = DynamicEqHost::noise (0.9, 48000, 48000.0, 8);
    const auto out = DynamicEqHost::render (loud, {}).audio;
    EXPECT_LT (DynamicEqHost::gainDb (loud, out, 0, 0, 48000), -0.05);
}

// Oversampled, the converter's round trip is all that is left: the same as
// with every band bypassed, where each band adds nothing by construction.
TEST (DynamicEqOutput, DefaultsOversampledEqualEveryBandBypassed)
{
    for (int oversampling : {1, 2, 3})
    {
        SCOPED_TRACE (oversampling);
        const auto in = DynamicEqHost::noise (belowTheKnees, 48000, 48000.0, 9);
        DynamicEqHost::Options plain;
        plain.settings = Settings{{"Oversampling", double (oversampling)}};
        DynamicEqHost::Options bandsBypassed = plain;
        for (int k = 0; k < 4; ++k)
            bandsBypassed.settings.push_back ({member ("Bypass", k), 1.0});
        const auto expected = DynamicEqHost::render (in, bandsBypassed);
        EXPECT_EQ (expected.latency, 23);
        expectSameSamples (expected.audio, DynamicEqHost::render (in, plain).audio);
        // The control: the converter's round trip is not the input itself.
        EXPECT_NE (expected.audio.samples.getSample (0, 1000), in.samples.getSample (0, 1000 - 23));
    }
}

// "Bypass" passes the input through, delayed by the reported latency: none
// without oversampling, the converter's 23 samples with it.
TEST (DynamicEqOutput, BypassPassesTheInputBitForBit)
{
    for (const auto [rate, oversampling] :
         {std::pair{44100.0, 0}, std::pair{48000.0, 0}, std::pair{48000.0, 2}})
    {
        SCOPED_TRACE (std::to_string (rate) + " Hz, oversampling choice " + std::to_string (oversampling));
        DynamicEqHost::Options options;
        options.sampleRate = rate;
        options.settings = heavySettings();
        options.settings.push_back ({"Oversampling", double (oversampling)});
        const auto in = DynamicEqHost::noise (0.9, int (rate), rate, 10);
        // The control: the same settings without bypass change the sound.
        EXPECT_GT (std::fabs (DynamicEqHost::gainDb (in, DynamicEqHost::render (in, options).audio, 0, 0,
                                                     int (rate))),
                   1.0);
        options.settings.push_back ({"Bypass", 1.0});
        const auto out = DynamicEqHost::render (in, options);
        const int delay = oversampling == 0 ? 0 : 23;
        EXPECT_EQ (out.latency, delay);
        ASSERT_EQ (out.audio.samples.getNumSamples(), in.samples.getNumSamples());
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < in.samples.getNumSamples(); ++i)
                ASSERT_EQ (out.audio.samples.getSample (channel, i),
                           i < delay ? 0.0f : in.samples.getSample (channel, i - delay))
                    << "channel " << channel << " sample " << i;
    }
}
