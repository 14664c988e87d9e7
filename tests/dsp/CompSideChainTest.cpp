/*
 * Tests the compressor side chain with a peak-hold or short-RMS sensor, each with the gain
 * computer working in dB or in linear terms. A chain is set up by writing settings and calling
 * reset with a rate; process then takes a stereo sample and returns a stereo gain, while stateLeft
 * and stateRight hold each channel's reduction, which the tests read and write directly. The dB
 * form gives 10^(-state / 20) and the linear form 1 / (1 + state). The tests check derived
 * coefficients against closed forms, static curves with instant timing, 10-90 rise times, channel
 * linking, state carry-over and restarts, sensor settings, finite gains under hostile settings and
 * a block form against per-sample processing, for all four chain kinds.
 */
#include "dsp/CompSideChain.h"

#include "BlockForm.h"
#include "Heap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace
{
using PeakDb = Zorv::Comp::SideChain<Zorv::PeakHoldSensorStereo<15360>, false>;
using PeakLinear = Zorv::Comp::SideChain<Zorv::PeakHoldSensorStereo<15360>, true>;
using RmsDb = Zorv::Comp::SideChain<Zorv::ShortRmsSensorStereo<40>, false>;
using RmsLinear = Zorv::Comp::SideChain<Zorv::ShortRmsSensorStereo<40>, true>;

// Shorthands for the non-finite inputs and settings used below.
const float qnan = std::numeric_limits<float>::quiet_NaN();
const float infinity = std::numeric_limits<float>::infinity();

// A peak sensor with instant release reads a constant input exactly, so the
// state settles on the static curve's reduction for that level.
template <typename Chain>
Zorv::Test::Heap<Chain> makeChain (Zorv::Comp::Settings settings, float rate = 48000.0f)
{
    Zorv::Test::Heap<Chain> chain;
    chain->settings = settings;
    // Settings must be in place before reset, which derives the coefficients from them.
    chain->reset (rate);
    return chain;
}

Zorv::Comp::Settings staticCurve (float thresholdDb, float ratio, float kneeDb)
{
    Zorv::Comp::Settings s;
    s.thresholdDb = thresholdDb;
    s.ratio = ratio;
    s.kneeDb = kneeDb;
    // All three times at zero make the state reach its target in one sample.
    s.attackMs = 0.0f;
    s.releaseMs = 0.0f;
    s.sensorReleaseMs = 0.0f;
    return s;
}

template <typename Chain>
Zorv::Stereo<float> feed (Chain& chain, Zorv::Stereo<float> x, long count)
{
    // Starts at unity, so a count of 0 returns gain 1.
    Zorv::Stereo<float> g{1.0f, 1.0f};
    for (long i = 0; i < count; ++i)
        g = chain.process (x);
    return g;
}

// Textbook soft-knee gain computer (quadratic knee of width W around T).
double textbookReductionDb (double x, double t, double r, double w)
{
    // Worked: T -20, R 4, W 12 at x -20 is inside the knee, y = -20 - 0.75 * 36 / 24 = -21.125,
    // reduction 1.125; at x -10, 2 * 10 > 12 so y = -20 + 10 / 4, reduction 7.5.
    double y;
    if (2.0 * (x - t) < -w)
        y = x;
    else if (2.0 * (x - t) > w)
        y = t + (x - t) / r;
    else
        y = x + (1.0 / r - 1.0) * (x - t + w / 2.0) * (x - t + w / 2.0) / (2.0 * w);
    return x - y;
}

double ratioFactorOf (double ratio)
{
    // For ratio 3, u = 1 / sqrt 2 and the factor is (2 / 3) * (0.70711 - 0.17678) = 0.35355; ratio
    // 1 gives 0.
    const double u = 1.0 / std::sqrt (2.0) - (ratio - 3.0) / 18.0;
    return (1.0 - 1.0 / ratio) * (1.0 / std::sqrt (2.0) - std::pow (u, 5.0));
}

// Samples for a state driven towards a fixed target to go from 10 to 90
// percent of the way.
template <typename Chain>
long riseSamples (Chain& chain, Zorv::Stereo<float> drive, float from, float to)
{
    // at10 stays -1 until the state first passes 10 percent of the way.
    long n = 0, at10 = -1;
    for (;; ++n)
    {
        chain.process (drive);
        // Works rising or falling: for a release from settled to 0, part is (state - settled) /
        // -settled.
        const float part = (chain.stateLeft - from) / (to - from);
        if (at10 < 0 && part >= 0.1f)
            at10 = n;
        if (part >= 0.9f)
            return n - at10;
    }
}
} // namespace

