#include "FiltersHost.h"
#include "kvFilters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

using namespace FiltersHost;

namespace
{
constexpr int block = 512;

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
    return {{"HPF", 3000}, {"Q_HPF", 2}, {"LPF", 200}, {"Q_LPF", 2}};
}
} // namespace

// Both filters switched off pass the input bit for bit at every order.
TEST (FiltersSwitches, BothOffPassTheSignalBitForBit)
{
    for (double rate : {44100.0, 48000.0})
        for (int o = 0; o < 4; ++o)
        {
            SCOPED_TRACE (std::to_string (rate) + " Hz, " + orders[size_t (o)]);
            const auto in = noise (1.0, int (rate / 2), rate, 20 + unsigned (o));
            Options options;
            options.sampleRate = rate;
            options.settings =
                plus (plus (plus (heavyKnobs(), bothOff()), order ("HPF", o)), order ("LPF", o));
            expectSameSamples (in.samples, render (in, options).audio.samples);
        }
}

// "HPF on" switched off during playback removes every high-pass stage at once,
// at every order: from that block on the output is what the low-pass alone
// makes of the input, sample for sample; the same for "LPF on".
TEST (FiltersSwitches, SwitchingAFilterOffRemovesAllItsStages)
{
    const double rate = 48000.0;
    const int blocks = 40;
    const auto in = noise (0.5, blocks * block, rate, 30);
    for (const std::string filter : {"HPF", "LPF"})
        for (int o = 0; o < 4; ++o)
        {
            SCOPED_TRACE (filter + " " + orders[size_t (o)]);
            const std::string other = filter == "HPF" ? "LPF" : "HPF";
            // The other filter at "second" on a frequency that leaves the noise
            // audible; its sections carry on unchanged through the switch.
            Options options;
            options.sampleRate = rate;
            options.settings =
                plus (plus ({{"HPF", 100}, {"LPF", 15000}, {"Q_HPF", 2}, {"Q_LPF", 2}}, order (filter, o)),
                      order (other, 1));
            options.timedSettings = {{20, {filter + "_on", 0}}};
            const auto switched = render (in, options).audio;
            Options alone = options;
            alone.timedSettings.clear();
            alone.settings.push_back ({filter + "_on", 0});
            const auto otherAlone = render (in, alone).audio;
            // The other filter's sections, alone from the start, hold a
            // different history at the switch; once that has died away the two
            // are equal.
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 30 * block; i < blocks * block; ++i)
                    ASSERT_NEAR (switched.samples.getSample (channel, i),
                                 otherAlone.samples.getSample (channel, i), 1e-6)
                        << "channel " << channel << " sample " << i;
            EXPECT_GT (differingSamples (switched.samples, otherAlone.samples, block, 20 * block),
                       19 * block);
        }
}

// Both switched off during playback: from that block on the input passes bit
// for bit, whatever the sections and one-poles still hold.
TEST (FiltersSwitches, SwitchingBothOffPassesTheInputAtOnce)
{
    const double rate = 44100.0;
    const int blocks = 30;
    const auto in = noise (0.5, blocks * block, rate, 31);
    for (int o = 0; o < 4; ++o)
    {
        SCOPED_TRACE (orders[size_t (o)]);
        Options options;
        options.sampleRate = rate;
        options.settings = plus (plus (heavyKnobs(), order ("HPF", o)), order ("LPF", 3 - o));
        options.timedSettings = {{15, {"HPF_on", 0}}, {15, {"LPF_on", 0}}};
        const auto out = render (in, options).audio;
        expectSameSamples (in.samples, out.samples, 15 * block);
        EXPECT_GT (differingSamples (in.samples, out.samples, 0, 15 * block), 14 * block);
    }
}

