#include "FamilyPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
constexpr double rate = 48000.0;
constexpr int streamLength = 144000;           // 3 s
constexpr int badStart = 9600, badEnd = 14400; // 0.2 s to 0.3 s
// 2.5 s: the last half second is compared. The slowest envelope of the family,
// a linear-domain side chain whose sensor falls from 600 dB over full scale
// and which then releases from its 120 dB bound, takes about 1.4 s.
constexpr int settledStart = 120000;

// NaN, infinities and values near the float limit, sample by sample, on the
// main input and on the side chain alike.
float badValue (int i)
{
    constexpr float values[] = {std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(),
                                1e30f,
                                -1e30f,
                                std::numeric_limits<float>::max(),
                                0.25f};
    return values[i % 7];
}

double rmsDb (const Zorv::Host::Audio& audio, int channel, int start)
{
    double squares = 0.0;
    for (int i = start; i < audio.samples.getNumSamples(); ++i)
        squares += std::pow (audio.samples.getSample (channel, i), 2.0);
    return 10.0 * std::log10 (squares / (audio.samples.getNumSamples() - start) + 1e-30);
}

class FamilyNonFinite : public testing::TestWithParam<int> // the "Oversampling" choice
{
};
} // namespace

// Whatever arrives, the output stays finite, and once the input is music
// again the plug-in plays it as if nothing had happened.
TEST_P (FamilyNonFinite, OutputStaysFiniteAndRecovers)
{
    const auto clean = BundleHost::noise (0.25, streamLength, rate, 11);
    auto dirty = clean;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = badStart; i < badEnd; ++i)
            dirty.samples.setSample (channel, i, badValue (i + channel));

    BundleHost::Options options;
    options.settings = {{"Oversampling", double (GetParam())}};
    options.sideChain = &clean;
    const auto reference = BundleHost::render (FamilyPlugin::bundle(), clean, options);
    options.sideChain = &dirty;
    const auto out = BundleHost::render (FamilyPlugin::bundle(), dirty, options);
    ASSERT_EQ (out.audio.samples.getNumSamples(), streamLength);
    ASSERT_EQ (reference.audio.samples.getNumSamples(), streamLength);

    for (int channel = 0; channel < 2; ++channel)
    {
        for (int i = 0; i < streamLength; ++i)
            ASSERT_TRUE (std::isfinite (out.audio.samples.getSample (channel, i)))
                << "channel " << channel << ", sample " << i;
        for (int i = settledStart; i < streamLength; ++i)
            ASSERT_LE (std::fabs (out.audio.samples.getSample (channel, i)), 4.0f)
                << "channel " << channel << ", sample " << i;
        const double expectedDb = rmsDb (reference.audio, channel, settledStart);
        EXPECT_GT (expectedDb, -60.0) << "the plug-in is silent by default: nothing to compare";
        EXPECT_NEAR (rmsDb (out.audio, channel, settledStart), expectedDb, 1.0) << "channel " << channel;
    }
}

INSTANTIATE_TEST_SUITE_P (Oversampling, FamilyNonFinite, testing::Values (0, 3),
                          [] (const auto& info) { return info.param == 0 ? std::string ("Off") : "8x"; });
