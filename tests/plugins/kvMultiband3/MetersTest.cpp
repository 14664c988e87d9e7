#include "kvMultiband3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// The meter slots, read from the DSP object as the editor's timer reads them.
namespace
{
constexpr float dspRate = 48000.0f;
constexpr std::size_t inSlot = 0, outSlot = 1, lowSlot = 2, midSlot = 3, highSlot = 4;

std::unique_ptr<kvMultiband3> makeMultiband()
{
    auto dsp = std::make_unique<kvMultiband3>();      // too big for the stack
    dsp->sideChains[2].settings.thresholdDb = -40.0f; // the Low band compresses
    dsp->reset (dspRate);
    return dsp;
}

// A loud sine in the Low band only (50 Hz, far below the crossovers).
void run (kvMultiband3& dsp, int samples)
{
    for (int i = 0; i < samples; ++i)
    {
        const float s = 0.8f * std::sin (2.0f * float (M_PI) * 50.0f * float (i) / dspRate);
        dsp.process ({s, s});
    }
    dsp.publishPeakLevels(); // as the processor does at the end of a block
}

void takeAll (kvMultiband3& dsp)
{
    for (std::size_t slot = 0; slot < dsp.meters.size(); ++slot)
        dsp.takePeakLevel (slot);
}
} // namespace

// Slot 2 shows the Low band's gain, 3 the Mid, 4 the High; a band with
// "Comp Off" shows unity, and its side chain stands still until it is
// compressed again.
TEST (Multiband3Meters, GainSlotsRunLowToHighAndCompOffReadsUnity)
{
    auto dsp = makeMultiband();
    takeAll (*dsp);
    run (*dsp, 4800);
    EXPECT_LT (dsp->takePeakLevel (lowSlot).left, 0.5f);
    EXPECT_GT (dsp->takePeakLevel (highSlot).left, 0.99f);
    EXPECT_NEAR (std::fabs (dsp->takePeakLevel (inSlot).left), 0.8f, 1e-3f);
    EXPECT_GT (std::fabs (dsp->takePeakLevel (outSlot).left), 0.0f);

    dsp->compOff[2] = true;
    dsp->update();
    const float frozenState = dsp->sideChains[2].stateLeft;
    run (*dsp, 4800);
    const auto low = dsp->takePeakLevel (lowSlot);
    EXPECT_EQ (low.left, 1.0f);
    EXPECT_EQ (low.right, 1.0f);
    EXPECT_EQ (dsp->sideChains[2].stateLeft, frozenState);

    dsp->compOff[2] = false;
    dsp->update();
    run (*dsp, 1);
    EXPECT_LT (dsp->takePeakLevel (lowSlot).left, 0.5f); // resumes from the frozen reduction
}

// Bypass touches no slot; with every band muted the input and gain slots
// still move while the output is silent.
TEST (Multiband3Meters, BypassLeavesTheSlotsAndMutingKeepsThemMoving)
{
    auto dsp = makeMultiband();
    takeAll (*dsp);
    dsp->bypass = true;
    dsp->update();
    run (*dsp, 480);
    for (std::size_t slot = 0; slot < 5; ++slot)
    {
        const float resting = slot >= lowSlot ? 1.0f : 0.0f;
        const auto v = dsp->takePeakLevel (slot);
        EXPECT_EQ (v.left, resting) << slot;
        EXPECT_EQ (v.right, resting) << slot;
    }

    dsp->bypass = false;
    for (auto& m : dsp->mute)
        m = true;
    dsp->update();
    run (*dsp, 4800);
    EXPECT_GT (std::fabs (dsp->takePeakLevel (inSlot).left), 0.7f);
    EXPECT_EQ (dsp->takePeakLevel (outSlot).left, 0.0f);
    EXPECT_LT (dsp->takePeakLevel (lowSlot).left, 0.5f);
}
