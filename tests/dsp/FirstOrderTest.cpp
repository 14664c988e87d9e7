/*
 * Tests the first-order low-pass, averaging low-pass and high-pass. Their measured responses are
 * checked against scipy's for every design. Separate cases check the high-pass's DC rejection,
 * that low-pass plus high-pass returns the input, how update() treats an unusable rate or cutoff,
 * and that output stays bounded at extreme settings. A last case checks how the stereo wrapper
 * passes its cutoff and rate to its two channels. The scipy cases are built in the same order the
 * designs are measured, so one running index pairs each measurement with its reference.
 */
#include "dsp/FirstOrder.h"

#include "FilterReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace Zorv;
using FirstOrder::Shape;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

struct Design
{
    float rate, cutoff;
    float designedAt; // the cut-off the reference is computed for
};

// A 20 kHz cut-off at a 32 kHz rate is designed at 0.49 of the rate; 20 and
// 40 Hz at the oversampled rates put the pole within 1e-4 of z = 1.
std::vector<Design> designs()
{
    std::vector<Design> d{
        {48000.0f, 1000.0f, 1000.0f},  {44100.0f, 150.0f, 150.0f}, {96000.0f, 12000.0f, 12000.0f},
        {192000.0f, 5000.0f, 5000.0f}, {48000.0f, 20.0f, 20.0f},   {32000.0f, 20000.0f, 15680.0f},
    };
    // Each oversampled rate adds a 20 Hz and a 40 Hz design, giving twelve designs in all.
    for (float rate : Zorv::Test::oversampledRates)
        for (float cutoff : {20.0f, 40.0f})
            d.push_back ({rate, cutoff, cutoff});
    return d;
}

template <Shape S>
void expectMatchesScipy()
{
    // Keeps the probe frequencies below Nyquist, then appends Nyquist itself; at 32 kHz, 15000 Hz
    // stays and 16000 Hz is added.
    const auto probes = [] (float rate)
    {
        std::vector<double> f{0.0, 5.0, 20.0, 100.0, 1000.0, 5000.0, 15000.0};
        f.erase (std::remove_if (f.begin(), f.end(), [&] (double x) { return x >= 0.5 * rate; }), f.end());
        f.push_back (0.5 * rate);
        return f;
    };
    // Each case is "onepole:" followed by shape, rate and design cut-off, then "@" and the probe
    // list; the shape is sent as its enum value.
    std::vector<std::string> cases;
    for (const auto& d : designs())
        cases.push_back ("onepole:" + Zorv::Test::numbers (static_cast<int> (S), d.rate, d.designedAt) + "@" +
                         Zorv::Test::frequencyList (probes (d.rate)));
    const auto expected = Zorv::Test::filterReference (cases);
    // Running index into the scipy responses; it relies on designs() and probes() yielding the
    // same sequence both times.
    std::size_t next = 0;
    for (const auto& d : designs())
    {
        FirstOrder::StereoFilter<S> filter;
        filter.cutoff = d.cutoff;
        filter.reset (d.rate);
        filter.update();
        for (double f : probes (d.rate))
        {
            ASSERT_LT (next, expected.size());
            // Settles for 0.15 s or 14 time constants, whichever is longer; for 20 Hz at 1.536
            // MHz, w is about 8.18e-5, so 14 / w gives about 171000 samples against 230400.
            const auto settle = std::max (static_cast<std::size_t> (d.rate * 0.15f),
                                          Zorv::Test::settleSamples (d.designedAt, 0.5, d.rate));
            EXPECT_TRUE (Zorv::Test::closeResponse (Zorv::Test::sineResponse (filter, f, d.rate, settle),
                                                    expected[next++]))
                << "shape " << static_cast<int> (S) << ", " << d.cutoff << " Hz at " << d.rate
                << ", probed at " << f << " Hz";
        }
    }
    // Fails if the number of measurements differs from the number of scipy responses.
    EXPECT_EQ (next, expected.size());
}

// The probes include the points that characterise the shapes: the low-pass
// passes DC, the high-pass blocks it, the high-pass has the gain 2a / (1 + a) and
// the averaging low-pass a zero at Nyquist.
TEST (FirstOrder, MatchTheDifferenceEquationsOfScipy)
{
    expectMatchesScipy<Shape::LowPass>();
    expectMatchesScipy<Shape::LowPassAveraged>();
    expectMatchesScipy<Shape::HighPass>();
}

// What DC gets through the high-pass is what its recursion makes of the
// rounding; it must stay below -100 dB.
TEST (FirstOrder, HighPassBlocksDcAtEveryRate)
{
    std::vector<float> rates{44100.0f, 48000.0f, 96000.0f, 192000.0f};
    rates.insert (rates.end(), Zorv::Test::oversampledRates.begin(), Zorv::Test::oversampledRates.end());
    for (float rate : rates)
        for (float cutoff : {20.0f, 40.0f})
        {
            FirstOrder::StereoFilter<Shape::HighPass> filter;
            filter.cutoff = cutoff;
            filter.reset (rate);
            filter.update();
            // Settling for 20 Hz at 48 kHz is 14 / (2 pi 20 / 48000), about 5348 samples.
            EXPECT_LT (Zorv::Test::dcGainDb (filter, Zorv::Test::settleSamples (cutoff, 0.5, rate)), -100.0)
                << Zorv::Test::numbers (rate, cutoff);
        }
}

