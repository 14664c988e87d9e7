/*
 * Exercises the Transformer stage on its own, without a host. It checks the shape of the static
 * clip and how update clamps the low corner. It also checks that the emphasis lifts low tones
 * before the clip and that the high-passes remove DC.
 */
#include "Transformer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

namespace
{
using Zorv::Transformer;

// The curve written in g = e / 1.875: 1.875 (g - 2/3 g^3 + 1/5 g^5).
double curve (double e)
{
    // At e = 1.875, g = 1 and the bracket is 1 - 2/3 + 1/5 = 8/15, so the curve reaches exactly 1;
    // its slope (1 - g^2)^2 is 1 at zero and 0 there.
    const double g = e / 1.875;
    return 1.875 * (g - 2.0 / 3.0 * g * g * g + 0.2 * g * g * g * g * g);
}

TEST (TransformerStage, TheClipIsTheOddQuinticJoiningFullScaleWithoutACorner)
{
    float previous = -2.0f;
    for (int i = -2000; i <= 2000; ++i)
    {
        // Steps of 0.001875 run from -3.75 to 3.75, so half the points lie beyond the knee, where
        // the clip must hold ±1.
        const float e = 1.875f * static_cast<float> (i) / 1000.0f;
        const float y = Transformer::clip (e);
        if (std::fabs (e) <= 1.875f)
            ASSERT_NEAR (y, curve (e), 4e-7) << e;
        else
            ASSERT_EQ (y, e > 0 ? 1.0f : -1.0f) << e;
        ASSERT_EQ (Transformer::clip (-e), -y) << e;
        ASSERT_GE (y, previous) << e;
        previous = y;
    }
    EXPECT_EQ (Transformer::clip (1.875f), 1.0f);
    EXPECT_TRUE (std::isnan (Transformer::clip (std::numeric_limits<float>::quiet_NaN())));
    // Slope 1 at zero, 0 at the knee.
    EXPECT_NEAR ((Transformer::clip (1e-3f) - Transformer::clip (-1e-3f)) / 2e-3, 1.0, 1e-5);
    EXPECT_NEAR ((Transformer::clip (1.875f) - Transformer::clip (1.87f)) / 0.005, 0.0, 1e-3);
}

TEST (TransformerStage, ALowFrequencyBelow20HzBecomes20AndRemovesTheEmphasis)
{
    Transformer stage;
    stage.reset (48000.0f);
    // 11.5 is 250 / 20 - 1, the same emphasis factor the host-side reference uses.
    EXPECT_FLOAT_EQ (stage.emphasis, 11.5f);
    stage.lowFreq = 10.0f;
    stage.update();
    EXPECT_EQ (stage.lowFreq, 20.0f);
    EXPECT_EQ (stage.emphasis, 0.0f);
    EXPECT_EQ (stage.highPass.left.cutoff, 20.0f);
}

// The emphasis lifts a 10 Hz sine about eleven times: a full-scale one is
// flattened at the clip, while a full-scale 1 kHz sine passes almost unchanged.
TEST (TransformerStage, LowFrequenciesReachTheClipFirst)
{
    const float rate = 48000.0f;
    const auto peakBeforeHighPass = [&] (double freq)
    {
        Transformer stage;
        stage.reset (rate);
        double peak = 0.0;
        for (int n = 0; n < 2 * int (rate); ++n)
        {
            const auto x = static_cast<float> (std::sin (2.0 * M_PI * freq * n / rate));
            const auto lp = stage.lowPass.process ({x, x});
            // Only the second second counts, after the 20 Hz low-pass has settled.
            if (n > int (rate))
                peak =
                    std::max (peak, std::fabs (static_cast<double> (std::fma (stage.emphasis, lp.left, x))));
        }
        return peak;
    };
    // The pre-clip gain is 1 + 11.5 · 20 / (20 + j f) = (250 + j f) / (20 + j f). That is about
    // 11.19 at 10 Hz and about 1.03 at 1 kHz.
    EXPECT_NEAR (peakBeforeHighPass (10.0),
                 std::abs (std::complex<double> (250, 10) / std::complex<double> (20, 10)), 0.3);
    EXPECT_LT (peakBeforeHighPass (1000.0), 1.05);
}

TEST (TransformerStage, SilenceGivesSilenceAndDcIsRemoved)
{
    Transformer stage;
    stage.reset (48000.0f);
    for (int n = 0; n < 1000; ++n)
        ASSERT_EQ (stage.process ({0.0f, 0.0f}).left, 0.0f);
    Zorv::Stereo<float> y{};
    // A second of opposite DC on the two sides must be taken out by the stage's high-passes.
    for (int n = 0; n < 48000; ++n)
        y = stage.process ({0.5f, -0.5f});
    EXPECT_LT (std::fabs (y.left), 1e-4f);
    EXPECT_LT (std::fabs (y.right), 1e-4f);
}
} // namespace
