/*
 * Tests the two stereo equaliser sections, EqBandStereo and EqBand6Stereo, against responses
 * computed with scipy for the cookbook shapes, and checks DC rejection of high-passes,
 * pass-through for unknown shapes and default settings, how reset treats each section's states,
 * EqBand6Stereo's raw coefficient pointers, and a series block form against a per-sample chain.
 * Every filter is set up the same way: write settings, then call reset with a rate, then process.
 * The response tests build one list of case strings, fetch every expected response in a single
 * call and consume them in the order the cases were built.
 */
#include "dsp/Biquad.h"
#include "basics/Math.h"

#include "FilterReference.h"
#include "Heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace
{
using namespace Zorv;
using Biquad::Settings;
using Biquad::Shape;

// A section's settings together with the sample rate it runs at.
struct Band
{
    Settings settings;
    float rate;
};

std::string describe (const Band& b)
{
    // Builds the failure message; the shape is printed as its integer value.
    return "shape " + std::to_string (static_cast<int> (b.settings.shape)) + ", " +
           Zorv::Test::numbers (b.settings.freq, b.settings.q, b.settings.gainDb) + " at " +
           Zorv::Test::numbers (b.rate);
}

// The cases compared with scipy: +6 dB shelves, band-pass and notch at 1 kHz and
// a 0 dB peak (the identity), then every shape at settings spread over rates,
// frequencies, Qs and gains.
std::vector<Band> referenceBands()
{
    std::vector<Band> bands{
        {{Shape::HighShelf, 1000.0f, 6.0f, 0.707f}, 48000.0f}, // about +6 dB at 20 kHz, 0 dB at 20 Hz
        {{Shape::LowShelf, 1000.0f, 6.0f, 0.707f}, 48000.0f},  // the mirror image
        {{Shape::BandPass, 1000.0f, 0.0f, 0.707f}, 48000.0f},  // unity gain at 1 kHz
        {{Shape::Notch, 1000.0f, 0.0f, 0.707f}, 48000.0f},     // zero gain at 1 kHz
        {{Shape::Bell, 1000.0f, 0.0f, 0.707f}, 48000.0f},      // 0 dB: the identity
    };
    // Five base settings covering the four audio rates and a wide spread of frequency, gain and Q;
    // each is copied once per shape below, adding 40 cases to the 5 above.
    const Band spread[] = {
        {{Shape::Bell, 250.0f, -9.0f, 2.0f}, 44100.0f},    {{Shape::Bell, 3000.0f, 12.0f, 0.5f}, 48000.0f},
        {{Shape::Bell, 12000.0f, -20.0f, 4.0f}, 96000.0f}, {{Shape::Bell, 1500.0f, 3.0f, 1.1f}, 192000.0f},
        {{Shape::Bell, 20000.0f, 6.0f, 0.707f}, 44100.0f},
    };
    // Shape values 0 to 7 are the filter shapes; 8, 9, -1 and the largest int32 are checked as
    // pass-through further down.
    for (int shape = 0; shape <= 7; ++shape)
        for (Band b : spread)
        {
            // b is a copy, so spread keeps its Bell shape for the next shape value.
            b.settings.shape = static_cast<Shape> (shape);
            bands.push_back (b);
        }
    return bands;
}

std::vector<double> probeFrequencies (const Band& b)
{
    std::vector<double> f{0.0, 20.0, 100.0, 1000.0, 5000.0, 15000.0, 20000.0, b.settings.freq};
    // Drops any probe at or above half the rate, so no probe lies at or past Nyquist.
    f.erase (std::remove_if (f.begin(), f.end(), [&] (double x) { return x >= 0.5 * b.rate; }), f.end());
    return f;
}

std::size_t audioRateSettle (const Band& b)
{
    // Settling time of 0.15 s, e.g. 7200 samples at 48 kHz, before the sine response is measured.
    return static_cast<std::size_t> (b.rate * 0.15f);
}

// Every shape at 20 and 40 Hz at the oversampled rates, where a section's poles
// lie within 1e-4 of z = 1.
std::vector<Band> oversampledBands()
{
    // Count is 16 bands per oversampled rate: 8 shapes times the two settings.
    std::vector<Band> bands;
    for (float rate : Zorv::Test::oversampledRates)
        for (int shape = 0; shape <= 7; ++shape)
            for (const Settings& s : {Settings{static_cast<Shape> (shape), 20.0f, 6.0f, 0.707f},
                                      Settings{static_cast<Shape> (shape), 40.0f, -12.0f, 2.0f}})
                bands.push_back ({s, rate});
    return bands;
}

std::vector<double> lowProbeFrequencies (const Band& b)
{
    // For a 40 Hz band this probes 0, 5, 40, 80, 1000 and 10000 Hz.
    return {0.0, 5.0, b.settings.freq, 2.0 * b.settings.freq, 1000.0, 10000.0};
}

// The poles of a boosting bell and of a cutting high shelf die away up to twice
// as slowly as q says (within +-12 dB): 2 q covers them.
std::size_t lowSectionSettle (const Band& b)
{
    return Zorv::Test::settleSamples (b.settings.freq, 2.0 * b.settings.q, b.rate);
}

template <typename Filter, typename Probes, typename Settle>
void expectMatchesScipy (const char* name, const std::vector<Band>& bands, Probes probes, Settle settle)
{
    // Each case string holds shape, rate, frequency, Q and gain, then the band's probe list after
    // the @.
    std::vector<std::string> cases;
    for (const auto& b : bands)
        cases.push_back ("cookbook:" +
                         Zorv::Test::numbers (static_cast<int> (b.settings.shape), b.rate, b.settings.freq,
                                              b.settings.q, b.settings.gainDb) +
                         "@" + Zorv::Test::frequencyList (probes (b)));
    // One reference call for all bands; the result is flat, one response per probe per band, in
    // case order.
    const auto expected = Zorv::Test::filterReference (cases);
    // Walks expected in case order, so probes (b) must give the same list here as when the cases
    // were built.
    std::size_t next = 0;
    for (const auto& b : bands)
    {
        Zorv::Test::Heap<Filter> filter;
        filter->settings = b.settings;
        filter->reset (b.rate);
        for (double f : probes (b))
        {
            // Stops before reading past the reference if the two lists disagree in length.
            ASSERT_LT (next, expected.size());
            const auto h = Zorv::Test::sineResponse (*filter, f, b.rate, settle (b));
            EXPECT_TRUE (Zorv::Test::closeResponse (h, expected[next++]))
                << name << ", " << describe (b) << ", at " << f << " Hz";
        }
    }
    // Every reference response must have been used.
    EXPECT_EQ (next, expected.size());
}

TEST (BiquadBands, MatchTheCookbookResponsesOfScipy)
{
    const auto bands = referenceBands();
    expectMatchesScipy<Biquad::EqBandStereo> ("EqBandStereo", bands, probeFrequencies, audioRateSettle);
    expectMatchesScipy<Biquad::EqBand6Stereo> ("EqBand6Stereo", bands, probeFrequencies, audioRateSettle);
}

TEST (BiquadBands, MatchScipyAt20And40HzAtTheOversampledRates)
{
    const auto bands = oversampledBands();
    expectMatchesScipy<Biquad::EqBandStereo> ("EqBandStereo", bands, lowProbeFrequencies, lowSectionSettle);
    expectMatchesScipy<Biquad::EqBand6Stereo> ("EqBand6Stereo", bands, lowProbeFrequencies, lowSectionSettle);
}

// The numerator of a high-pass sums to exactly 0: what DC gets through is what
// the recursion makes of its rounding, which must stay below -100 dB. The start
// of a double pole (q 0.5) dies away as n e^-n: twice the settling covers it.
template <typename Filter>
void expectHighPassBlocksDc (float rate, float freq, float q)
{
    Zorv::Test::Heap<Filter> filter;
    filter->settings = {Shape::HighPass, freq, 0.0f, q};
    filter->reset (rate);
    // The DC gain must stay below -100 dB after twice the settling time.
    EXPECT_LT (Zorv::Test::dcGainDb (*filter, 2 * Zorv::Test::settleSamples (freq, q, rate)), -100.0)
        << Zorv::Test::numbers (rate, freq, q);
}

TEST (BiquadBands, HighPassesBlockDcAtEveryRate)
{
    // The four audio rates plus the oversampled ones.
    std::vector<float> rates{44100.0f, 48000.0f, 96000.0f, 192000.0f};
    rates.insert (rates.end(), Zorv::Test::oversampledRates.begin(), Zorv::Test::oversampledRates.end());
    for (float rate : rates)
        for (float freq : {20.0f, 40.0f})
            for (float q : {0.5f, 0.707f, 2.0f})
            {
                expectHighPassBlocksDc<Biquad::EqBandStereo> (rate, freq, q);
                expectHighPassBlocksDc<Biquad::EqBand6Stereo> (rate, freq, q);
            }
}

template <typename Filter>
void expectIdentity (Shape shape)
{
    Zorv::Test::Heap<Filter> filter;
    // With 12 dB gain and Q 2 a real shape would change the signal, so exact equality shows a pure
    // pass-through.
    filter->settings = {shape, 1000.0f, 12.0f, 2.0f};
    filter->reset (48000.0f);
    // Fixed seed makes the noise, and so any failure, repeatable.
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (int n = 0; n < 1000; ++n)
    {
        const Stereo<float> x{noise (rng), noise (rng)};
        const Stereo<float> y = filter->process (x);
        ASSERT_EQ (y.left, x.left) << "shape " << static_cast<int> (shape) << ", sample " << n;
        ASSERT_EQ (y.right, x.right) << "shape " << static_cast<int> (shape) << ", sample " << n;
    }
}

TEST (BiquadBands, OffAndUnknownShapesPassTheSignalUnchanged)
{
    // 8 and 9 lie just past the last shape, -1 below the first, and the largest int32 at the
    // extreme.
    for (std::int32_t shape : {8, 9, -1, std::numeric_limits<std::int32_t>::max()})
    {
        expectIdentity<Biquad::EqBandStereo> (static_cast<Shape> (shape));
        expectIdentity<Biquad::EqBand6Stereo> (static_cast<Shape> (shape));
    }
}

TEST (BiquadBands, StartAsAPassThroughWithQ0707)
{
    const Settings s;
    EXPECT_EQ (s.shape, Shape::Bell);
    EXPECT_EQ (s.freq, 1000.0f);
    EXPECT_EQ (s.gainDb, 0.0f);
    EXPECT_EQ (s.q, 0.70700002f);
    EXPECT_NE (s.q, static_cast<float> (1.0 / std::sqrt (2.0)));

    // No settings or reset calls: a default-built section must already pass input through
    // unchanged.
    Biquad::EqBandStereo band;
    Biquad::EqBand6Stereo band6;
    for (float x : {0.25f, -1.0f, 0.5f})
    {
        EXPECT_EQ (band.process ({x, -x}).left, x);
        EXPECT_EQ (band6.process ({x, -x}).right, -x);
    }
}

TEST (EqBandStereo, ResetClearsTheStatesSoTheFirstOutputIsB0TimesTheInput)
{
    // After 100 samples of DC both channels' states are non-zero.
    Biquad::EqBandStereo band;
    band.settings = {Shape::LowPass, 2000.0f, 0.0f, 0.707f};
    band.reset (48000.0f);
    for (int n = 0; n < 100; ++n)
        band.process ({1.0f, -1.0f});
    band.settings.freq = 500.0f;
    // Both frequency and rate change here; the first output after reset must owe nothing to the
    // states built up above.
    band.reset (44100.0f);
    const Stereo<float> y = band.process ({0.75f, -0.5f});
    // The product is taken in double and rounded once, matching a zero-state first output of b0
    // times x.
    EXPECT_EQ (y.left, static_cast<float> (band.coeffs[0] * 0.75));
    EXPECT_EQ (y.right, static_cast<float> (band.coeffs[0] * -0.5));
}

TEST (EqBand6Stereo, ResetKeepsTheStates)
{
    // Two identical sections each get one impulse; only one is then reset, and the two must keep
    // ringing identically.
    Biquad::EqBand6Stereo reset, untouched;
    for (auto* band : {&reset, &untouched})
    {
        band->settings = {Shape::Bell, 1000.0f, 9.0f, 2.0f};
        band->reset (48000.0f);
        band->process ({1.0f, 1.0f});
    }
    reset.reset (48000.0f);
    for (int n = 0; n < 50; ++n)
    {
        const float y = reset.process ({}).left;
        EXPECT_EQ (y, untouched.process ({}).left) << "sample " << n;
        // The first outputs must be non-zero, so the equality is not just two silent sections.
        if (n < 10)
            EXPECT_NE (y, 0.0f) << "sample " << n;
    }
}

TEST (EqBand6Stereo, ReadsSixRawCoefficientsThroughItsPointersEverySample)
{
    Biquad::EqBand6Stereo band;
    // By default both channels read the section's own six coefficients.
    EXPECT_EQ (band.leftCoeffs, band.coeffs6.data());
    EXPECT_EQ (band.rightCoeffs, band.coeffs6.data());

    // The order is b0, b1, b2, a0, a1, a2 with division by a0, as the results below show: 6 / 2 is
    // the gain of 3.
    std::array<double, 6> left{6.0, 0.0, 0.0, 2.0, 0.0, 0.0};  // gain 3
    std::array<double, 6> right{1.0, 1.0, 0.0, 4.0, 0.0, 0.0}; // (1 + z^-1) / 4
    // Only the pointers are stored, so later edits to left and right take effect on the next
    // process call; the arrays must outlive their use.
    band.leftCoeffs = left.data();
    band.rightCoeffs = right.data();
    Stereo<float> y = band.process ({1.0f, 1.0f});
    EXPECT_EQ (y.left, 3.0f);
    EXPECT_EQ (y.right, 0.25f);
    left[0] = 1.0;  // gain 1/2 from the next sample on
    left[4] = -1.0; // and a pole at z = 1/2: y = (x + y1) / 2
    y = band.process ({1.0f, 0.0f});
    EXPECT_EQ (y.left, 2.0f);   // (1 + 3) / 2
    EXPECT_EQ (y.right, 0.25f); // the previous input through z^-1 / 4
}

// A member-wise copy would carry pointers into the source's coeffs6, and copying is pinned as
// unavailable.
static_assert (!std::is_copy_constructible_v<Biquad::EqBand6Stereo>);
static_assert (!std::is_copy_assignable_v<Biquad::EqBand6Stereo>);
static_assert (std::is_copy_constructible_v<Biquad::EqBandStereo>);
} // namespace

