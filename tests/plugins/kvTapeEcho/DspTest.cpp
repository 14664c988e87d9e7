// The DSP object on its own, where the bundle cannot isolate a stage: the
// drive curve at its knee, and what the meters are fed.

#include "kvTapeEcho.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace
{
constexpr float rate = 48000.0f;

// The echo path reduced to the long delay and the drive: no noise, no
// modulation, no soft clip, pass-through filters, the time settled at 20 ms.
std::unique_ptr<kvTapeEcho> makeDriveOnly (float driveDb)
{
    auto dsp = std::make_unique<kvTapeEcho>(); // too big for the stack
    dsp->modulation = false;
    dsp->softClip = false;
    dsp->feedbackPercent = 0.0f;
    dsp->timeLeft = 20.0f;
    dsp->drive = driveDb;
    dsp->reset (rate);
    dsp->noiseGain = 0.0f;
    dsp->highPass.coeffs = {1.0, 0.0, 0.0, 0.0, 0.0};
    dsp->lowPass.coeffs = {1.0, 0.0, 0.0, 0.0, 0.0};
    dsp->delayLeft.currentMs = dsp->delayLeft.delayMs;
    dsp->delayRight.currentMs = dsp->delayRight.delayMs;
    return dsp;
}

// The echo of one sample of height y, 20 ms (959 samples) later.
float echoOf (kvTapeEcho& dsp, float y)
{
    dsp.process ({y, y});
    for (int n = 1; n < 959; ++n)
        dsp.process ({});
    return dsp.process ({}).left;
}
} // namespace

// x = g y; x + 0.5 (x / 1.5)^3 up to |x| = 1 (about 1.148 there), exactly 1
// beyond; divided by g.
TEST (TapeEchoDsp, DriveCurveRisesToItsKneeAndStepsDownToOne)
{
    struct Case
    {
        float driveDb, in;
        double out;
    };
    const double knee = 1.0 + 0.5 / 3.375;
    const Case cases[] = {
        {0, 1.0f, knee},
        {0, 1.01f, 1.0},
        {0, -1.0f, -knee},
        {0, -3.0f, -1.0},
        {0, 0.5f, 0.5 + 0.5 * std::pow (0.5 / 1.5, 3)},
        {20, 0.1f, knee / 10},
        {20, 0.2f, 0.1},
        {20, 1e-4f, 1e-4},
        {-20, 9.0f, 9.0 + 0.5 * 0.9 * 0.9 * 0.9 / 3.375 * 10},
        {-20, 10.5f, 10.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.driveDb << " dB, " << c.in);
        auto dsp = makeDriveOnly (c.driveDb);
        EXPECT_NEAR (echoOf (*dsp, c.in), c.out, 4e-7 * std::max (1.0, std::fabs (c.out)));
    }
}

// "IN" shows the input without the noise; "OUT" the output, which bypassed
// is the input itself.
TEST (TapeEchoDsp, MetersShowTheInputAndTheOutput)
{
    for (const bool bypass : {false, true})
    {
        SCOPED_TRACE (bypass);
        auto dsp = std::make_unique<kvTapeEcho>();
        dsp->noise = 0.0f; // full-scale noise in the echo path
        dsp->mix = 50.0f;
        dsp->bypass = bypass;
        dsp->reset (rate);
        const Zorv::Stereo<float> in{0.25f, -0.5f};
        const auto out = dsp->process (in);
        dsp->publishPeakLevels(); // as the processor does at the end of a block
        const auto inPeak = dsp->takePeakLevel (0);
        const auto outPeak = dsp->takePeakLevel (1);
        EXPECT_EQ (inPeak.left, in.left);
        EXPECT_EQ (inPeak.right, in.right);
        EXPECT_EQ (outPeak.left, out.left);
        EXPECT_EQ (outPeak.right, out.right);
        if (bypass)
        {
            EXPECT_EQ (out.left, in.left);
            EXPECT_EQ (out.right, in.right);
        }
    }
}

// Non-finite input never reaches the delays or filters, and growing echoes
// stay finite, held by the drive curve. (The dry share of a non-finite sample
// is not finite; the processor replaces such an output by 0.)
TEST (TapeEchoDsp, NonFiniteInputAndRunawayFeedbackStayFinite)
{
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 3.0e38f};
    auto dsp = std::make_unique<kvTapeEcho>();
    dsp->feedbackPercent = 200.0f;
    dsp->drive = -20.0f;
    dsp->softClip = false;
    dsp->timeLeft = 20.0f;
    dsp->noise = 0.0f;
    dsp->reset (rate);
    float largest = 0.0f;
    for (int n = 0; n < 5 * int (rate); ++n)
    {
        const float x = n % 997 == 0 ? bad[(n / 997) % 4] : 0.5f * std::sin (0.01f * float (n));
        const auto y = dsp->process ({x, -x});
        if (!std::isfinite (x))
            continue;
        ASSERT_TRUE (std::isfinite (y.left) && std::isfinite (y.right)) << n;
        largest = std::max ({largest, std::fabs (y.left), std::fabs (y.right)});
    }
    // The drive output is at most 1.15 / 0.1; the filters lift it a little.
    EXPECT_LT (largest, 20.0f);
    EXPECT_GT (largest, 5.0f); // the echoes did grow
}
