#include "EqualizerHost.h"
#include "kvEqualizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

using namespace EqualizerHost;

namespace
{
constexpr int block = 512;

// Output RMS over input RMS in dB, both channels, over the given blocks.
double blockGainDb (const Zorv::Host::Audio& in, const Zorv::Host::Audio& out, int fromBlock, int toBlock)
{
    return gainDb (in, out, 0, fromBlock * block, (toBlock - fromBlock) * block);
}

void expectFinite (const juce::AudioBuffer<float>& out)
{
    for (int channel = 0; channel < out.getNumChannels(); ++channel)
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (out.getSample (channel, i)))
                << "channel " << channel << " sample " << i;
}
} // namespace

// An all-pass of Q 0.5 at a quarter of the rate has b0 = 1 - alpha = 0: it is
// the delay z^-2. It must not silence the equaliser, and a band switched
// from it to a bell or to "Off" sounds as that at once.
TEST (EqualizerRobustness, AnAllPassWithZeroB0IsADelayAndLeavesTheBandUsable)
{
    for (double rate : {44100.0, 48000.0})
    {
        SCOPED_TRACE (rate);
        const int blocks = 40;
        const auto in = noise (0.5, blocks * block, rate, 11);
        Options options;
        options.sampleRate = rate;
        options.settings =
            plus (everythingOff(),
                  {{shapeOf (1), Allpass}, {bandKnob (1, "Freq"), rate / 4.0}, {bandKnob (1, "Q"), 0.5}});
        options.timedSettings = {{20, {shapeOf (1), Off}}};
        const auto out = render (in, options).audio;
        ASSERT_EQ (out.samples.getNumSamples(), blocks * block);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 2; i < 20 * block; ++i)
                ASSERT_NEAR (out.samples.getSample (channel, i), in.samples.getSample (channel, i - 2), 1e-6)
                    << "channel " << channel << " sample " << i;
        expectSameSamples (in.samples, out.samples, 20 * block);

        // To a bell of +12 dB at 1 kHz instead: a tone there is 12 dB louder
        // from a few milliseconds after the switch.
        const auto tone = sine (0.1, 1000.0, blocks * block, rate);
        options.timedSettings = {{20, {shapeOf (1), Bell}},
                                 {20, {bandKnob (1, "Freq"), 1000}},
                                 {20, {bandKnob (1, "Gain"), 12}},
                                 {20, {bandKnob (1, "Q"), 1}}};
        const auto toBell = render (tone, options).audio;
        EXPECT_NEAR (blockGainDb (tone, toBell, 2, 20), 0.0, 0.01);
        EXPECT_NEAR (blockGainDb (tone, toBell, 22, blocks), 12.0, 0.05);
    }
}

// The design itself, exactly at a quarter of the rate, where the host's
// steps of 0.01 Hz may not land: the section is z^-2, with finite coefficients.
TEST (EqualizerRobustness, TheAllPassDesignAtAQuarterOfTheRateIsATwoSampleDelay)
{
    auto dsp = std::make_unique<kvEqualizer>();
    for (int k = 0; k < 4; ++k)
        dsp->bandShape[k] = 8;
    dsp->bandShape[2] = 6;
    dsp->cascade.settings[2].freq = 12000.0f;
    dsp->cascade.settings[2].q = 0.5f;
    dsp->reset (48000.0f);
    for (int i = 0; i < 64; ++i)
    {
        const float x = i == 0 ? 1.0f : 0.0f;
        const auto y = dsp->process ({x, -x});
        EXPECT_NEAR (y.left, i == 2 ? 1.0f : 0.0f, 1e-7f) << "sample " << i;
        EXPECT_NEAR (y.right, i == 2 ? -1.0f : 0.0f, 1e-7f) << "sample " << i;
    }
}

