#include "CompressorHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using CompressorHost::rate;
using CompressorHost::Settings;

namespace
{
constexpr int lookahead = 240; // 5 ms at 48 kHz

// Every output sample is the input sample the reported latency earlier, bit
// for bit, and silence before it.
void expectDelayedCopy (const Zorv::Host::Audio& in, const CompressorHost::Rendered& out, int delay)
{
    ASSERT_EQ (out.latency, delay);
    ASSERT_EQ (out.audio.samples.getNumSamples(), in.samples.getNumSamples());
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < in.samples.getNumSamples(); ++i)
            ASSERT_EQ (out.audio.samples.getSample (channel, i),
                       i < delay ? 0.0f : in.samples.getSample (channel, i - delay))
                << "channel " << channel << " sample " << i;
}

// Settings under which the compressed path changes nothing: no detector level
// reaches the knee, no make-up, no soft clip.
Settings transparent()
{
    return Settings{{"Lookahead", 5.0}, {"Softclip", 0.0}};
}

float peak (const Zorv::Host::Audio& audio)
{
    float m = 0.0f;
    for (int channel = 0; channel < audio.samples.getNumChannels(); ++channel)
        m = std::max (m, audio.samples.getMagnitude (channel, 0, audio.samples.getNumSamples()));
    return m;
}
} // namespace

TEST (CompressorOutput, MixZeroIsTheDelayedInputBitForBit)
{
    const auto in = CompressorHost::noise (0.9, 48000, rate, 1);
    CompressorHost::Options options;
    options.settings = Settings{{"Mix", 0.0},    {"Lookahead", 5.0}, {"Threshold", -40.0},
                                {"Ratio", 10.0}, {"Makeup", 24.0},   {"Softclip", 1.0}};
    expectDelayedCopy (in, CompressorHost::render (in, options), lookahead);
}

TEST (CompressorOutput, BypassIsTheInputDelayedByTheReportedLatency)
{
    const auto in = CompressorHost::noise (0.9, 48000, rate, 2);
    CompressorHost::Options options;
    options.settings = Settings{
        {"Bypass", 1.0}, {"Lookahead", 5.0}, {"Threshold", -40.0}, {"Ratio", 10.0}, {"Makeup", 24.0}};
    expectDelayedCopy (in, CompressorHost::render (in, options), lookahead);
}

// Switching bypass on or off mid-stream neither moves the audio in time nor
// replays what the lookahead held before the switch.
TEST (CompressorOutput, TogglingBypassKeepsTheAudioInTime)
{
    const auto in = CompressorHost::noise (0.01, 48000, rate, 3); // far below the knee
    for (double firstState : {0.0, 1.0})
    {
        SCOPED_TRACE (firstState);
        CompressorHost::Options options;
        options.settings = transparent();
        options.settings.push_back ({"Bypass", firstState});
        for (int block : {10, 11, 30, 60})
        {
            firstState = 1.0 - firstState;
            options.timedSettings.push_back ({block, {"Bypass", firstState}});
        }
        expectDelayedCopy (in, CompressorHost::render (in, options), lookahead);
    }
}

// The quintic curve x - 1.25 (x/1.875)^3 + 0.375 (x/1.875)^5, flat at +-1 from
// +-1.875 on: a ramp through it (no compression at ratio 1) comes out on the
// curve and never beyond full scale.
TEST (CompressorOutput, SoftClipFollowsTheQuinticAndBoundsTheOutput)
{
    const int length = 20000;
    const auto in = CompressorHost::makeAudio (
        2, length, rate,
        [=] (int c, int i) { return float ((c == 0 ? 3.0 : -3.0) * (2.0 * i / (length - 1) - 1.0)); });
    CompressorHost::Options options;
    options.settings = Settings{{"Ratio", 1.0}};
    const auto out = CompressorHost::render (in, options);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < length; ++i)
        {
            const double x = in.samples.getSample (channel, i), v = x / 1.875;
            const double expected = v > 1    ? 1.0
                                    : v < -1 ? -1.0
                                             : x - 1.25 * std::pow (v, 3) + 0.375 * std::pow (v, 5);
            ASSERT_NEAR (out.audio.samples.getSample (channel, i), expected, 2e-6) << i;
        }
    EXPECT_EQ (peak (out.audio), 1.0f);
}

TEST (CompressorOutput, SoftClipKeepsAFullScaleInputWithFullMakeupWithinFullScale)
{
    const auto noise = CompressorHost::noise (1.0, 48000, rate, 4);
    const auto sine = CompressorHost::sine (1.0, 997.0, 48000, rate);
    for (const auto* in : {&noise, &sine})
    {
        CompressorHost::Options options;
        options.settings = Settings{{"Makeup", 24.0}, {"Mix", 100.0}};
        EXPECT_LE (peak (CompressorHost::render (*in, options).audio), 1.0f);
        options.settings.push_back ({"Softclip", 0.0});
        EXPECT_GT (peak (CompressorHost::render (*in, options).audio), 4.0f); // the control
    }
}