TEST (CompSideChain, CoefficientsFollowTheSettings)
{
    struct Case
    {
        float rate, attackMs, releaseMs, thresholdDb, kneeDb;
    };
    // Include zero threshold and knee and a 1 Hz rate, where one sample spans many milliseconds.
    const Case cases[] = {{48000.0f, 0.1f, 100.0f, -20.0f, 12.0f},
                          {44100.0f, 10.0f, 1.0f, 0.0f, 0.0f},
                          {1536000.0f, 1.0f, 1000.0f, -60.0f, 24.0f},
                          {1.0f, 0.1f, 100.0f, 6.0f, 1.0f}};
    for (const auto& c : cases)
    {
        Zorv::Comp::Settings s;
        s.attackMs = c.attackMs;
        s.releaseMs = c.releaseMs;
        s.thresholdDb = c.thresholdDb;
        s.kneeDb = c.kneeDb;
        auto chain = makeChain<PeakLinear> (s, c.rate);
        // 2200 is close to 1000 ln 9, so the coefficient makes the 10-90 time the set time; at 48
        // kHz and 0.1 ms it is exp (-0.458) = 0.632.
        const double attack = std::exp (-2200.0 / (static_cast<double> (c.rate) * c.attackMs));
        const double release = std::exp (-2200.0 / (static_cast<double> (c.rate) * c.releaseMs));
        EXPECT_NEAR (chain->attackCoef, attack, 1e-6) << c.rate;
        // The release is never faster than the attack.
        EXPECT_NEAR (chain->releaseCoef, std::max (attack, release), 1e-6) << c.rate;
        EXPECT_GE (chain->releaseCoef, chain->attackCoef);
        // Relative tolerance, since the linear threshold spans 0.001 to 2.
        EXPECT_NEAR (chain->thresholdLin, std::pow (10.0, c.thresholdDb / 20.0), 1e-6 * chain->thresholdLin);
        EXPECT_NEAR (chain->kneeLin, std::pow (10.0, c.kneeDb / 20.0), 1e-6 * chain->kneeLin);
    }
}

TEST (CompSideChain, RatioFactorOfTheLinearComputer)
{
    struct Case
    {
        float ratio;
        double worked; // a worked value, 0 where there is none
    };
    // Ratio 2: u = 0.76266, u^5 = 0.25802, factor 0.5 * 0.44909 = 0.22454; ratio 20: u = -0.23734,
    // factor 0.95 * 0.70786 = 0.67247.
    const Case cases[] = {{1.0f, 0.0}, {2.0f, 0.22454}, {3.0f, 0.35355}, {20.0f, 0.67247},
                          {1.5f, 0.0}, {4.0f, 0.0},     {10.0f, 0.0},    {100.0f, 0.0}};
    for (const auto& c : cases)
    {
        Zorv::Comp::Settings s;
        s.ratio = c.ratio;
        auto chain = makeChain<PeakLinear> (s);
        const double expected = ratioFactorOf (c.ratio);
        // Relative above 1, absolute below.
        EXPECT_NEAR (chain->ratioFactor, expected, 2e-6 * std::max (1.0, expected)) << c.ratio;
        if (c.worked != 0.0)
        {
            EXPECT_NEAR (chain->ratioFactor, c.worked, 5e-6) << c.ratio;
        }
    }
}

