#include "GateSideChain.h"

#include "basics/Db.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
Zorv::Gate::Sc makeGate (float thresholdDb, float rangeDb, float rate = 48000.0f)
{
    Zorv::Gate::Sc gate;
    gate.thresholdDb = thresholdDb;
    gate.rangeDb = rangeDb;
    gate.attackMs = 0.01f;
    gate.reset (rate);
    return gate;
}

// Whether a steady level, held long enough to settle, leaves the gate open.
bool opensAt (float thresholdDb, float level)
{
    auto gate = makeGate (thresholdDb, -60.0f);
    Zorv::Stereo<float> g;
    for (int i = 0; i < 200; ++i)
        g = gate.process ({level, -level});
    return g.left > 0.5f;
}
} // namespace

// The gate opens on levels whose dB value lies strictly above the threshold:
// a level exactly at it, or the float just below the first one above it, keeps
// it shut.
TEST (GateSideChainUnit, OpensStrictlyAboveTheThresholdInDb)
{
    EXPECT_FALSE (opensAt (0.0f, 1.0f)); // exactly 0 dB
    EXPECT_TRUE (opensAt (0.0f, std::nextafter (1.0f, 2.0f)));
    for (float thresholdDb : {-60.0f, -47.3f, -30.0f, -20.0f, -6.02f, -0.01f})
    {
        SCOPED_TRACE (thresholdDb);
        // The smallest float level with db (level) > thresholdDb, searched
        // from the textbook 10^(dB / 20) with the framework's dB function.
        float level = float (std::pow (10.0, thresholdDb / 20.0));
        while (Zorv::db (level) > thresholdDb)
            level = std::nextafter (level, 0.0f);
        while (!(Zorv::db (level) > thresholdDb))
            level = std::nextafter (level, 1.0f);
        EXPECT_TRUE (opensAt (thresholdDb, level));
        EXPECT_FALSE (opensAt (thresholdDb, std::nextafter (level, 0.0f)));
    }
    // No level exceeds a NaN threshold.
    EXPECT_FALSE (opensAt (std::numeric_limits<float>::quiet_NaN(), 1.0f));
}

TEST (GateSideChainUnit, ReleaseStepsAndHoldSamplesFollowTheSettings)
{
    struct Case
    {
        float rangeDb, releaseMs, holdMs, rate;
        double step;
        int holdSamples;
    };
    for (const auto& c : {Case{-60.0f, 100.0f, 50.0f, 48000.0f, 20.0 / 4800.0, 2400},
                          Case{-24.0f, 1000.0f, 0.01f, 48000.0f, 20.0 / 48000.0, 0},
                          Case{-40.0f, 10.0f, 0.0125f, 44100.0f, 20.0 / 441.0, 1}, // 0.55125 rounds up
                          Case{0.0f, 200.0f, 1000.0f, 44100.0f, 0.0, 44100}})
    {
        SCOPED_TRACE (c.rangeDb);
        Zorv::Gate::Sc gate;
        gate.rangeDb = c.rangeDb;
        gate.releaseMs = c.releaseMs;
        gate.holdMs = c.holdMs;
        gate.reset (c.rate);
        EXPECT_NEAR (gate.releaseStepDb, c.step, 1e-6 * c.step);
        EXPECT_EQ (gate.holdSamples, c.holdSamples);
    }
}

// A 0 dB range never attenuates once settled, whatever the level.
TEST (GateSideChainUnit, AZeroRangeSettlesAtUnity)
{
    auto gate = makeGate (-20.0f, 0.0f);
    for (int i = 0; i < 48000; ++i)
    {
        const float level = (i / 4800) % 2 ? 0.5f : 0.001f;
        const auto g = gate.process ({level, level});
        if (i > 1000)
            ASSERT_EQ (g.left, 1.0f) << i;
        ASSERT_EQ (g.left, g.right);
    }
}
