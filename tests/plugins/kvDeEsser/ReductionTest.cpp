#include "DeEsserHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
const std::vector<std::string> modes = {"Wideband", "Shelf", "Bell"};

class DeEsserLowReduction : public testing::TestWithParam<double>
{
};
} // namespace

// "Reduction" sets the ratio to Reduction / 100 x 20, which would fall below 1
// under 5 % and turn the cut into a boost that grows without bound. The ratio
// stays at 1 there: far above the threshold the output is never louder than
// the input, always finite, and in "Wideband" the input itself, bit for bit.
TEST_P (DeEsserLowReduction, TheOutputIsNeverLouderThanTheInput)
{
    const double reduction = GetParam();
    const double rate = 48000.0;
    const int length = int (0.3 * rate);
    const auto in = DeEsserHost::sine (0.9, 4000.0, length, rate);
    for (const auto& mode : modes)
    {
        SCOPED_TRACE (mode);
        auto settings = DeEsserHost::modeSettings (mode);
        settings.insert (settings.end(),
                         {{"Threshold", -60.0}, {"Reduction", reduction}, {"Lookahead", 0.0}});
        const auto out = DeEsserHost::render (in, DeEsserHost::optionsFor ({rate, 0}, settings));
        ASSERT_EQ (out.audio.samples.getNumSamples(), length);
        ASSERT_EQ (out.latency, 0);
        for (int c = 0; c < 2; ++c)
        {
            const float* x = in.samples.getReadPointer (c);
            const float* y = out.audio.samples.getReadPointer (c);
            for (int i = 0; i < length; ++i)
            {
                ASSERT_TRUE (std::isfinite (y[i])) << i;
                if (mode == "Wideband")
                {
                    ASSERT_LE (std::fabs (y[i]), std::fabs (x[i])) << i;
                    if (reduction <= 5.0)
                        ASSERT_EQ (y[i], x[i]) << i;
                }
            }
            const int window = int (0.1 * rate);
            EXPECT_LE (DeEsserHost::gainDb (in, out.audio, c, length - window, window), 1e-3);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Reductions, DeEsserLowReduction, testing::Values (0.0, 1.0, 2.5, 4.99, 5.0, 10.0),
                          [] (const auto& info) {
                              return "Percent" + std::to_string (int (std::lround (info.param * 100.0))) +
                                     "th";
                          });