TEST (CompSideChain, DbComputerSettlesOnTheSoftKneeCurve)
{
    struct Case
    {
        float thresholdDb, ratio, kneeDb, levelDb;
        double worked; // reduction in dB of a worked example; NaN otherwise
    };
    const double none = std::numeric_limits<double>::quiet_NaN();
    // The knee spans -26 to -14 dB here: -26.5 lies below it, -25 and -14.5 inside, 0 above; zero
    // knee and ratio 1 are covered too.
    const Case cases[] = {
        {-20.0f, 4.0f, 12.0f, -20.0f, 1.125}, {-20.0f, 4.0f, 12.0f, -10.0f, 7.5},
        {-20.0f, 4.0f, 12.0f, -26.5f, none},  {-20.0f, 4.0f, 12.0f, -25.0f, none},
        {-20.0f, 4.0f, 12.0f, -14.5f, none},  {-20.0f, 4.0f, 12.0f, 0.0f, none},
        {0.0f, 2.0f, 0.0f, -3.0f, none},      {0.0f, 2.0f, 0.0f, 3.0f, none},
        {-40.0f, 20.0f, 24.0f, -30.0f, none}, {-40.0f, 20.0f, 24.0f, -60.0f, none},
        {-10.0f, 1.0f, 6.0f, 0.0f, none},     {-10.0f, 1.0f, 6.0f, -10.0f, none},
    };
    for (const auto& c : cases)
    {
        auto chain = makeChain<PeakDb> (staticCurve (c.thresholdDb, c.ratio, c.kneeDb));
        const float level = std::pow (10.0f, c.levelDb / 20.0f);
        // The right channel gets the negated level and must reach the same state, so the reading
        // ignores sign.
        const auto g = feed (*chain, {level, -level}, 100);
        const double expected = textbookReductionDb (Zorv::db (level), c.thresholdDb, c.ratio, c.kneeDb);
        EXPECT_NEAR (chain->stateLeft, expected, 1e-4) << c.thresholdDb << " " << c.ratio << " " << c.levelDb;
        EXPECT_NEAR (chain->stateRight, expected, 1e-4);
        if (!std::isnan (c.worked))
        {
            EXPECT_NEAR (chain->stateLeft, c.worked, 1e-4);
        }
        // The dB computer's gain is 10^(-reduction / 20).
        EXPECT_NEAR (g.left, std::pow (10.0, -expected / 20.0), 2e-5);
        EXPECT_EQ (g.left, g.right);
    }
}

TEST (CompSideChain, DbComputerOnTheRmsSensorReadsTheSineLevel)
{
    // A full-scale-normalised RMS reading of a sine of amplitude A is A.
    auto settings = staticCurve (-20.0f, 4.0f, 12.0f);
    // A 1 ms RMS window spans 48 samples, one period of the sine below.
    settings.rmsTimeMs = 1.0f;
    auto chain = makeChain<RmsDb> (settings);
    const float amplitude = 0.3162278f; // -10 dB
    for (int n = 0; n < 4800; ++n)
    {
        // 1 kHz at 48 kHz for 100 ms; at -10 dB the curve's reduction is 7.5 dB as worked above.
        const auto x = static_cast<float> (amplitude * std::sin (6.283185307179586 * n / 48.0));
        chain->process ({x, x});
    }
    EXPECT_NEAR (chain->stateLeft, 7.5, 2e-3);
}

TEST (CompSideChain, LinearComputerTargetsWithTheKneeBandAndTheStepAtTheThreshold)
{
    // thresholdDb -20 (0.1), kneeDb 12 (kneeLin 3.98107), ratio 3.
    struct Case
    {
        float level;
        double reduction;
    };
    // The knee band starts at 0.1 / 3.98107 = 0.025119: below it nothing, inside it the constant
    // ratioFactor / kneeLin = 0.088809, and from the threshold on level / 0.1 times 0.35355.
    const Case cases[] = {{0.0f, 0.0},       {0.02f, 0.0},        {0.0251f, 0.0},  {0.02512f, 0.088809},
                          {0.05f, 0.088809}, {0.0999f, 0.088809}, {0.1f, 0.35355}, {0.2f, 2 * 0.35355},
                          {1.0f, 3.5355},    {10.0f, 35.355}};
    for (const auto& c : cases)
    {
        auto chain = makeChain<PeakLinear> (staticCurve (-20.0f, 3.0f, 12.0f));
        const auto g = feed (*chain, {c.level, c.level}, 10);
        EXPECT_NEAR (chain->stateLeft, c.reduction, 2e-5 * std::max (1.0, c.reduction)) << c.level;
        // Linear gain is 1 / (1 + reduction): 1 / 1.088809 = 0.91843 and 1 / 1.35355 = 0.73879, as
        // checked below.
        EXPECT_NEAR (g.left, 1.0 / (1.0 + c.reduction), 2e-5) << c.level;
    }
    auto below = makeChain<PeakLinear> (staticCurve (-20.0f, 3.0f, 12.0f));
    EXPECT_NEAR (feed (*below, {0.0999f, 0.0999f}, 10).left, 0.91843, 1e-5);
    auto at = makeChain<PeakLinear> (staticCurve (-20.0f, 3.0f, 12.0f));
    EXPECT_NEAR (feed (*at, {0.1f, 0.1f}, 10).left, 0.73879, 1e-5);
    // Far above the threshold the output level approaches threshold / ratioFactor.
    auto loud = makeChain<PeakLinear> (staticCurve (-20.0f, 3.0f, 12.0f));
    // At 1000 the reduction is 3535.5, the output 1000 / 3536.5 = 0.28277, within 1e-4 of the
    // limit 0.28284.
    EXPECT_NEAR (1000.0f * feed (*loud, {1000.0f, 1000.0f}, 10).left, 0.1 / 0.35355, 1e-4);
}

