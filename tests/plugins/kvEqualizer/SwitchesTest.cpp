#include "EqualizerHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace EqualizerHost;

namespace
{
int differingSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from, int to)
{
    int n = 0;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = from; i < to; ++i)
            n += a.getSample (channel, i) != b.getSample (channel, i);
    return n;
}

// Knob settings that would change the sound a lot if any stage ran.
Settings heavyKnobs()
{
    Settings s{{knob ("HPF", "Freq"), 5000},
               {knob ("HPF", "Q"), 10},
               {knob ("LPF", "Freq"), 100},
               {knob ("LPF", "Q"), 10}};
    for (int k = 0; k < 4; ++k)
        s.insert (
            s.end(),
            {{bandKnob (k, "Gain"), 20}, {bandKnob (k, "Freq"), 300.0 * (k + 1)}, {bandKnob (k, "Q"), 8}});
    return s;
}
} // namespace

// The defaults (0 dB shelves and bells, both filters off) leave the input as
// it is, within one rounding of the float output.
TEST (EqualizerSwitches, DefaultsAreTransparent)
{
    for (double rate : {44100.0, 48000.0})
    {
        SCOPED_TRACE (rate);
        const auto in = noise (1.0, int (rate), rate, 1);
        Options options;
        options.sampleRate = rate;
        const auto out = render (in, options).audio.samples;
        ASSERT_EQ (out.getNumSamples(), in.samples.getNumSamples());
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < out.getNumSamples(); ++i)
            {
                const float x = in.samples.getSample (channel, i);
                ASSERT_LE (std::fabs (out.getSample (channel, i) - x), std::fabs (x) * 0x1p-23f)
                    << "channel " << channel << " sample " << i;
            }
    }
}

// With every band "Off" and both orders "Off" the input passes bit for bit,
// whatever the knobs say.
TEST (EqualizerSwitches, OffPassesTheSignalBitForBit)
{
    for (double rate : {44100.0, 48000.0})
    {
        SCOPED_TRACE (rate);
        const auto in = noise (1.0, int (rate), rate, 2);
        Options options;
        options.sampleRate = rate;
        options.settings = plus (heavyKnobs(), everythingOff());
        expectSameSamples (in.samples, render (in, options).audio.samples);
        // The control: the same knobs with the default shapes change the sound.
        options.settings = heavyKnobs();
        EXPECT_GT (gainDb (in, render (in, options).audio, 0, 0, int (rate)), 3.0);
    }
}

// Switching a filter's order to "Off" during playback removes every one of its
// stages at once: from that block on the input passes bit for bit, whatever
// the sections and the one-pole still hold.
TEST (EqualizerSwitches, SwitchingAFilterOffRemovesAllItsStages)
{
    const double rate = 48000.0;
    const auto in = noise (0.5, 40 * 512, rate, 3);
    for (const char* filter : {"HPF", "LPF"})
        for (int order = 1; order <= 4; ++order)
        {
            SCOPED_TRACE (std::string (filter) + " order " + std::to_string (order));
            const std::string orderId = std::string (filter) + "_Order";
            Options options;
            options.sampleRate = rate;
            options.settings = plus (plus (heavyKnobs(), everythingOff()), {{orderId, double (order)}});
            options.timedSettings = {{20, {orderId, 0}}};
            const auto out = render (in, options).audio;
            expectSameSamples (in.samples, out.samples, 20 * 512);
            // The control: before the switch the filter was heard.
            EXPECT_GT (differingSamples (in.samples, out.samples, 0, 20 * 512), 19 * 512);
        }
}

// A band switched to "Off" during playback passes the input bit for bit from
// that block on.
TEST (EqualizerSwitches, SwitchingABandOffRemovesIt)
{
    const double rate = 44100.0;
    const auto in = noise (0.5, 40 * 512, rate, 4);
    for (int band = 0; band < 4; ++band)
    {
        SCOPED_TRACE (band);
        Options options;
        options.sampleRate = rate;
        options.settings = plus (plus (heavyKnobs(), everythingOff()), {{shapeOf (band), Bell}});
        options.timedSettings = {{20, {shapeOf (band), Off}}};
        const auto out = render (in, options).audio;
        expectSameSamples (in.samples, out.samples, 20 * 512);
        EXPECT_GT (differingSamples (in.samples, out.samples, 0, 20 * 512), 19 * 512);
    }
}
