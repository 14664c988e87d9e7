#include "kvDynamicEq.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
constexpr float rate = 48000.0f;

// The DSP object on its own (too big for the stack), as the processor drives it.
std::unique_ptr<kvDynamicEq> makeEq()
{
    auto dsp = std::make_unique<kvDynamicEq>();
    dsp->reset (rate);
    return dsp;
}

// A 10 kHz sine of 0.5 through the object; true when every output equals its input.
bool runTone (kvDynamicEq& dsp, int length)
{
    bool unchanged = true;
    for (int i = 0; i < length; ++i)
    {
        const float x = 0.5f * std::sin (2.0f * float (M_PI) * 10000.0f * float (i) / rate);
        const auto y = dsp.process ({x, -x});
        unchanged = unchanged && y.left == x && y.right == -x;
    }
    dsp.publishPeakLevels(); // as the processor does at the end of a block
    return unchanged;
}
} // namespace

// A bypassed band leaves the sound alone, yet its side chain runs on: its
// gain meter shows the reduction it would apply.
TEST (DynamicEqMeters, ABypassedBandsGainMeterKeepsMoving)
{
    auto dsp = makeEq();
    dsp->sideChains[3].settings.thresholdDb = -40.0f;
    dsp->bandBypass[3] = true;
    dsp->update();
    EXPECT_TRUE (runTone (*dsp, 4800));
    EXPECT_LT (dsp->takePeakLevel (5).left, 0.5f); // "High"
    EXPECT_EQ (dsp->takePeakLevel (2).left, 1.0f); // "Low" sees almost nothing of 10 kHz

    dsp->bandBypass[3] = false; // the control
    dsp->update();
    EXPECT_FALSE (runTone (*dsp, 4800));
}

// Bypassed, the plug-in shows the input on both level meters and its gain
// meters rest at unity.
TEST (DynamicEqMeters, BypassShowsTheInputOnInAndOutAndStopsTheGainMeters)
{
    auto dsp = makeEq();
    for (auto& sc : dsp->sideChains)
        sc.settings.thresholdDb = -60.0f;
    dsp->bands[3].settings.gainDb = 20.0f;
    dsp->bypass = true;
    dsp->update();
    EXPECT_TRUE (runTone (*dsp, 4800));
    const auto in = dsp->takePeakLevel (0), out = dsp->takePeakLevel (1);
    EXPECT_NEAR (std::fabs (in.left), 0.5f, 1e-3f);
    EXPECT_EQ (in.left, out.left);
    EXPECT_EQ (in.right, out.right);
    for (std::size_t m = 2; m < 6; ++m)
        EXPECT_EQ (dsp->takePeakLevel (m).left, 1.0f) << m;
}
