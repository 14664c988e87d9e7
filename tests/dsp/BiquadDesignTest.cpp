/*
 * Checks the biquad designers calcCoeffs5 and calcCoeffs6 and the stereo bands that run them,
 * across all eight shapes and tables of rates, frequencies, q and gains that include negative,
 * zero, infinite and NaN values. One sweep requires finite coefficients with every pole strictly
 * inside the unit circle, and another requires the identity for NaN settings or rates that are not
 * positive. Further tests compare band responses with reference values fetched by case string,
 * check that frequencies at or above Nyquist design just below it, run sections at 1.536 MHz until
 * they die away, and feed noise through both band types at extreme settings.
 */
#include "dsp/BiquadDesign.h"

#include "dsp/Biquad.h"

#include "FilterReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace Zorv;
using Biquad::Settings;
using Biquad::Shape;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

const float rates[] = {32000.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f, 384000.0f, 768000.0f, 1536000.0f};
// Spans values that are not positive, sub-audio and audio values, 16 kHz (Nyquist of the 32 kHz
// rate) with its neighbours, and values far above it up to infinity.
const float freqs[] = {-inf,   -100.0f, 0.0f,     1e-3f,    1.0f,     10.0f, 20.0f, 40.0f,
                       100.0f, 1000.0f, 15999.0f, 16000.0f, 20000.0f, 1e9f,  inf};
// Runs from negative, zero and vanishing q to huge and infinite q, so the designers must handle q
// they cannot divide by.
const float qs[] = {-1.0f, 0.0f, 1e-9f, 0.1f, 0.5f, 0.707f, 1.1f, 10.0f, 1e6f, inf};
const float gains[] = {-inf, -1000.0f, -20.0f, 0.0f, 20.0f, 1000.0f, inf};

// Largest pole modulus of a0 z^2 + a1 z + a2, by the quadratic formula.
long double largestPole (long double a0, long double a1, long double a2)
{
    // The complex square root covers a negative discriminant, where the poles form a conjugate
    // pair. Example: a0 = 1, a1 = 0, a2 = 0.25 gives root i and poles ±0.5i, modulus 0.5.
    const std::complex<long double> root = std::sqrt (std::complex<long double> (a1 * a1 - 4 * a0 * a2));
    return std::max (std::abs ((-a1 + root) / (2 * a0)), std::abs ((-a1 - root) / (2 * a0)));
}

template <typename Coeffs>
bool allFinite (const Coeffs& c)
{
    // Each coefficient is converted to double before the test, so one lambda serves both
    // coefficient arrays.
    return std::all_of (c.begin(), c.end(), [] (double x) { return std::isfinite (x); });
}

TEST (BiquadDesign, KeepsEveryDesignFiniteWithItsPolesInsideTheUnitCircle)
{
    // 8 shapes × 8 rates × 15 frequencies × 10 q × 7 gains = 67200 designs, each asserted on its
    // own.
    for (int shape = 0; shape <= 7; ++shape)
        for (float rate : rates)
            for (float freq : freqs)
                for (float q : qs)
                    for (float gainDb : gains)
                    {
                        const Settings s{static_cast<Shape> (shape), freq, gainDb, q};
                        const auto c5 = Biquad::calcCoeffs5 (s, rate);
                        // The six-coefficient designer takes the linear amplitude from gainToA
                        // instead of decibels.
                        const auto c6 =
                            Biquad::calcCoeffs6 (s.shape, rate, freq, q, Biquad::gainToA (gainDb));
                        const auto where = [&] {
                            return "shape " + std::to_string (shape) + ", " +
                                   Zorv::Test::numbers (rate, freq, q, gainDb);
                        };
                        ASSERT_TRUE (allFinite (c5)) << where();
                        ASSERT_TRUE (allFinite (c6)) << where();
                        // The five-coefficient form has an implied a0 of 1 with its feedback terms
                        // at [3] and [4]. The six-coefficient form keeps a0 at [3], so its poles
                        // come from [3] to [5].
                        ASSERT_LT (largestPole (1, c5[3], c5[4]), 1.0L) << where();
                        ASSERT_LT (largestPole (c6[3], c6[4], c6[5]), 1.0L) << where();
                    }
}

