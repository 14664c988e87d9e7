// The peak sensor run in the loop of the side-chain pair (a high-pass and a
// boost in series) against the per-sample pair, its recovery and the sensor,
// bit for bit: through blocks of uneven lengths that cross the stretches the
// block form checks, with bursts that overflow the sections, inputs held near
// the float limit and non-finite inputs. From finite samples the envelope
// stays finite; release times no control reaches (negative or NaN) make its
// steps non-finite, which the sensor turns to 0.

#include "basics/Math.h"
#include "dsp/Biquad.h"
#include "dsp/PeakSensors.h"

#include "BlockForm.h"
#include "FilterPairRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace filterFollower
{
using Rig = Zorv::Test::FilterPairRig;
using Sensor = Rig::Sensor;

std::vector<float> signal (unsigned seed)
{
    auto x = Zorv::Test::blockFormSignal (seed, 6000);
    for (std::size_t i = 700; i < 704; ++i)
        x[i] = i % 2 == 0 ? 3e38f : -3e38f; // the high-pass overflows
    for (std::size_t i = 5000; i < 5400; ++i)
        x[i] = 3.4e38f; // held at the limit: the boosted sections overflow
    for (std::size_t i = 4000; i < 4300; ++i)
        x[i] = i % 3 == 0 ? -1e38f : 1e38f;
    return x;
}

using Zorv::Math::detail::bitsOf;

struct Setting
{
    float highPassHz, boostDb, releaseMs;
    bool envelopeTurnsNonFinite;
};

const Setting settings[] = {{20.0f, 0.0f, 20.0f, false},
                            {400.0f, 12.0f, 0.0f, false},
                            {2000.0f, 24.0f, 5.0f, false},
                            {200.0f, 6.0f, -5.0f, true},
                            {20.0f, 0.0f, std::numeric_limits<float>::quiet_NaN(), true}};

TEST (FilterFollower, PeakSensorInTheSeriesLoopGivesThePerSampleBits)
{
    const auto left = signal (21), right = signal (22);
    for (const auto& s : settings)
    {
        const std::string what = "high-pass " + std::to_string (s.highPassHz) + " Hz, boost " +
                                 std::to_string (s.boostDb) + " dB, release " + std::to_string (s.releaseMs) +
                                 " ms";
        Rig block (s.highPassHz, s.boostDb, s.releaseMs), reference (s.highPassHz, s.boostDb, s.releaseMs);
        std::vector<float> filteredLeft (left.size()), filteredRight (left.size()), envLeft (left.size()),
            envRight (left.size());
        for (std::size_t start = 0, n = 1; start < left.size(); start += n, n = n * 7 % 600 + 1)
        {
            n = std::min (n, left.size() - start);
            Zorv::Biquad::processInSeriesClearingNonFinite (
                block.first, block.second, &left[start], &right[start], &filteredLeft[start],
                &filteredRight[start], n,
                Sensor::FilterFollower{*block.sensor, &envLeft[start], &envRight[start]});
        }
        int recoveries = 0, nonFiniteEnvelopes = 0;
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            const auto y = reference.filter ({left[i], right[i]}, recoveries);
            const float unchecked = Zorv::PeakSensorMono::followUnchecked (
                reference.sensor->left.releaseCoef, reference.sensor->left.envelope, y.left);
            nonFiniteEnvelopes += std::isfinite (unchecked) ? 0 : 1;
            const auto e = reference.sensor->process (y);
            ASSERT_EQ (bitsOf (filteredLeft[i]), bitsOf (y.left)) << what << ", sample " << i;
            ASSERT_EQ (bitsOf (filteredRight[i]), bitsOf (y.right)) << what << ", sample " << i;
            ASSERT_EQ (bitsOf (envLeft[i]), bitsOf (e.left)) << what << ", sample " << i;
            ASSERT_EQ (bitsOf (envRight[i]), bitsOf (e.right)) << what << ", sample " << i;
        }
        EXPECT_GE (recoveries, 3) << what;
        Zorv::Test::expectSameStates (block, reference, what);
        EXPECT_EQ (nonFiniteEnvelopes > 0, s.envelopeTurnsNonFinite) << what;
    }
}
} // namespace filterFollower