// The compressor's side-chain pair: a high-pass and a boost in series, through
// blocks of uneven lengths, in place, with bursts that overflow the sections
// and non-finite inputs; the reference is the per-sample pair with the same
// recovery.
TEST (EqBandStereo, SeriesBlockFormGivesThePerSampleBitsAndRecoversFromNonFiniteOutputs)
{
    // The block pair runs through processInSeriesClearingNonFinite; the other pair is the
    // per-sample reference.
    Biquad::EqBandStereo blockFirst, blockSecond, first, second;
    for (auto* band : {&blockFirst, &first})
        band->settings = {Shape::HighPass, 20.0f, 0.0f, 0.707f};
    for (auto* band : {&blockSecond, &second})
        band->settings = {Shape::Bell, 3000.0f, 12.0f, 0.707f};
    for (auto* band : {&blockFirst, &blockSecond, &first, &second})
        band->reset (48000.0f);

    std::mt19937 rng (5);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> left (3000), right (3000);
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        left[i] = dist (rng);
        right[i] = dist (rng);
    }
    for (std::size_t i = 700; i < 704; ++i)
        left[i] = i % 2 == 0 ? 3e38f : -3e38f; // the high-pass overflows
    right[1500] = std::numeric_limits<float>::infinity();
    left[2200] = std::numeric_limits<float>::quiet_NaN();

    // Zero-initialised, so any sample where the reference recovers is expected to come out as +0.
    std::vector<float> expectedLeft (left.size()), expectedRight (right.size());
    int recoveries = 0;
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        const auto y = second.process (first.process ({left[i], right[i]}));
        if (std::isfinite (y.left) && std::isfinite (y.right))
        {
            expectedLeft[i] = y.left;
            expectedRight[i] = y.right;
            continue;
        }
        ++recoveries;
        // Recovery resets both sections; for EqBandStereo reset clears the states.
        first.reset (48000.0f);
        second.reset (48000.0f);
    }
    // At least the burst, the infinity and the NaN each force a recovery.
    EXPECT_GE (recoveries, 3);

    // Block lengths run 1, 4, 13, 40, 121, 364, 69, 208, ..., each block processed in place.
    for (std::size_t start = 0, n = 1; start < left.size(); start += n, n = n * 3 % 1024 + 1)
    {
        // The last block is cut to what is left.
        n = std::min (n, left.size() - start);
        Biquad::processInSeriesClearingNonFinite (blockFirst, blockSecond, &left[start], &right[start],
                                                  &left[start], &right[start], n);
    }
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        // Compared bit for bit, so a -0, a NaN or one rounding step of difference fails.
        ASSERT_EQ (Zorv::Math::detail::bitsOf (left[i]), Zorv::Math::detail::bitsOf (expectedLeft[i])) << i;
        ASSERT_EQ (Zorv::Math::detail::bitsOf (right[i]), Zorv::Math::detail::bitsOf (expectedRight[i])) << i;
    }
    // The states must also end identical, so later blocks would keep matching.
    for (const auto& [a, b] : {std::pair{&blockFirst, &first}, std::pair{&blockSecond, &second}})
    {
        EXPECT_EQ (a->leftState, b->leftState);
        EXPECT_EQ (a->rightState, b->rightState);
    }
}
