#include "TapeEchoHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using TapeEchoHost::Settings;

namespace
{
struct DecayCase
{
    double feedbackPercent, leftMs, rightMs;
};

class EqualDecay : public testing::TestWithParam<std::tuple<double, DecayCase>>
{
};

// A 1 kHz burst (10 ms, Hann window) echoed through the open path: the energy
// of the echoes falls by the same dB per second in both channels, the rate at
// which the feedback gain g acts on the longer time: 20 log10(g) / longer.
TEST_P (EqualDecay, BothChannelsLoseTheSameDbPerSecond)
{
    const auto [rate, c] = GetParam();
    const int at = TapeEchoHost::settleSamples (rate);
    const int burst = int (0.01 * rate);
    const double amplitude = c.feedbackPercent > 100.0 ? 0.01 : 0.1; // growing echoes stay small
    const auto in = TapeEchoHost::makeAudio (
        2, at + int (2.7 * rate), rate,
        [=] (int, int i)
        {
            const int n = i - at;
            if (n < 0 || n >= burst)
                return 0.0f;
            const double window = 0.5 - 0.5 * std::cos (2 * M_PI * n / burst);
            return float (amplitude * window * std::sin (2 * M_PI * 1000.0 * n / rate));
        });
    TapeEchoHost::Options options;
    options.sampleRate = rate;
    options.settings = TapeEchoHost::openPath (
        {{"Link", 0.0}, {"Time_Left", c.leftMs}, {"Time_Right", c.rightMs}, {"Feedback", c.feedbackPercent}});
    const auto out = TapeEchoHost::render (in, options);

    const double expected =
        20.0 * std::log10 (c.feedbackPercent / 100.0) / (std::max (c.leftMs, c.rightMs) / 1000.0);
    const double times[] = {c.leftMs, c.rightMs};
    for (int channel = 0; channel < 2; ++channel)
    {
        SCOPED_TRACE (channel);
        const long d = TapeEchoHost::readDistance (float (times[channel]), rate);
        // The first echo and the last one that ends within 2.5 s.
        const int last = int ((2.5 * rate - burst) / d);
        ASSERT_GE (last, 2);
        const auto echoDb = [&] (int k) {
            return 10.0 *
                   std::log10 (TapeEchoHost::energy (out.audio, channel, int (at + k * d - 1), burst + 20));
        };
        const double perSecond = (echoDb (last) - echoDb (1)) / ((last - 1) * d / rate);
        EXPECT_NEAR (perSecond, expected, 0.1);
    }
}

INSTANTIATE_TEST_SUITE_P (TapeEcho, EqualDecay,
                          testing::Combine (testing::Values (44100.0, 48000.0),
                                            testing::Values (DecayCase{50, 250, 500}, DecayCase{80, 700, 300},
                                                             DecayCase{30, 400, 400},
                                                             DecayCase{120, 250, 600})));
} // namespace
