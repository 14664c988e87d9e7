// "RMS Time" sets how long the "RMS" reading takes to rise, in whole
// milliseconds at every rate; a new whole number clears the window.

#include "RmsMeterRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using namespace RmsMeterRig;

namespace
{
struct RiseCase
{
    double rate;
    int oversampling; // 0 off, 1 = 2x, 2 = 4x, 3 = 8x
    float rmsTime;    // the knob, ms
    int windowMs;     // the whole milliseconds it means
};

std::string riseName (const testing::TestParamInfo<RiseCase>& info)
{
    const auto& c = info.param;
    return std::to_string (int (c.rate)) + "_os" + std::to_string (c.oversampling) + "_" +
           std::to_string (int (c.rmsTime * 10.0f)) + "tenths";
}

class RmsTimeRise : public testing::TestWithParam<RiseCase>
{
};

// A full-scale sine from silence: each completed 1 ms block adds the same
// energy, so after k blocks of a window of T the reading is sqrt (k / T), and 1
// (0 dB) from the T-th block on. The meter's slot keeps the block's highest
// reading, which is the one at its end.
TEST_P (RmsTimeRise, ReadingClimbsAsTheSquareRootOfTheFilledShare)
{
    const auto& c = GetParam();
    auto p = prepare (c.rate, c.oversampling, c.rmsTime);
    ASSERT_EQ (p->dsp().rmsDetector.left.numBlocks.load(), c.windowMs);
    const int hostBlock = int (std::floor (c.rate / 1000.0)); // one meter block in host samples
    const int factor = 1 << c.oversampling;
    ASSERT_EQ (p->dsp().rmsDetector.left.blockLength.load(), int (std::floor (c.rate * factor / 1000.0)));
    p->dsp().takePeakLevel (1);

    const auto signal = sine (1.0, blockSineFrequency (c.rate), c.rate);
    // With oversampling the DSP object sees the sine through the interpolator,
    // a symmetric FIR of 24 taps a phase: half its length late.
    const double delayBlocks = c.oversampling == 0 ? 0.0 : (24.0 * factor - 1.0) / (2.0 * factor) / hostBlock;
    const double tolerance = c.oversampling == 0 ? 2e-4 : 5e-3;
    for (int k = 1; k <= c.windowMs + 3; ++k)
    {
        feed (*p, signal, long (k - 1) * hostBlock, hostBlock, hostBlock);
        const double filled = std::clamp ((k - delayBlocks) / c.windowMs, 0.0, 1.0);
        const auto r = p->dsp().takePeakLevel (1);
        ASSERT_NEAR (r.left, std::sqrt (filled), tolerance) << "after " << k << " ms";
        ASSERT_NEAR (r.right, std::sqrt (filled), tolerance) << "after " << k << " ms";
    }
}

INSTANTIATE_TEST_SUITE_P (Windows, RmsTimeRise,
                          testing::Values (RiseCase{48000.0, 0, 10.0f, 10}, RiseCase{44100.0, 0, 10.0f, 10},
                                           RiseCase{48000.0, 0, 1.0f, 1}, RiseCase{44100.0, 0, 1000.0f, 1000},
                                           RiseCase{48000.0, 0, 10.7f, 10}, RiseCase{44100.0, 0, 57.5f, 57},
                                           RiseCase{48000.0, 1, 50.0f, 50}, RiseCase{44100.0, 1, 50.0f, 50},
                                           RiseCase{48000.0, 3, 20.0f, 20}, RiseCase{44100.0, 2, 20.0f, 20}),
                          riseName);

// Full window of a full-scale sine at 48 kHz, 10 ms.
std::unique_ptr<Processor> fullWindow (float rmsTime = 10.0f)
{
    auto p = prepare (48000.0, 0, rmsTime);
    feed (*p, sine (1.0, 1000.0, 48000.0), 0, 960, 48);
    p->dsp().takePeakLevel (1);
    return p;
}

float reading (const kvRmsMeter& dsp, bool left)
{
    return (left ? dsp.rmsDetector.left : dsp.rmsDetector.right).currentRms();
}
} // namespace

// The message thread only sets the parameter: the window changes and clears at
// the start of the next block, on the thread that processes.
TEST (RmsTimeChange, AnotherWholeNumberClearsAtTheNextBlockAndClimbsOverTheNewWindow)
{
    auto p = fullWindow();
    ASSERT_NEAR (reading (p->dsp(), true), 1.0f, 1e-4f);

    p->setValue ("RMS_Time", 20.0f);
    EXPECT_EQ (p->dsp().rmsDetector.left.numBlocks.load(), 10);
    EXPECT_NEAR (reading (p->dsp(), true), 1.0f, 1e-4f);

    p->applyChanges();
    for (const bool left : {true, false})
    {
        EXPECT_EQ ((left ? p->dsp().rmsDetector.left : p->dsp().rmsDetector.right).numBlocks.load(), 20);
        EXPECT_EQ (reading (p->dsp(), left), 0.0f);
    }
    const auto signal = sine (1.0, 1000.0, 48000.0);
    feed (*p, signal, 0, 47, 47);
    EXPECT_EQ (p->dsp().takePeakLevel (1).left, 0.0f); // a block not yet complete
    feed (*p, signal, 47, 1, 1);
    EXPECT_NEAR (p->dsp().takePeakLevel (1).left, std::sqrt (1.0 / 20.0), 1e-4);
    feed (*p, signal, 48, 19 * 48, 48);
    EXPECT_NEAR (p->dsp().takePeakLevel (1).right, 1.0f, 1e-4f);
}

TEST (RmsTimeChange, TheSameWholeNumberAndTheOtherKnobsNeverClear)
{
    struct Change
    {
        float from;
        const char* knob;
        float to;
    };
    const Change changes[] = {{10.2f, "RMS_Time", 10.9f},
                              {10.0f, "Decay", 0.7f},
                              {10.0f, "Hold", 6.5f},
                              {999.5f, "RMS_Time", 999.99f}};
    for (const auto& c : changes)
    {
        SCOPED_TRACE (std::string (c.knob) + " to " + std::to_string (c.to));
        auto p = prepare (48000.0, 0, c.from);
        feed (*p, constant (0.5f), 0, 48 * 1000, 480);
        const float before = reading (p->dsp(), true);
        ASSERT_GT (before, 0.1f);
        p->setValue (c.knob, c.to);
        p->applyChanges();
        EXPECT_EQ (reading (p->dsp(), true), before);
        EXPECT_EQ (reading (p->dsp(), false), before);
        EXPECT_EQ (p->dsp().rmsDetector.left.numBlocks.load(), int (c.from));
    }
}

// Constant input reads sqrt 2 times its level once the window is full, half a
// window reads sqrt 2 x sqrt (1/2), whatever the rate.
TEST (RmsTimeChange, ConstantInputReadsTheSquareRootOfTwiceItsMeanSquare)
{
    for (const double rate : {44100.0, 48000.0})
    {
        auto p = prepare (rate, 0, 40.0f);
        const int block = int (std::floor (rate / 1000.0));
        feed (*p, constant (0.25f), 0, 20L * block, block);
        EXPECT_NEAR (p->dsp().takePeakLevel (1).left, 0.25 * std::sqrt (2.0) * std::sqrt (0.5), 1e-5) << rate;
        feed (*p, constant (0.25f), 0, 40L * block, block);
        EXPECT_NEAR (p->dsp().takePeakLevel (1).right, 0.25 * std::sqrt (2.0), 1e-5) << rate;
    }
}