// A frequency at or above half the rate (the knobs reach 20 kHz, a host may
// run at 32 kHz) gives a finite, stable design; the sound comes back as soon
// as the settings are sane again.
TEST (EqualizerRobustness, FrequenciesAboveNyquistStayFiniteAndRecover)
{
    for (double rate : {32000.0, 22050.0})
    {
        SCOPED_TRACE (rate);
        const int blocks = 60;
        const auto tone = sine (0.1, 1000.0, blocks * block, rate);
        Options options;
        options.sampleRate = rate;
        options.settings = {
            {bandKnob (2, "Freq"), 20000}, {bandKnob (2, "Gain"), 20},  {bandKnob (2, "Q"), 10},
            {bandKnob (3, "Freq"), 20000}, {bandKnob (3, "Gain"), -20}, {"HPF_Order", 4},
            {knob ("HPF", "Freq"), 20000}, {knob ("HPF", "Q"), 10},     {"LPF_Order", 3},
            {knob ("LPF", "Freq"), 20000}};
        options.timedSettings = {{30, {"HPF_Order", 0}},          {30, {bandKnob (2, "Freq"), 1000}},
                                 {30, {bandKnob (2, "Gain"), 6}}, {30, {bandKnob (2, "Q"), 1}},
                                 {30, {bandKnob (3, "Gain"), 0}}, {30, {"LPF_Order", 0}}};
        const auto out = render (tone, options).audio;
        ASSERT_EQ (out.samples.getNumSamples(), blocks * block);
        expectFinite (out.samples);
        EXPECT_NEAR (blockGainDb (tone, out, 35, blocks), 6.0, 0.05);
    }
}

// Input at the float limit through +20 dB overflows the float handed from one
// section to the next. The equaliser then starts its filters afresh instead of
// staying silent until the host prepares it again.
TEST (EqualizerRobustness, AnOverflowingInputDoesNotSilenceTheEqualizer)
{
    const double rate = 48000.0;
    const int blocks = 40;
    const float huge = 0.9f * std::numeric_limits<float>::max();
    const auto in = makeAudio (2, blocks * block, rate,
                               [=] (int, int i)
                               {
                                   const float tone = float (0.1 * std::sin (2.0 * M_PI * 1000.0 * i / rate));
                                   return i < 2 * block ? tone * 10.0f * huge : tone;
                               });
    Options options;
    options.sampleRate = rate;
    options.settings = {{bandKnob (1, "Freq"), 1000},
                        {bandKnob (1, "Gain"), 20},
                        {bandKnob (1, "Q"), 1},
                        {"HPF_Order", 3},
                        {"LPF_Order", 3}};
    const auto out = render (in, options).audio;
    ASSERT_EQ (out.samples.getNumSamples(), blocks * block);
    expectFinite (out.samples);
    const auto tone = sine (0.1, 1000.0, blocks * block, rate);
    options.settings.push_back ({shapeOf (1), Bell});
    const auto expected = render (tone, options).audio;
    EXPECT_NEAR (blockGainDb (in, out, 10, blocks), blockGainDb (tone, expected, 10, blocks), 0.05);
    EXPECT_NEAR (blockGainDb (in, out, 10, blocks), 20.0, 0.5);
}

// Leaving "3rd Order" for "2nd Order" stops the one-pole where it is; back at
// "3rd Order" it carries on from that state.
TEST (EqualizerRobustness, TheOnePoleResumesFromTheStateItWasLeftIn)
{
    auto dsp = std::make_unique<kvEqualizer>();
    dsp->hpfOrder = 3;
    dsp->hpfFreq = 500.0f;
    dsp->reset (48000.0f);
    for (int i = 0; i < 100; ++i)
        dsp->process ({std::sin (0.1f * float (i)), 0.5f});
    const auto left = dsp->highPass.left;
    const auto right = dsp->highPass.right;
    dsp->hpfOrder = 2;
    dsp->update();
    for (int i = 0; i < 100; ++i)
        dsp->process ({0.3f, -0.7f});
    EXPECT_EQ (dsp->highPass.left.x1, left.x1);
    EXPECT_EQ (dsp->highPass.left.y1, left.y1);
    EXPECT_EQ (dsp->highPass.right.y1, right.y1);
    dsp->hpfOrder = 3;
    dsp->update();
    // The next output is the section's output through the one-pole from the
    // kept state: y = a (x - x1 + y1).
    dsp->process ({0.25f, 0.25f});
    const auto& pole = dsp->highPass.left;
    EXPECT_NE (pole.x1, left.x1);
    EXPECT_EQ (pole.y1, pole.coef * ((pole.x1 + left.y1) - left.x1));
}