TEST (FirstOrder, LowAndHighPassOfOneCutoffAddUpToTheInput)
{
    for (float cutoff : {20.0f, 1000.0f, 15000.0f})
    {
        FirstOrder::Filter<Shape::LowPass> low;
        FirstOrder::Filter<Shape::HighPass> high;
        low.cutoff = high.cutoff = cutoff;
        low.reset (48000.0f);
        high.reset (48000.0f);
        // The two coefficients of one cut-off sum to 1; the per-sample check then shows the
        // outputs sum to the input within float rounding.
        EXPECT_DOUBLE_EQ (low.coef + high.coef, 1.0) << cutoff;
        // A fixed seed makes any failing sample reproducible.
        std::mt19937 rng (2);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        for (int n = 0; n < 10000; ++n)
        {
            const float x = noise (rng);
            ASSERT_NEAR (low.process (x) + high.process (x), x, 1e-5f) << cutoff << " Hz, sample " << n;
        }
    }
}

TEST (FirstOrder, UpdateLeavesTheCoefficientWithoutAUsableRateOrCutoff)
{
    FirstOrder::Filter<Shape::HighPass> filter;
    filter.update(); // rate 1: w is limited to 0.49 of the rate
    // Reference value: rates of 0, negative and NaN below must leave this coefficient unchanged.
    const double atRateOne = filter.coef;
    EXPECT_GT (atRateOne, 0.0f);
    filter.cutoff = 500.0f;
    for (float rate : {0.0f, -48000.0f, nan})
    {
        filter.sampleRate = rate;
        filter.update();
        EXPECT_EQ (filter.coef, atRateOne) << rate;
    }
    // A usable rate gives a new coefficient for 500 Hz; a NaN cut-off must then leave that
    // coefficient in place.
    filter.reset (48000.0f);
    const double at500 = filter.coef;
    filter.cutoff = nan;
    filter.update();
    EXPECT_EQ (filter.coef, at500);
}

TEST (FirstOrder, StaysFiniteAndBoundedAtAnyCutoff)
{
    // An infinite rate and cut-offs that are negative, zero, tiny or infinite must still keep each
    // output of uniform noise in [-1, 1] within magnitude 2.
    for (float rate : {32000.0f, 1536000.0f, inf})
        for (float cutoff : {-inf, -1e30f, -1000.0f, 0.0f, 1e-30f, 20.0f, 1e9f, 1e30f, inf})
        {
            FirstOrder::StereoFilter<Shape::LowPass> low;
            FirstOrder::StereoFilter<Shape::LowPassAveraged> averaged;
            FirstOrder::StereoFilter<Shape::HighPass> high;
            low.cutoff = averaged.cutoff = high.cutoff = cutoff;
            low.reset (rate);
            averaged.reset (rate);
            high.reset (rate);
            low.update();
            averaged.update();
            high.update();
            std::mt19937 rng (4);
            std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
            for (int n = 0; n < 2000; ++n)
            {
                const Stereo<float> x{noise (rng), noise (rng)};
                for (const Stereo<float> y : {low.process (x), averaged.process (x), high.process (x)})
                    ASSERT_TRUE (std::fabs (y.left) <= 2.0f && std::fabs (y.right) <= 2.0f)
                        << Zorv::Test::numbers (rate, cutoff) << ", sample " << n << ": " << y.left;
            }
        }
}

TEST (StereoFilter, UpdateHandsTheCutoffToBothChannelsAndResetKeepsTheirOwn)
{
    FirstOrder::StereoFilter<Shape::LowPass> filter;
    filter.cutoff = 2000.0f;
    filter.reset (48000.0f); // the channels still hold 1000 Hz
    FirstOrder::Filter<Shape::LowPass> at1000, at2000;
    at1000.reset (48000.0f);
    at2000.cutoff = 2000.0f;
    at2000.reset (48000.0f);
    EXPECT_EQ (filter.left.coef, at1000.coef);
    EXPECT_EQ (filter.right.coef, at1000.coef);
    // reset() passes the rate to the channels but leaves the wrapper's own sampleRate at 1.
    EXPECT_EQ (filter.sampleRate, 1.0f);

    // update() copies the wrapper's cut-off into both channels and recomputes their coefficients
    // at the channels' rate.
    filter.update();
    EXPECT_EQ (filter.left.cutoff, 2000.0f);
    EXPECT_EQ (filter.right.cutoff, 2000.0f);
    EXPECT_EQ (filter.left.coef, at2000.coef);
    EXPECT_EQ (filter.right.coef, at2000.coef);

    for (int n = 0; n < 10; ++n)
        filter.process ({1.0f, -1.0f});
    filter.reset (44100.0f); // clears the history
    // With the history cleared, this first low-pass output is exactly the channel's coefficient
    // times the input.
    const Stereo<float> y = filter.process ({0.5f, 0.5f});
    EXPECT_EQ (y.left, static_cast<float> (filter.left.coef * 0.5));
    EXPECT_EQ (y.right, static_cast<float> (filter.right.coef * 0.5));
}
} // namespace