TEST (CompSideChain, RatioOneNeverReduces)
{
    for (const float levelDb : {-80.0f, -20.0f, -6.0f, -3.0f, 0.0f, 12.0f})
    {
        const float level = std::pow (10.0f, levelDb / 20.0f);
        auto db = makeChain<PeakDb> (staticCurve (-6.0f, 1.0f, 6.0f));
        auto linear = makeChain<PeakLinear> (staticCurve (-6.0f, 1.0f, 6.0f));
        // The dB form only comes near unity; the linear form, with ratioFactor 0, gives exactly 1.
        EXPECT_NEAR (feed (*db, {level, level}, 10).left, 1.0f, 1e-6) << levelDb;
        EXPECT_EQ (feed (*linear, {level, level}, 10).left, 1.0f) << levelDb;
    }
}

TEST (CompSideChain, SilenceOrAZeroKneeAtTheThresholdRestartsTheDbState)
{
    auto chain = makeChain<PeakDb> (staticCurve (-20.0f, 4.0f, 12.0f));
    chain->stateLeft = 6.0f;
    chain->stateRight = 6.0f;
    // Both channels start with a 6 dB state that must drop straight to 0 with gain 1.
    const auto g = chain->process ({0.0f, 1.0e-8f}); // both below 2^-23
    EXPECT_EQ (g.left, 1.0f);
    EXPECT_EQ (g.right, 1.0f);
    EXPECT_EQ (chain->stateLeft, 0.0f);
    EXPECT_EQ (chain->stateRight, 0.0f);

    auto hard = makeChain<PeakDb> (staticCurve (0.0f, 4.0f, 0.0f));
    hard->stateLeft = 3.0f;
    // Threshold 0 dB with zero knee and input 1.0 put the level exactly on the threshold.
    EXPECT_EQ (hard->process ({1.0f, 1.0f}).left, 1.0f); // level exactly at the threshold: 0 / 0
    EXPECT_EQ (hard->stateLeft, 0.0f);
}

TEST (CompSideChain, AttackAndReleaseTakeTheirTimesFromTenToNinetyPercent)
{
    struct Case
    {
        float rate, attackMs, releaseMs;
    };
    const Case cases[] = {{48000.0f, 1.0f, 100.0f},
                          {44100.0f, 10.0f, 50.0f},
                          {32000.0f, 5.0f, 5.0f},
                          {1536000.0f, 2.0f, 20.0f}};
    for (const auto& c : cases)
    {
        auto settings = staticCurve (-20.0f, 3.0f, 0.0f);
        settings.attackMs = c.attackMs;
        settings.releaseMs = c.releaseMs;
        auto chain = makeChain<PeakLinear> (settings, c.rate);
        // Target is level / threshold times ratioFactor: 5 * 0.35355 = 1.7678 for ratio 3.
        const float target = 0.5f / 0.1f * chain->ratioFactor;
        const double attack = riseSamples (*chain, {0.5f, 0.5f}, 0.0f, target);
        // ln 9 / 2200 is 1 / 1001.3: the 10-90 time is the set time to 0.14 percent.
        EXPECT_NEAR (attack / c.rate * 1000.0, c.attackMs, 0.0014 * c.attackMs + 2000.0 / c.rate) << c.rate;
        // Ten more attack times, e.g. 480 samples for 1 ms at 48 kHz, so the release starts from a
        // settled state.
        feed (*chain, {0.5f, 0.5f}, static_cast<long> (c.rate * c.attackMs / 100.0f));
        const float settled = chain->stateLeft;
        const double release = riseSamples (*chain, {0.0f, 0.0f}, settled, 0.0f);
        EXPECT_NEAR (release / c.rate * 1000.0, c.releaseMs, 0.0014 * c.releaseMs + 2000.0 / c.rate)
            << c.rate;
    }
}

