/*
 * Tests the two dynamic shelves, ShelfFixedZeros and ShelfFixedPoles, set through shelfFreq,
 * poleQ, zeroQ and shelfGain followed by a reset at a rate. Sine-probe responses are compared with
 * reference responses fetched for case strings through Zorv::Test::filterReference, the SciPy
 * bilinear shelves that the test names refer to. Other tests check that a gain change acts at once
 * on the kept states, that gain 1 passes the signal, that reset keeps the states, and that NaN
 * gain acts as 1. Output must also stay finite for any gain or setting, and the fixed-poles block
 * form must match the per-sample form bit for bit.
 */
#include "dsp/DynamicShelf.h"

#include "FilterReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
using namespace Zorv;
using DynamicFilter::ShelfFixedPoles;
using DynamicFilter::ShelfFixedZeros;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Fields are given in the order rate, freq, gain, poleQ, zeroQ in every initializer below.
struct Shelf
{
    float rate, freq, gain, poleQ, zeroQ;
};

// All parameters are set first and reset comes last, the order every test here relies on.
template <typename S>
void configure (S& shelf, const Shelf& s)
{
    shelf.shelfFreq = s.freq;
    shelf.poleQ = s.poleQ;
    shelf.zeroQ = s.zeroQ;
    shelf.shelfGain = s.gain;
    shelf.reset (s.rate);
}

// Standard audio frequencies, minus any at or above Nyquist, plus Nyquist itself, so it appears
// once: at 44.1 kHz that is the nine listed frequencies and 22050 Hz.
std::vector<double> audioProbes (const Shelf& s)
{
    std::vector<double> f{0.0, 100.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0, 16000.0, 20000.0};
    f.erase (std::remove_if (f.begin(), f.end(), [&] (double x) { return x >= 0.5 * s.rate; }), f.end());
    f.push_back (0.5 * s.rate);
    return f;
}

// 50 ms of samples to settle before a probe is measured, 2400 at 48 kHz.
std::size_t audioRateSettle (const Shelf& s)
{
    return static_cast<std::size_t> (s.rate * 0.05f);
}

// One case string per shelf encodes the variant, its numbers and its probe list, and all
// references come back in one call. A shared index then walks them in the same shelf-then-probe
// order, each shelf being a fresh filter.
template <typename S, typename Probes, typename Settle>
void expectMatchesScipy (const char* variant, const std::vector<Shelf>& shelves, Probes probes, Settle settle)
{
    std::vector<std::string> cases;
    for (const auto& s : shelves)
        cases.push_back (std::string ("shelf:") + variant + "," +
                         Zorv::Test::numbers (s.rate, s.freq, s.poleQ, s.zeroQ, s.gain) + "@" +
                         Zorv::Test::frequencyList (probes (s)));
    const auto expected = Zorv::Test::filterReference (cases);
    std::size_t next = 0;
    for (std::size_t i = 0; i < shelves.size(); ++i)
    {
        S shelf;
        configure (shelf, shelves[i]);
        for (double f : probes (shelves[i]))
        {
            // This guard makes a short reference list fail instead of reading out of range.
            ASSERT_LT (next, expected.size());
            EXPECT_TRUE (Zorv::Test::closeResponse (
                Zorv::Test::sineResponse (shelf, f, shelves[i].rate, settle (shelves[i])), expected[next++]))
                << cases[i] << ", at " << f << " Hz";
        }
    }
    // Every reference must be used, so a mismatch between case strings and probe lists fails.
    EXPECT_EQ (next, expected.size());
}

template <typename S>
void expectMatchesScipy (const char* variant, const std::vector<Shelf>& shelves)
{
    expectMatchesScipy<S> (variant, shelves, audioProbes, audioRateSettle);
}

// Includes a -12 dB shelf above 2 kHz at 48 kHz (0 dB at DC), gain 1, where the
// shelf is the identity, and gain 0, where the fixed-poles shelf is a low-pass.
TEST (DynamicShelf, MatchesTheBilinearShelvesOfScipy)
{
    const std::vector<Shelf> both{
        {48000.0f, 2000.0f, 0.25f, 0.707f, 0.707f}, {48000.0f, 4000.0f, 0.1f, 0.707f, 0.707f},
        {44100.0f, 8000.0f, 0.5f, 1.0f, 0.6f},      {96000.0f, 1000.0f, 1.0f, 0.707f, 0.707f},
        {48000.0f, 3000.0f, 2.0f, 0.707f, 0.9f},    {192000.0f, 6000.0f, 0.05f, 0.707f, 0.707f},
    };
    expectMatchesScipy<ShelfFixedZeros> ("zeros", both);
    auto poles = both;
    // Gain 0 is tested only for fixed poles; for fixed zeros the gain is a divisor.
    poles.push_back ({48000.0f, 2000.0f, 0.0f, 0.707f, 0.707f}); // gain 0: a low-pass
    expectMatchesScipy<ShelfFixedPoles> ("poles", poles);
}

