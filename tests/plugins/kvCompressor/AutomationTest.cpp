#include "CompressorHost.h"

#include <gtest/gtest.h>

#include <cmath>

using CompressorHost::Settings;

// Threshold automated through the host's parameter interface, with no editor:
// the gain reduction starts in the block where the change is delivered.
TEST (CompressorAutomation, ThresholdChangeMidRenderReachesTheGainAtItsBlock)
{
    const double rate = 48000.0;
    const int blockSize = 512, changeBlock = 20, length = 40 * blockSize;
    const auto in = CompressorHost::sine (std::pow (10.0, -10.0 / 20.0), 1000.0, length, rate);
    CompressorHost::Options options;
    options.blockSize = blockSize;
    options.settings = Settings{{"Softclip", 0.0}}; // -10 dB lies below the default knee
    options.timedSettings = {{changeBlock, {"Threshold", -40.0}}};
    const auto out = CompressorHost::render (in, options);
    ASSERT_EQ (out.audio.samples.getNumSamples(), length);

    const int change = changeBlock * blockSize;
    for (int channel = 0; channel < 2; ++channel)
    {
        for (int i = 0; i < change; ++i)
            ASSERT_EQ (out.audio.samples.getSample (channel, i), in.samples.getSample (channel, i)) << i;
        // Within the block of the change: the default 2:1 takes 30 dB over the
        // threshold down by about 15 dB once the fast default attack has acted.
        EXPECT_LT (CompressorHost::gainDb (in, out.audio, channel, change + 256, 256), -12.0);
        EXPECT_LT (CompressorHost::gainDb (in, out.audio, channel, change, 48), -3.0);
    }
}