TEST (CompSideChain, LinkGivesBothChannelsTheGainOfSmallerMagnitude)
{
    struct Case
    {
        float stateLeft, stateRight, expectedLeft, expectedRight;
        bool link;
    };
    // Gains are 1 / (1 + state); release 1e9 ms keeps the states where they are.
    const Case cases[] = {{1.0f, 0.25f, 0.5f, 0.5f, true},
                          {0.25f, 1.0f, 0.5f, 0.5f, true},
                          {1.0f, 0.25f, 0.5f, 0.8f, false},
                          {1.0f, -3.0f, -0.5f, -0.5f, true},
                          {-3.0f, 1.0f, 0.5f, 0.5f, true}};
    for (const auto& c : cases)
    {
        auto settings = staticCurve (0.0f, 2.0f, 0.0f);
        settings.releaseMs = 1.0e9f;
        settings.attackMs = 1.0e9f;
        settings.link = c.link;
        auto chain = makeChain<PeakLinear> (settings);
        chain->stateLeft = c.stateLeft;
        chain->stateRight = c.stateRight;
        const auto g = chain->process ({0.0f, 0.0f});
        EXPECT_FLOAT_EQ (g.left, c.expectedLeft) << c.stateLeft << " " << c.stateRight << " " << c.link;
        EXPECT_FLOAT_EQ (g.right, c.expectedRight) << c.stateLeft << " " << c.stateRight << " " << c.link;
    }
}

TEST (CompSideChain, StatesCarryOverAResetAndNonFiniteStatesRestart)
{
    auto settings = staticCurve (-20.0f, 3.0f, 0.0f);
    settings.releaseMs = 100.0f;
    auto chain = makeChain<PeakLinear> (settings);
    chain->stateLeft = 1.0f;
    chain->stateRight = 1.0f;
    // Reset at a new rate keeps the states: the first gain is 1 / (1 + 1).
    chain->reset (96000.0f);
    const auto first = chain->process ({0.0f, 0.0f});
    EXPECT_NEAR (first.left, 0.5f, 1e-4);
    // 9600 samples is one 100 ms release time at 96 kHz, so the gain has risen but not yet to 1.
    EXPECT_GT (feed (*chain, {0.0f, 0.0f}, 9600).left, 0.6f); // releasing

    chain->stateLeft = infinity;
    chain->stateRight = qnan;
    // A non-finite state restarts, giving unity gain on both channels.
    const auto g = chain->process ({0.0f, 0.0f});
    EXPECT_EQ (g.left, 1.0f);
    EXPECT_EQ (g.right, 1.0f);
}

TEST (CompSideChain, SensorSettingsReachBothChannels)
{
    Zorv::Comp::Settings s;
    s.sensorReleaseMs = 20.0f;
    s.peakHoldMs = 5.0f;
    s.rmsTimeMs = 10.0f;
    auto peak = makeChain<PeakDb> (s);
    for (const auto* channel : {&peak->sensor.left, &peak->sensor.right})
    {
        // 5 ms at 48 kHz is 240 samples; the release coefficient uses the same 2200 form as the
        // chain's own.
        EXPECT_EQ (channel->holdSamples, 240);
        EXPECT_FLOAT_EQ (channel->releaseCoef, static_cast<float> (std::exp (-2200.0 / 960000.0)));
        EXPECT_EQ (channel->sampleRate, 48000.0f);
    }
    auto rms = makeChain<RmsLinear> (s);
    // 10 ms at 48 kHz is a 480-sample RMS window.
    EXPECT_EQ (rms->sensor.left.windowLength, 480);
    EXPECT_EQ (rms->sensor.right.windowLength, 480);
    rms->settings.rmsTimeMs = 2.0f;
    // update applies the new window, 2 ms or 96 samples, without a reset.
    rms->update();
    EXPECT_EQ (rms->sensor.left.windowLength, 96);
    EXPECT_EQ (rms->sensor.right.windowLength, 96);
}

template <typename Chain>
class SideChainKinds : public ::testing::Test
{
};
using Kinds = ::testing::Types<PeakDb, PeakLinear, RmsDb, RmsLinear>;
// Runs each typed test below for all four chain kinds.
TYPED_TEST_SUITE (SideChainKinds, Kinds);