// The Q knob is enabled exactly where it acts: the filter on at "second" to
// "fourth". Every update, whatever it changes, asks the editor to lay itself
// out again.
TEST (FiltersSwitches, TheQKnobsAreEnabledWhereTheyActAndEveryUpdateDirtiesTheEditor)
{
    auto dsp = std::make_unique<kvFilters>();
    dsp->reset (48000.0f);
    EXPECT_FALSE (dsp->knobs[1].active); // the defaults: "first"
    EXPECT_FALSE (dsp->knobs[3].active);
    for (const bool on : {true, false})
        for (int o = 0; o < 4; ++o)
        {
            SCOPED_TRACE (std::string (on ? "on, " : "off, ") + orders[size_t (o)]);
            dsp->hpfOn = on;
            dsp->hpfOrder = o;
            dsp->lpfOn = !on;
            dsp->lpfOrder = 3 - o;
            dsp->uiDirty = false;
            dsp->update();
            EXPECT_TRUE (dsp->uiDirty);
            EXPECT_EQ (bool (dsp->knobs[1].active), on && o > 0);
            EXPECT_EQ (bool (dsp->knobs[3].active), !on && o < 3);
            EXPECT_TRUE (dsp->knobs[0].active);
            EXPECT_TRUE (dsp->knobs[2].active);
        }
    dsp->uiDirty = false;
    dsp->hpfFreq = 500.0f;
    dsp->update();
    EXPECT_TRUE (dsp->uiDirty);
    dsp->uiDirty = false;
    dsp->reset (44100.0f);
    EXPECT_TRUE (dsp->uiDirty);
}

// Leaving "third" for "second" stops the one-pole high-pass where it is; back
// at "third" it carries on from that state.
TEST (FiltersSwitches, TheOnePoleResumesFromTheStateItWasLeftIn)
{
    auto dsp = std::make_unique<kvFilters>();
    dsp->hpfOrder = 2;
    dsp->hpfFreq = 500.0f;
    dsp->reset (48000.0f);
    for (int i = 0; i < 100; ++i)
        dsp->process ({std::sin (0.1f * float (i)), 0.5f});
    const auto left = dsp->highPass.left;
    dsp->hpfOrder = 1;
    dsp->update();
    for (int i = 0; i < 100; ++i)
        dsp->process ({0.3f, -0.7f});
    EXPECT_EQ (dsp->highPass.left.x1, left.x1);
    EXPECT_EQ (dsp->highPass.left.y1, left.y1);
    dsp->hpfOrder = 2;
    dsp->update();
    // The one-pole runs first, on the input itself: y = a (x - x1 + y1).
    dsp->process ({0.25f, 0.25f});
    const auto& pole = dsp->highPass.left;
    EXPECT_EQ (pole.x1, 0.25);
    EXPECT_EQ (pole.y1, pole.coef * ((0.25 + left.y1) - left.x1));
}

// Input at the float limit through a resonant section overflows the float
// handed from one section to the next; the filters then start afresh instead
// of staying silent until the host prepares the plug-in again.
TEST (FiltersSwitches, AnOverflowingInputDoesNotSilenceTheFilters)
{
    const double rate = 48000.0;
    const int blocks = 40;
    const float huge = 0.9f * std::numeric_limits<float>::max();
    const auto tone = sine (0.1, 1000.0, blocks * block, rate);
    const auto in = makeAudio (2, blocks * block, rate,
                               [&] (int c, int i)
                               {
                                   const float x = tone.samples.getSample (c, i);
                                   return i < 2 * block ? x * 10.0f * huge : x;
                               });
    Options options;
    options.sampleRate = rate;
    options.settings =
        plus (plus ({{"HPF", 1000}, {"Q_HPF", 2}, {"LPF", 1000}, {"Q_LPF", 2}}, order ("HPF", 3)),
              order ("LPF", 3));
    const auto out = render (in, options).audio;
    ASSERT_EQ (out.samples.getNumSamples(), blocks * block);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blocks * block; ++i)
            ASSERT_TRUE (std::isfinite (out.samples.getSample (channel, i)));
    const auto expected = render (tone, options).audio;
    const double heard = gainDb (in, out, 0, 10 * block, 30 * block);
    EXPECT_NEAR (heard, gainDb (tone, expected, 0, 10 * block, 30 * block), 0.05);
    EXPECT_GT (heard, 10.0); // two fourth-order resonances of Q 3.7 meet at 1 kHz
}