// Shelves at 20 and 40 Hz at the oversampled rates, cutting and boosting. The
// fixed-zeros shelf moves its poles down to freq sqrt(G).
TEST (DynamicShelf, MatchesScipyAt20And40HzAtTheOversampledRates)
{
    std::vector<Shelf> shelves;
    for (float rate : Zorv::Test::oversampledRates)
    {
        shelves.push_back ({rate, 20.0f, 0.25f, 0.707f, 0.707f});
        shelves.push_back ({rate, 40.0f, 2.0f, 0.707f, 0.9f});
    }
    // Probes at DC, 5 Hz, the shelf frequency and two multiples of it, two fixed audio frequencies
    // and Nyquist.
    const auto probes = [] (const Shelf& s) {
        return std::vector<double>{0.0,          5.0,    s.freq,  2.0 * s.freq,
                                   4.0 * s.freq, 1000.0, 10000.0, 0.5 * s.rate};
    };
    // Settling is sized from the lowest pole frequency. For cuts that is freq · sqrt(G), such as
    // 10 Hz for a 20 Hz shelf at G = 0.25, while boosts use freq.
    const auto settle = [] (const Shelf& s)
    { return Zorv::Test::settleSamples (s.freq * std::min (1.0f, std::sqrt (s.gain)), s.poleQ, s.rate); };
    expectMatchesScipy<ShelfFixedZeros> ("zeros", shelves, probes, settle);
    expectMatchesScipy<ShelfFixedPoles> ("poles", shelves, probes, settle);
}

// After 2000 samples at gain 1, the gain jumps to a random value in 0.05 to 1 on every sample, yet
// a DC input must stay at 1 within 1e-5, since DC gain is 1 for any G.
template <typename S>
void expectSteadyDcAcrossGainChanges()
{
    S shelf;
    configure (shelf, {48000.0f, 4000.0f, 1.0f, 0.707f, 0.707f});
    for (int n = 0; n < 2000; ++n)
        shelf.process ({1.0f, 1.0f});
    std::mt19937 rng (6);
    std::uniform_real_distribution<float> gain (0.05f, 1.0f);
    for (int n = 0; n < 5000; ++n)
    {
        shelf.shelfGain = gain (rng);
        const Stereo<float> y = shelf.process ({1.0f, 1.0f});
        ASSERT_NEAR (y.left, 1.0f, 1e-5f) << n;
    }
}

// A new gain acts from the very next sample, on the states as they are: a
// settled DC input (gain 1 at DC whatever G) stays put while G jumps every
// sample, and a tone at Nyquist (gain G there) moves to the new gain at once.
TEST (DynamicShelf, ChangesItsGainFromOneSampleToTheNextKeepingItsStates)
{
    expectSteadyDcAcrossGainChanges<ShelfFixedPoles>();
    expectSteadyDcAcrossGainChanges<ShelfFixedZeros>();

    ShelfFixedPoles moving, steady;
    configure (moving, {48000.0f, 4000.0f, 1.0f, 0.707f, 0.707f});
    configure (steady, {48000.0f, 4000.0f, 1.0f, 0.707f, 0.707f});
    // Alternating +1 and -1, a tone at Nyquist, where the shelf's gain is G.
    const auto nyquist = [] (int n) { return n % 2 ? -1.0f : 1.0f; };
    for (int n = 0; n < 1000; ++n)
    {
        moving.process ({nyquist (n), 0.0f});
        steady.process ({nyquist (n), 0.0f});
    }
    moving.shelfGain = 0.25f;
    // The very first sample after the gain change must already differ from the unchanged twin.
    EXPECT_NE (moving.process ({nyquist (1000), 0.0f}).left, steady.process ({nyquist (1000), 0.0f}).left);
    float y = 0.0f;
    for (int n = 1001; n < 3000; ++n)
        y = moving.process ({nyquist (n), 0.0f}).left;
    // 2000 samples later the Nyquist tone has the new gain's amplitude, 0.25.
    EXPECT_NEAR (std::fabs (y), 0.25f, 1e-4f);
}