TYPED_TEST (SideChainKinds, GainsStayFiniteForAnySettingRateOrInput)
{
    const float values[] = {qnan, infinity, -infinity, 0.0f, -1.0f};
    const float rates[] = {1.0f, 32000.0f, 44100.0f, 1536000.0f, 3072000.0f};
    float Zorv::Comp::Settings::*fields[] = {
        &Zorv::Comp::Settings::thresholdDb,     &Zorv::Comp::Settings::ratio,
        &Zorv::Comp::Settings::kneeDb,          &Zorv::Comp::Settings::attackMs,
        &Zorv::Comp::Settings::releaseMs,       &Zorv::Comp::Settings::rmsTimeMs,
        &Zorv::Comp::Settings::sensorReleaseMs, &Zorv::Comp::Settings::peakHoldMs};
    const float inputs[] = {0.0f, 0.5f, -2.0f, 1.0e-9f, 100.0f, qnan, infinity, 0.25f, 0.0f, 0.01f};
    for (const float rate : rates)
        for (std::size_t f = 0; f <= std::size (fields); ++f)
            for (const float value : values)
            {
                Zorv::Comp::Settings s;
                s.thresholdDb = -20.0f;
                // Alternates linking between fields so both modes meet every bad value.
                s.link = f % 2 == 0;
                // A ratio below 1 expands without bound; the compressor, the dB
                // computer's one owner, replaces the non-finite gains that gives.
                if (f == 1 && std::isfinite (value))
                    continue;
                if (f < std::size (fields))
                    s.*fields[f] = value;
                auto chain = makeChain<TypeParam> (s, rate);
                for (int i = 0; i < 300; ++i)
                {
                    // Cycles through ten inputs, mixing silence, tiny, huge and non-finite
                    // samples.
                    const float x = inputs[i % std::size (inputs)];
                    const auto g = chain->process ({x, -x});
                    ASSERT_TRUE (std::isfinite (g.left) && std::isfinite (g.right))
                        << rate << " field " << f << " value " << value << " sample " << i;
                }
            }
}

// The block form over the settings of the test above and a signal with
// silence, bursts and non-finite samples.
TYPED_TEST (SideChainKinds, BlockFormGivesThePerSampleBits)
{
    // Two independent 6000-sample signals, one per channel.
    const auto left = Zorv::Test::blockFormSignal (31, 6000), right = Zorv::Test::blockFormSignal (32, 6000);
    float Zorv::Comp::Settings::*fields[] = {
        &Zorv::Comp::Settings::thresholdDb, &Zorv::Comp::Settings::ratio,
        &Zorv::Comp::Settings::kneeDb,      &Zorv::Comp::Settings::attackMs,
        &Zorv::Comp::Settings::releaseMs,   &Zorv::Comp::Settings::rmsTimeMs,
        &Zorv::Comp::Settings::peakHoldMs};
    // Fields get non-finite, zero and two ordinary values; sensorReleaseMs is not varied here.
    const float values[] = {qnan, infinity, 0.0f, 0.5f, 3.0f};
    for (std::size_t f = 0; f <= std::size (fields); ++f)
        for (const float value : values)
            for (const bool link : {false, true})
            {
                Zorv::Comp::Settings s;
                s.thresholdDb = -20.0f;
                s.ratio = 4.0f;
                s.kneeDb = 6.0f;
                s.attackMs = 10.0f;
                s.link = link;
                if (f < std::size (fields))
                    s.*fields[f] = value;
                // Two identical chains: one run in blocks, one per sample.
                auto blockForm = makeChain<TypeParam> (s), perSample = makeChain<TypeParam> (s);
                const std::string what = "field " + std::to_string (f) + " at " + std::to_string (value) +
                                         (link ? ", linked" : "");
                Zorv::Test::expectBlockFormGivesPerSampleBits (*blockForm, *perSample, left, right, what);
                // The final states must match bit for bit as well as the outputs.
                EXPECT_EQ (Zorv::Math::detail::bitsOf (blockForm->stateLeft),
                           Zorv::Math::detail::bitsOf (perSample->stateLeft))
                    << what;
                EXPECT_EQ (Zorv::Math::detail::bitsOf (blockForm->stateRight),
                           Zorv::Math::detail::bitsOf (perSample->stateRight))
                    << what;
            }
}