TEST (BiquadDesign, GivesTheIdentityForSettingsThatAreNotANumberOrRatesThatAreNotPositive)
{
    // Only the first coefficient is 1, so the section passes its input unchanged.
    const std::array<double, 5> identity{1.0, 0.0, 0.0, 0.0, 0.0};
    for (int shape = 0; shape <= 7; ++shape)
    {
        const auto sh = static_cast<Shape> (shape);
        EXPECT_EQ (Biquad::calcCoeffs5 ({sh, nan, 6.0f, 0.707f}, 48000.0f), identity) << shape;
        EXPECT_EQ (Biquad::calcCoeffs5 ({sh, 1000.0f, 6.0f, nan}, 48000.0f), identity) << shape;
        for (float rate : {0.0f, -48000.0f, nan, -inf})
            EXPECT_EQ (Biquad::calcCoeffs5 ({sh, 1000.0f, 6.0f, 0.707f}, rate), identity) << shape;
    }
    // Only the peaking band and the shelves use the gain.
    for (Shape sh : {Shape::Bell, Shape::HighShelf, Shape::LowShelf})
        EXPECT_EQ (Biquad::calcCoeffs5 ({sh, 1000.0f, nan, 0.707f}, 48000.0f), identity);
    // These shapes ignore the gain, so a NaN gain must design exactly what a zero gain does.
    for (Shape sh : {Shape::Notch, Shape::HighPass, Shape::LowPass, Shape::AllPass, Shape::BandPass})
        EXPECT_EQ (Biquad::calcCoeffs5 ({sh, 1000.0f, nan, 0.707f}, 48000.0f),
                   Biquad::calcCoeffs5 ({sh, 1000.0f, 0.0f, 0.707f}, 48000.0f));
}

// A 20 kHz knob at a 32 kHz host rate designs at 0.49 of the rate, 15680 Hz,
// as does every frequency above it.
TEST (BiquadDesign, KeepsFrequenciesAtOrAboveNyquistJustBelowIt)
{
    const float rate = 32000.0f;
    const std::vector<double> probes{0.0, 100.0, 1000.0, 8000.0, 14000.0, 15680.0, 15999.0};
    std::vector<std::string> cases;
    for (int shape = 0; shape <= 7; ++shape)
        cases.push_back ("cookbook:" + Zorv::Test::numbers (shape, rate, 15680.0, 0.707f, 6.0f) + "@" +
                         Zorv::Test::frequencyList (probes));
    const auto expected = Zorv::Test::filterReference (cases);
    // One value per shape per probe, read below at shape * probes.size() + i.
    ASSERT_EQ (expected.size(), 8 * probes.size());
    for (int shape = 0; shape <= 7; ++shape)
    {
        const Settings at20k{static_cast<Shape> (shape), 20000.0f, 6.0f, 0.707f};
        // 16000 is exactly Nyquist at this rate, so the clamp applies at Nyquist as well as above
        // it.
        for (float above : {16000.0f, 30000.0f, 1e9f, inf})
        {
            Settings s = at20k;
            s.freq = above;
            EXPECT_EQ (Biquad::calcCoeffs5 (s, rate), Biquad::calcCoeffs5 (at20k, rate))
                << shape << ", " << above;
        }
        Biquad::EqBandStereo band;
        band.settings = at20k;
        band.reset (rate);
        for (std::size_t i = 0; i < probes.size(); ++i)
            EXPECT_TRUE (Zorv::Test::closeResponse (Zorv::Test::sineResponse (band, probes[i], rate, 16000),
                                                    expected[shape * probes.size() + i]))
                << "shape " << shape << " at " << probes[i] << " Hz";
    }
}

