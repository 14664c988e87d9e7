// The audio leaves the plug-in exactly as it came in, whatever the knobs do.

#include "BundleHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// A knob's parameter ID and the values it is moved through during one render.
struct Sweep
{
    std::string knob;
    std::vector<double> values; // in the knob's own units, across its whole range
};

struct PassCase
{
    double rate;
    int channels;
    int blockSize;
    Sweep sweep;
};

// Builds names such as "RMS_Time_44100_2ch_37" from knob, rate, channel count and block size.
std::string caseName (const testing::TestParamInfo<PassCase>& info)
{
    return info.param.sweep.knob + "_" + std::to_string (int (info.param.rate)) + "_" +
           std::to_string (info.param.channels) + "ch_" + std::to_string (info.param.blockSize);
}

// Noise over and above full scale with DC, tiny and subnormal values mixed in.
Zorv::Host::Audio awkwardInput (int channels, double rate)
{
    const auto noise = BundleHost::noise (1.5, 48000, rate, 11);
    return BundleHost::makeAudio (channels, noise.samples.getNumSamples(), rate,
                                  [&] (int c, int i)
                                  {
                                      // One sample in seven carries a fixed value and one more a
                                      // constant, so that some samples in every block are not
                                      // noise.
                                      switch (i % 7)
                                      {
                                          case 0:
                                              // 1e-40 is below the smallest normal float, so this
                                              // sample is subnormal; flushing it to zero would
                                              // break the bitwise check.
                                              return 1.0e-40f;
                                          case 3:
                                              // Channel 0 gets a steady 0.25; every other channel
                                              // gets -3.0, beyond full scale.
                                              return c == 0 ? 0.25f : -3.0f;
                                          default:
                                              return noise.samples.getSample (c, i);
                                      }
                                  });
}

class RmsMeterPassThrough : public testing::TestWithParam<PassCase>
{
};

TEST_P (RmsMeterPassThrough, OutputIsTheInputBitForBitWhileAKnobSweeps)
{
    const auto& c = GetParam();
    const auto input = awkwardInput (c.channels, c.rate);
    BundleHost::Options options;
    options.sampleRate = c.rate;
    options.blockSize = c.blockSize;
    options.channels = c.channels;
    // The other knobs away from their defaults.
    options.settings = {{"Decay", 0.6}, {"Hold", 7.0}, {"RMS_Time", 333.3}};
    // Spread over the whole render, one change every few blocks.
    const int blocks = input.samples.getNumSamples() / c.blockSize;
    // The values are spaced evenly, leaving a stretch before the first and after the last: with 80
    // blocks and Decay's seven values, step is 10 and changes land at blocks 10, 20, …, 70.
    const int step = blocks / int (c.sweep.values.size() + 1);
    int block = step;
    for (const double value : c.sweep.values)
    {
        options.timedSettings.push_back ({block, {c.sweep.knob, value}});
        block += step;
    }

    const auto out = BundleHost::render (KVRMSMETER_BUNDLE, input, options);
    ASSERT_EQ (out.audio.samples.getNumSamples(), input.samples.getNumSamples());
    ASSERT_EQ (out.audio.samples.getNumChannels(), c.channels);
    // Oversampling is never set, so it keeps its default of off, and no converter latency is
    // expected.
    EXPECT_EQ (out.latency, 0);
    // memcmp compares bit for bit, so a sign change, a flushed subnormal or any rounding counts as
    // a failure.
    for (int ch = 0; ch < c.channels; ++ch)
        EXPECT_EQ (std::memcmp (out.audio.samples.getReadPointer (ch), input.samples.getReadPointer (ch),
                                sizeof (float) * size_t (input.samples.getNumSamples())),
                   0)
            << "channel " << ch;
}

// Each sweep covers both range ends and finishes on the parameter's default; RMS_Time also moves
// within one whole number, 10.7 to 10.2.
const Sweep decay{"Decay", {0.0, 0.01, 0.25, 0.5, 0.99, 1.0, 0.1}};
const Sweep hold{"Hold", {0.0, 0.01, 2.5, 9.99, 10.0, 2.0}};
const Sweep rmsTime{"RMS_Time", {1.0, 1.5, 2.0, 10.7, 10.2, 500.0, 999.99, 1000.0, 1.0}};

// The set includes an odd block size of 37, a mono layout at both rates, and a 256-sample block.
INSTANTIATE_TEST_SUITE_P (EveryKnob, RmsMeterPassThrough,
                          testing::Values (PassCase{44100.0, 2, 512, decay}, PassCase{48000.0, 2, 512, decay},
                                           PassCase{44100.0, 2, 512, hold}, PassCase{48000.0, 2, 512, hold},
                                           PassCase{44100.0, 2, 512, rmsTime},
                                           PassCase{48000.0, 2, 512, rmsTime},
                                           PassCase{44100.0, 2, 37, rmsTime},
                                           PassCase{48000.0, 1, 512, rmsTime},
                                           PassCase{44100.0, 1, 256, decay}),
                          caseName);
} // namespace
