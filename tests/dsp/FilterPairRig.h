#pragma once

#include "basics/Math.h"
#include "basics/Sample.h"
#include "dsp/Biquad.h"
#include "dsp/PeakSensors.h"

#include "Heap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>

namespace Zorv::Test
{
// The compressor's side-chain pair at 48 kHz, a high-pass and a boost in
// series, with the peak sensor its block form runs in the pair's loop.
struct FilterPairRig
{
    using Sensor = PeakHoldSensorStereo<15360>;

    Biquad::EqBandStereo first, second;
    Heap<Sensor> sensor;

    FilterPairRig (float highPassHz, float boostDb, float releaseMs)
    {
        first.settings = {Biquad::Shape::HighPass, highPassHz, 0.0f, 0.707f};
        second.settings = {Biquad::Shape::Bell, 3000.0f, boostDb, 0.707f};
        first.reset (48000.0f);
        second.reset (48000.0f);
        sensor->envelopeReleaseMs = releaseMs;
        sensor->reset (48000.0f);
    }

    // The pair sample by sample, as its block form must behave: a sample the
    // sections turn non-finite resets both and comes out as silence.
    Stereo<float> filter (Stereo<float> x, int& recoveries)
    {
        auto y = second.process (first.process (x));
        if (std::isfinite (y.left) && std::isfinite (y.right))
            return y;
        ++recoveries;
        first.reset (48000.0f);
        second.reset (48000.0f);
        return {};
    }
};

// Two rigs left in the same state: the sections and, bit for bit, the sensor
// with its whole ring.
inline void expectSameStates (const FilterPairRig& a, const FilterPairRig& b, const std::string& what)
{
    using Math::detail::bitsOf;
    for (const auto& [x, y] : {std::pair{&a.first, &b.first}, std::pair{&a.second, &b.second}})
    {
        EXPECT_EQ (x->leftState, y->leftState) << what;
        EXPECT_EQ (x->rightState, y->rightState) << what;
    }
    for (const auto& [x, y] :
         {std::pair{&a.sensor->left, &b.sensor->left}, std::pair{&a.sensor->right, &b.sensor->right}})
    {
        EXPECT_EQ (bitsOf (x->envelope), bitsOf (y->envelope)) << what;
        EXPECT_EQ (bitsOf (x->heldPeak), bitsOf (y->heldPeak)) << what;
        EXPECT_EQ (x->writeIndex, y->writeIndex) << what;
        EXPECT_EQ (x->holdCounter, y->holdCounter) << what;
        EXPECT_EQ (std::memcmp (x->envelopeRing, y->envelopeRing, sizeof x->envelopeRing), 0) << what;
    }
}
} // namespace Zorv::Test