// At 1.536 MHz the poles of a 20 Hz section lie within 1e-4 of the unit circle
// (in float they would round onto or outside it). The impulse response must die
// away, and a high-pass there passes the audio band without rounding noise.
TEST (BiquadDesign, KeepsLowSectionsAtTheHighestRateStable)
{
    const float rate = 1536000.0f;
    const struct
    {
        float freq, q;
    } sections[] = {{20.0f, 0.5f}, {20.0f, 0.707f}, {20.0f, 2.0f}, {20.0f, 10.0f}, {40.0f, 1.1f}};
    for (int shape = 0; shape <= 7; ++shape)
        for (const auto& [freq, q] : sections)
        {
            Biquad::EqBandStereo band;
            band.settings = {static_cast<Shape> (shape), freq, -12.0f, q};
            band.reset (rate);
            float peak = 0.0f, tail = 0.0f;
            // 1 << 22 samples is about 2.73 s at 1.536 MHz. The tail is the last 65536 samples.
            const int length = 1 << 22;
            for (int n = 0; n < length; ++n)
            {
                const float y = band.process ({n == 0 ? 1.0f : 0.0f, 0.0f}).left;
                ASSERT_TRUE (std::isfinite (y))
                    << shape << ", " << freq << " Hz, q " << q << ", sample " << n;
                peak = std::max (peak, std::fabs (y));
                if (n >= length - 65536)
                    tail = std::max (tail, std::fabs (y));
            }
            // The tail must fall more than 120 dB below the peak.
            EXPECT_LT (tail, 1e-6f * peak) << shape << ", " << freq << " Hz, q " << q;
        }

    Biquad::EqBandStereo highPass;
    highPass.settings = {Shape::HighPass, 20.0f, 0.0f, 0.707f};
    highPass.reset (rate);
    // After 1 << 20 settling samples (about 0.68 s), the gain in the audio band must lie within
    // 0.01 dB of unity.
    for (double f : {1000.0, 10000.0, 20000.0})
        EXPECT_NEAR (20.0 * std::log10 (std::abs (Zorv::Test::sineResponse (highPass, f, rate, 1 << 20))),
                     0.0, 0.01)
            << f << " Hz";
    highPass.reset (rate);
    float y = 1.0f;
    // 1 << 21 = 2097152 samples at 1536000 Hz is about 1.37 s, the 1.4 s in the message.
    for (int n = 0; n < 1 << 21; ++n)
        y = highPass.process ({1.0f, 1.0f}).left;
    EXPECT_LT (std::fabs (y), 1e-6f) << "DC after 1.4 s";
}

// Filter must offer settings, reset and process on Stereo<float>. The fixed seed makes any failing
// sample reproducible.
template <typename Filter>
void expectFiniteOutput (const Settings& s, float rate)
{
    Filter band;
    band.settings = s;
    band.reset (rate);
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (int n = 0; n < 4000; ++n)
    {
        const Stereo<float> y = band.process ({noise (rng), noise (rng)});
        ASSERT_TRUE (std::isfinite (y.left) && std::isfinite (y.right))
            << "shape " << static_cast<int> (s.shape) << ", "
            << Zorv::Test::numbers (rate, s.freq, s.q, s.gainDb);
    }
}

TEST (BiquadDesign, FiltersStayFiniteAtExtremeSettings)
{
    // 8 shapes × 2 rates × 5 frequencies × 3 q × 3 gains = 720 settings, each run for 4000 noise
    // samples.
    for (int shape = 0; shape <= 7; ++shape)
        for (float rate : {32000.0f, 1536000.0f})
            for (float freq : {-inf, 0.0f, 20.0f, 20000.0f, inf})
                for (float q : {0.0f, 1e-9f, inf})
                    for (float gainDb : {-inf, 0.0f, inf})
                    {
                        const Settings s{static_cast<Shape> (shape), freq, gainDb, q};
                        expectFiniteOutput<Biquad::EqBandStereo> (s, rate);
                        // Both band types must stay finite for the same settings, not only the
                        // designers' coefficients.
                        expectFiniteOutput<Biquad::EqBand6Stereo> (s, rate);
                    }
}
} // namespace
