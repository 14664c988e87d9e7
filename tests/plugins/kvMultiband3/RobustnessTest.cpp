#include "Multiband3Host.h"

#include <gtest/gtest.h>

#include <cmath>

// Two samples near the float limit with opposite signs would overflow the
// High band's high-pass history; they count as silence instead: with every
// band uncompressed (so that only the crossovers could remember the burst)
// what follows sounds bit for bit as on a fresh instance.
TEST (Multiband3Robustness, RecoversFromSamplesThatOverflowTheCrossovers)
{
    const double rate = 48000.0;
    const int burst = 1000, length = 9600;
    const auto tone = [=] (int i) { return float (0.1 * std::sin (2.0 * M_PI * 1000.0 * i / rate)); };
    const auto in = Multiband3Host::makeAudio (2, length, rate,
                                               [&] (int, int i)
                                               {
                                                   if (i == burst)
                                                       return 3.0e38f;
                                                   if (i == burst + 1)
                                                       return -3.0e38f;
                                                   return i < burst ? 0.0f : tone (i);
                                               });
    const auto fresh = Multiband3Host::makeAudio (
        2, length, rate, [&] (int, int i) { return i < burst + 2 ? 0.0f : tone (i); });
    Multiband3Host::Options options;
    options.settings = {{"tg:Comp_Off:High", 1}, {"tg:Comp_Off:Mid", 1}, {"tg:Comp_Off:Low", 1}};
    const auto out = Multiband3Host::render (in, options).audio.samples;
    const auto reference = Multiband3Host::render (fresh, options).audio.samples;
    ASSERT_EQ (out.getNumSamples(), length);
    ASSERT_EQ (reference.getNumSamples(), length);
    for (int channel = 0; channel < 2; ++channel)
    {
        for (int i = 0; i < length; ++i)
            ASSERT_TRUE (std::isfinite (out.getSample (channel, i))) << i;
        for (int i = burst + 2; i < length; ++i)
            ASSERT_EQ (out.getSample (channel, i), reference.getSample (channel, i)) << i;
        EXPECT_GT (out.getMagnitude (channel, length - 480, 480), 0.05f); // the tone is heard
    }
}
