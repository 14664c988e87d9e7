// The stereo lanes against the scalar operations they stand for, on values
// where a rounding, a NaN or a signed zero would tell them apart; and the
// side-chain filter pair's stretch forms, in scalars and in lanes, against the
// per-sample pair, with and without the peak sensor in their loop.

#include "dsp/StereoLanes.h"
#include "basics/Math.h"
#include "dsp/Biquad.h"
#include "dsp/PeakSensors.h"

#include "BlockForm.h"
#include "FilterPairRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace stereoLanes
{
using Zorv::Biquad::EqBandStereo;
using Zorv::Math::detail::bitsOf;
using Rig = Zorv::Test::FilterPairRig;
using Sensor = Rig::Sensor;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr float infF = std::numeric_limits<float>::infinity();
constexpr float nanF = std::numeric_limits<float>::quiet_NaN();

// The bits, or one value for every NaN: which operand's NaN an operation
// passes on depends on the order the instruction takes them in, and the
// forms' callers never keep a NaN.
std::uint64_t bitsOfDouble (double x)
{
    std::uint64_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return std::isnan (x) ? 1 : bits;
}

std::uint32_t bitsOrNan (float x)
{
    return std::isnan (x) ? 1 : bitsOf (x);
}

#if defined(ZORV_STEREO_LANES)
using L = Zorv::Lanes::Native;

// {a, b, c}: a * b + c, where the unfused form rounds differently, overflows,
// meets NaN or infinity, or cancels to a signed zero.
const double doubleCases[][3] = {{1.0 + 0x1p-30, 1.0 - 0x1p-30, -1.0},
                                 {0.1, 10.0, -1.0},
                                 {1e308, 10.0, -1e308},
                                 {1e-310, 0.5, 0.0},
                                 {-0.0, 1.0, 0.0},
                                 {0.0, -1.0, -0.0},
                                 {inf, 0.0, 1.0},
                                 {nan, 1.0, 2.0},
                                 {3.0, inf, -inf},
                                 {3.4028235677973366e38, 1.0, 1e30}};

// Floats for the conversions: halfway between two floats (ties to even),
// beyond the float limit, below the smallest float and non-finite.
const double toFloatCases[] = {1.0 + 0x1p-24,
                               1.0 + 0x3p-24,
                               3.4028235677973366e38,
                               3.5e38,
                               -3.5e38,
                               0x1p-150,
                               0x1p-149 * 1.5,
                               -0.0,
                               inf,
                               nan};

const float floatCases[] = {0.0f, -0.0f, 1.5f, -2.0f, 3.4e38f, -3.4e38f, 1e-45f, infF, -infF, nanF, -nanF};

TEST (StereoLanes, OperationsRoundAsTheirScalarForms)
{
    if (!Zorv::Lanes::available())
        GTEST_SKIP() << "this CPU has no stereo lanes";
    constexpr std::size_t n = sizeof doubleCases / sizeof doubleCases[0];
    for (std::size_t i = 0; i < n; ++i)
    {
        const auto& l = doubleCases[i];
        const auto& r = doubleCases[(i + 3) % n]; // another case in the other lane
        const auto y = L::fma (L::set (l[0], r[0]), L::set (l[1], r[1]), L::set (l[2], r[2]));
        EXPECT_EQ (bitsOfDouble (L::left (y)), bitsOfDouble (std::fma (l[0], l[1], l[2])))
            << "fma case " << i;
        EXPECT_EQ (bitsOfDouble (L::right (y)), bitsOfDouble (std::fma (r[0], r[1], r[2])))
            << "fma case " << i;
        const auto p = L::mul (L::set (l[0], r[0]), L::set (l[1], r[1]));
        EXPECT_EQ (bitsOfDouble (L::left (p)), bitsOfDouble (l[0] * l[1])) << "mul case " << i;
        EXPECT_EQ (bitsOfDouble (L::right (p)), bitsOfDouble (r[0] * r[1])) << "mul case " << i;
    }
    for (const double x : toFloatCases)
    {
        float out[2];
        L::storeFloats (out, L::toFloats (L::set (x, -x)));
        EXPECT_EQ (bitsOrNan (out[0]), bitsOrNan (static_cast<float> (x))) << x;
        EXPECT_EQ (bitsOrNan (out[1]), bitsOrNan (static_cast<float> (-x))) << x;
        const auto back = L::toDoubles (L::loadFloats (out));
        EXPECT_EQ (bitsOfDouble (L::left (back)), bitsOfDouble (static_cast<double> (out[0]))) << x;
        EXPECT_EQ (bitsOfDouble (L::right (back)), bitsOfDouble (static_cast<double> (out[1]))) << x;
    }
    for (const float a : floatCases)
        for (const float b : floatCases)
        {
            const float c = 0.3f;
            float out[2];
            L::storeFloats (out, L::greaterOr (L::setFloats (a, b), L::setFloats (b, a)));
            EXPECT_EQ (bitsOf (out[0]), bitsOf (a > b ? a : b)) << a << " " << b;
            EXPECT_EQ (bitsOf (out[1]), bitsOf (b > a ? b : a)) << a << " " << b;
            L::storeFloats (out, L::fma (L::setFloats (a, b), L::setFloats (b, c), L::setFloats (c, a)));
            EXPECT_EQ (bitsOrNan (out[0]), bitsOrNan (std::fma (a, b, c))) << a << " " << b;
            EXPECT_EQ (bitsOrNan (out[1]), bitsOrNan (std::fma (b, c, a))) << a << " " << b;
            L::storeFloats (out, L::mul (L::abs (L::setFloats (a, b)), L::splatFloats (c)));
            EXPECT_EQ (bitsOrNan (out[0]), bitsOrNan (std::fabs (a) * c)) << a << " " << b;
            EXPECT_EQ (bitsOrNan (out[1]), bitsOrNan (std::fabs (b) * c)) << a << " " << b;
        }
}
#endif

enum class Form
{
    scalars,
    lanes
};

template <typename Follower>
void runForm (Form form, EqBandStereo& first, EqBandStereo& second, const float* inLeft, const float* inRight,
              float* outLeft, float* outRight, std::size_t n, Follower follower)
{
#if defined(ZORV_STEREO_LANES)
    if (form == Form::lanes)
    {
        Zorv::Biquad::detail::inSeriesInLanes (first, second, inLeft, inRight, outLeft, outRight, n,
                                               follower);
        return;
    }
#endif
    Zorv::Biquad::detail::inSeriesInScalars (first, second, inLeft, inRight, outLeft, outRight, n, follower);
}

// Bursts that overflow the sections and samples held at the float limit, on
// top of the block-form signal's silence, steps and non-finite samples.
std::vector<float> signal (unsigned seed)
{
    auto x = Zorv::Test::blockFormSignal (seed, 5000);
    for (std::size_t i = 300; i < 303; ++i)
        x[i] = i % 2 == 0 ? 3e38f : -3e38f;
    for (std::size_t i = 4200; i < 4500; ++i)
        x[i] = 3.4e38f;
    return x;
}

TEST (FilterPairForms, EachFormGivesThePerSampleBits)
{
    const auto left = signal (31), right = signal (32);
    struct Setting
    {
        float highPassHz, boostDb, releaseMs;
    };
    const Setting settings[] = {{20.0f, 0.0f, 20.0f}, {2000.0f, 24.0f, 5.0f}, {200.0f, 6.0f, -5.0f}};
    std::vector<Form> forms{Form::scalars};
#if defined(ZORV_STEREO_LANES)
    if (Zorv::Lanes::available())
        forms.push_back (Form::lanes);
#endif
    for (const Form form : forms)
        for (const auto& s : settings)
            for (const bool withSensor : {false, true})
            {
                const std::string what = std::string (form == Form::lanes ? "lanes" : "scalars") +
                                         ", high-pass " + std::to_string (s.highPassHz) + " Hz, boost " +
                                         std::to_string (s.boostDb) + " dB, release " +
                                         std::to_string (s.releaseMs) + " ms" +
                                         (withSensor ? ", with the sensor" : "");
                Rig block (s.highPassHz, s.boostDb, s.releaseMs),
                    reference (s.highPassHz, s.boostDb, s.releaseMs);
                // Without the sensor the pair works in place, as the compressor's
                // bypassed side chain does.
                std::vector<float> filteredLeft = left, filteredRight = right, envLeft (left.size()),
                                   envRight (left.size());
                for (std::size_t start = 0, n = 1; start < left.size(); start += n, n = n * 5 % 700 + 1)
                {
                    n = std::min (n, left.size() - start);
                    if (withSensor)
                        runForm (form, block.first, block.second, &left[start], &right[start],
                                 &filteredLeft[start], &filteredRight[start], n,
                                 Sensor::FilterFollower{*block.sensor, &envLeft[start], &envRight[start]});
                    else
                        runForm (form, block.first, block.second, &filteredLeft[start], &filteredRight[start],
                                 &filteredLeft[start], &filteredRight[start], n, Zorv::Biquad::NoFollower{});
                }
                int recoveries = 0;
                for (std::size_t i = 0; i < left.size(); ++i)
                {
                    const auto y = reference.filter ({left[i], right[i]}, recoveries);
                    ASSERT_EQ (bitsOf (filteredLeft[i]), bitsOf (y.left)) << what << ", sample " << i;
                    ASSERT_EQ (bitsOf (filteredRight[i]), bitsOf (y.right)) << what << ", sample " << i;
                    if (!withSensor)
                        continue;
                    const auto e = reference.sensor->process (y);
                    ASSERT_EQ (bitsOf (envLeft[i]), bitsOf (e.left)) << what << ", sample " << i;
                    ASSERT_EQ (bitsOf (envRight[i]), bitsOf (e.right)) << what << ", sample " << i;
                }
                EXPECT_GE (recoveries, 3) << what;
                Zorv::Test::expectSameStates (block, reference, what);
            }
}
} // namespace stereoLanes