// At gain 1 with equal pole and zero Qs, each output must equal its input within 1e-4 on both
// channels.
template <typename S>
void expectPassThroughAtGainOne (float rate, float freq)
{
    S shelf;
    configure (shelf, {rate, freq, 1.0f, 0.9f, 0.9f});
    std::mt19937 rng (8);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (int n = 0; n < 5000; ++n)
    {
        const Stereo<float> x{noise (rng), noise (rng)};
        const Stereo<float> y = shelf.process (x);
        ASSERT_NEAR (y.left, x.left, 1e-4f) << n;
        ASSERT_NEAR (y.right, x.right, 1e-4f) << n;
    }
}

TEST (DynamicShelf, PassesTheSignalAtGainOneWithEqualQs)
{
    for (float rate : {44100.0f, 48000.0f, 192000.0f})
        for (float freq : {500.0f, 4000.0f, 15000.0f})
        {
            expectPassThroughAtGainOne<ShelfFixedPoles> (rate, freq);
            expectPassThroughAtGainOne<ShelfFixedZeros> (rate, freq);
        }
}

// Both shelves take one sample of ones; one is then reset at the same rate. Silent input must give
// equal outputs for 50 samples, nonzero for the first 10, which a reset that cleared the states
// would not give.
template <typename S>
void expectResetKeepsStates()
{
    S reset, untouched;
    for (S* shelf : {&reset, &untouched})
    {
        configure (*shelf, {48000.0f, 3000.0f, 0.3f, 0.707f, 0.707f});
        shelf->process ({1.0f, 1.0f});
    }
    reset.reset (48000.0f);
    for (int n = 0; n < 50; ++n)
    {
        const Stereo<float> y = reset.process ({});
        ASSERT_EQ (y.left, untouched.process ({}).left) << n;
        if (n < 10)
            ASSERT_NE (y.left, 0.0f) << n;
    }
}

TEST (DynamicShelf, ResetKeepsTheBandStates)
{
    expectResetKeepsStates<ShelfFixedPoles>();
    expectResetKeepsStates<ShelfFixedZeros>();
}

// The gain steps through the list every 500 samples, 40 steps over 20000 samples. Each output must
// be finite, and the left peak must stay under 1e14.
template <typename S>
void expectFinite (const Shelf& s, const std::vector<float>& gains)
{
    S shelf;
    configure (shelf, s);
    std::mt19937 rng (10);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    float peak = 0.0f;
    for (int n = 0; n < 20000; ++n)
    {
        shelf.shelfGain = gains[static_cast<std::size_t> (n / 500) % gains.size()];
        const Stereo<float> y = shelf.process ({noise (rng), noise (rng)});
        ASSERT_TRUE (std::isfinite (y.left) && std::isfinite (y.right))
            << Zorv::Test::numbers (s.rate, s.freq, s.poleQ, s.zeroQ) << ", gain " << shelf.shelfGain
            << ", sample " << n;
        peak = std::max (peak, std::fabs (y.left));
    }
    // The largest gain in the lists is 1e30, held at 1e6.
    EXPECT_LT (peak, 1e14f) << Zorv::Test::numbers (s.rate, s.freq, s.poleQ, s.zeroQ);
}

// Gains of 0 (the fixed-zeros shelf would divide by it), negative, not a
// number, infinite or huge, jumping every 500 samples, and settings at the
// edges: the output stays finite. The moving poles keep the owners' Q of 0.707
// (a direct form whose poles jump between extremes can ring up at high Qs).
TEST (DynamicShelf, StaysFiniteForAnyGainAndSetting)
{
    const std::vector<float> gains{0.0f, 1.0f,  -1.0f, 0.5f, nan,   1e-30f,
                                   inf,  0.01f, 1e30f, -inf, 1e-6f, 1.0f};
    // Each odd Q goes into the pole Q of the fixed-poles shelf and into the zero Q of both
    // shelves, keeping the moving poles of fixed zeros at 0.707.
    for (float rate : {48000.0f, 1536000.0f, inf})
        for (float freq : {-100.0f, 0.0f, 20.0f, 2000.0f, 20000.0f, 1e9f, inf, nan})
            for (float q : {0.0f, 0.707f, inf, nan})
            {
                expectFinite<ShelfFixedPoles> ({rate, freq, 1.0f, q, 0.707f}, gains);
                expectFinite<ShelfFixedPoles> ({rate, freq, 1.0f, 0.707f, q}, gains);
                expectFinite<ShelfFixedZeros> ({rate, freq, 1.0f, 0.707f, q}, gains);
            }
}

// A NaN gain must give, bit for bit, the outputs of gain 1, on an impulse on the left and a
// constant 0.5 on the right.
TEST (DynamicShelf, TreatsAGainThatIsNotANumberAsOne)
{
    ShelfFixedZeros nanGain, unity;
    configure (nanGain, {48000.0f, 2000.0f, nan, 0.5f, 1.2f});
    configure (unity, {48000.0f, 2000.0f, 1.0f, 0.5f, 1.2f});
    ShelfFixedPoles nanGainPoles, unityPoles;
    configure (nanGainPoles, {48000.0f, 2000.0f, nan, 0.5f, 1.2f});
    configure (unityPoles, {48000.0f, 2000.0f, 1.0f, 0.5f, 1.2f});
    for (int n = 0; n < 100; ++n)
    {
        const Stereo<float> x{n == 0 ? 1.0f : 0.0f, 0.5f};
        ASSERT_EQ (nanGain.process (x).left, unity.process (x).left) << n;
        ASSERT_EQ (nanGainPoles.process (x).left, unityPoles.process (x).left) << n;
    }
}

// Copies are ruled out at compile time.
static_assert (!std::is_copy_constructible_v<ShelfFixedPoles>);
static_assert (!std::is_copy_constructible_v<ShelfFixedZeros>);
} // namespace

// The fixed-poles shelf's block form leaves what the same gains and samples
// fed one by one leave, bit for bit: the outputs, the states, the moving
// coefficients and the gain, in blocks shorter and longer than its stretch,
// for gains within range, at and beyond its limits, and not numbers, on
// input as loud as a float goes.
TEST (DynamicShelf, FixedPolesBlockFormGivesTheBitsOfTheSampleBySampleForm)
{
    constexpr int length = 3000;
    std::mt19937 rng (12);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f), gain (0.0f, 2.0f);
    std::vector<float> left (length), right (length), gains (length);
    for (int i = 0; i < length; ++i)
    {
        left[i] = noise (rng);
        right[i] = 0.5f * noise (rng);
        gains[i] = gain (rng);
    }
    // Values near the float limit on the two channels on adjacent samples.
    left[700] = 3e38f;
    right[701] = -3e38f;
    const float odd[] = {
        std::numeric_limits<float>::quiet_NaN(), -1.0f, 0.0f, 1e-9f, 1.1e-7f, 1e7f, inf, -inf};
    for (std::size_t k = 0; k < std::size (odd); ++k)
        gains[1000 + 37 * k] = odd[k];
    // memcmp compares bit patterns, so NaN matches a NaN with the same bits and -0 differs from
    // +0, which == would not give.
    const auto same = [] (const auto& a, const auto& b) { return std::memcmp (&a, &b, sizeof a) == 0; };
    for (const Shelf& s :
         {Shelf{48000.0f, 6000.0f, 1.0f, 0.508f, 0.508f}, Shelf{384000.0f, 40.0f, 1.0f, 0.707f, 0.9f}})
        for (const int blockSize : {512, 61, 1})
        {
            SCOPED_TRACE (std::to_string (s.rate) + " Hz, blocks of " + std::to_string (blockSize));
            ShelfFixedPoles blocks, samples;
            configure (blocks, s);
            configure (samples, s);
            std::vector<float> outLeft (length), outRight (length);
            int mismatches = 0;
            for (int start = 0; start < length; start += blockSize)
            {
                // The last block is clipped: with 512-sample blocks, 3000 ends in a block of 440.
                const auto n = static_cast<std::size_t> (std::min (blockSize, length - start));
                // The block form takes a gain for every sample rather than reading shelfGain.
                blocks.processBlock (gains.data() + start, left.data() + start, right.data() + start,
                                     outLeft.data() + start, outRight.data() + start, n);
            }
            for (int i = 0; i < length; ++i)
            {
                samples.shelfGain = gains[i];
                const auto y = samples.process ({left[i], right[i]});
                // Mismatches are counted rather than asserted per sample, so one check reports the
                // total.
                mismatches += !same (y.left, outLeft[i]) || !same (y.right, outRight[i]);
            }
            EXPECT_EQ (mismatches, 0);
            // After the run, the band states, the moving coefficients coeffs6 and the gain must
            // hold the same bits in both filters.
            EXPECT_TRUE (same (blocks.band.leftState, samples.band.leftState));
            EXPECT_TRUE (same (blocks.band.rightState, samples.band.rightState));
            EXPECT_TRUE (same (blocks.band.coeffs6, samples.band.coeffs6));
            EXPECT_TRUE (same (blocks.shelfGain, samples.shelfGain));
        }
}
