/*
 * Tests a mono short-window RMS sensor and its stereo pair, each set up through windowMs and reset
 * and then fed one sample at a time. The cases show the window length as the whole samples in rate
 * times windowMs, held between 1 and 61440. They show the reading as the square root of twice the
 * windowed sum of squares over that full length, so a constant 1 reads sqrt 2 and a full-scale
 * sine reads 1. Other tests cover when the window is cleared, NaN and infinite samples, the
 * low-level floor, drift in the running sum, and matching bits between block and per-sample
 * processing.
 */
#include "dsp/ShortRmsSensor.h"

#include "BlockForm.h"
#include "Heap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace
{
using Sensor = Zorv::ShortRmsSensorMono<40>;

constexpr double twoPi = 6.283185307179586476925286766559;
const float qnan = std::numeric_limits<float>::quiet_NaN();
const float infinity = std::numeric_limits<float>::infinity();

Zorv::Test::Heap<Sensor> makeSensor (float rate, float windowMs)
{
    Zorv::Test::Heap<Sensor> sensor;
    // windowMs must be set before reset, because reset works out windowLength from the rate and
    // the current windowMs.
    sensor->windowMs = windowMs;
    sensor->reset (rate);
    return sensor;
}

float feed (Sensor& sensor, float x, long count)
{
    // Returns the reading after the last sample; with a count of 0 nothing is processed and 0 is
    // returned.
    float r = 0.0f;
    for (long i = 0; i < count; ++i)
        r = sensor.process (x);
    return r;
}

// Textbook RMS of a sine is A / sqrt 2; the sensor reads sqrt 2 times that.
float feedSine (Sensor& sensor, double amplitude, double periodSamples, long count)
{
    float r = 0.0f;
    // Phase starts at 0 on every call, so a second call restarts the sine rather than continuing
    // it.
    for (long n = 0; n < count; ++n)
        r = sensor.process (static_cast<float> (amplitude * std::sin (twoPi * n / periodSamples)));
    return r;
}
} // namespace

TEST (ShortRmsSensor, WindowLengthIsTheWholeSamplesWithinTheRing)
{
    struct Case
    {
        float rate, windowMs;
        int expected;
    };
    // Lengths round down: 10.01 ms at 48 kHz is 480.48 samples and gives 480. Zero, negative and
    // NaN values give 1. An infinite rate or window hits the 61440 cap, which 40 ms at 1536 kHz
    // fills exactly.
    const Case cases[] = {
        {48000.0f, 10.0f, 480},     {48000.0f, 10.01f, 480},     {44100.0f, 10.0f, 441},
        {32000.0f, 1.0f, 32},       {1536000.0f, 40.0f, 61440},  {1536000.0f, 1.0f, 1536},
        {3072000.0f, 40.0f, 61440}, {48000.0f, 2000.0f, 61440},  {1.0f, 40.0f, 1},
        {1000.0f, 1.0f, 1},         {48000.0f, 0.0f, 1},         {48000.0f, -10.0f, 1},
        {48000.0f, qnan, 1},        {48000.0f, infinity, 61440}, {qnan, 10.0f, 1},
        {infinity, 10.0f, 61440},
    };
    for (const auto& c : cases)
    {
        auto sensor = makeSensor (c.rate, c.windowMs);
        EXPECT_EQ (sensor->windowLength, c.expected) << c.rate << " " << c.windowMs;
        // A constant 1 reads sqrt 2 once the window has filled, whatever the length.
        EXPECT_NEAR (feed (*sensor, 1.0f, 2L * c.expected), std::sqrt (2.0), 1e-5)
            << c.rate << " " << c.windowMs;
    }
}

TEST (ShortRmsSensor, ConstantInputRisesAsTheWindowFills)
{
    auto sensor = makeSensor (48000.0f, 10.0f);
    ASSERT_EQ (sensor->windowLength, 480);
    // Before the window fills, the sum is still divided by the full 480, so k ones read
    // sqrt(2k/480); for k = 120 that is sqrt 0.5.
    for (int k = 1; k <= 1000; ++k)
        ASSERT_NEAR (sensor->process (1.0f), std::sqrt (std::min (k, 480) / 480.0) * std::sqrt (2.0), 2e-6)
            << k;
}

TEST (ShortRmsSensor, FullScaleSineWhosePeriodDividesTheWindowReadsOne)
{
    struct Case
    {
        float rate, windowMs;
        double period;
    };
    // Each period fits the window a whole number of times: 480/48 = 10, 441/110.25 = 4, 1280/320 =
    // 4, 61440/1536 = 40, 1536/96 = 16 and 96/24 = 4. The squares therefore sum to half the
    // window, and the reading is sqrt(2 * 0.5) = 1.
    const Case cases[] = {{48000.0f, 10.0f, 48.0},  {44100.0f, 10.0f, 44.1 * 2.5},
                          {32000.0f, 40.0f, 320.0}, {1536000.0f, 40.0f, 1536.0},
                          {1536000.0f, 1.0f, 96.0}, {96000.0f, 1.0f, 24.0}};
    for (const auto& c : cases)
    {
        auto sensor = makeSensor (c.rate, c.windowMs);
        const long window = sensor->windowLength;
        // Sample the whole window continuously: every reading after it has filled is 1.
        feedSine (*sensor, 1.0, c.period, window);
        float lowest = 2.0f, highest = 0.0f;
        for (long n = window; n < 3 * window; ++n)
        {
            const float r = sensor->process (static_cast<float> (std::sin (twoPi * n / c.period)));
            lowest = std::min (lowest, r);
            highest = std::max (highest, r);
        }
        EXPECT_NEAR (lowest, 1.0, 2e-4) << c.rate;
        EXPECT_NEAR (highest, 1.0, 2e-4) << c.rate;
    }
}

TEST (ShortRmsSensor, OnlyAChangeOfLengthEmptiesTheWindow)
{
    auto sensor = makeSensor (48000.0f, 10.0f);
    feed (*sensor, 1.0f, 1000);
    sensor->windowMs = 10.01f;
    sensor->update();
    EXPECT_EQ (sensor->windowLength, 480);
    EXPECT_NEAR (sensor->process (1.0f), std::sqrt (2.0), 1e-6); // untouched
    sensor->reset (48000.0f);
    EXPECT_NEAR (sensor->process (1.0f), std::sqrt (2.0), 1e-6); // same length: untouched

    // 11 ms is 528 samples, a new length, so the window restarts empty and one sample of 1 reads
    // sqrt(2/528). Resetting at 96 kHz doubles the length to 1056 and clears the window again.
    sensor->windowMs = 11.0f;
    sensor->update();
    EXPECT_EQ (sensor->windowLength, 528);
    EXPECT_NEAR (sensor->process (1.0f), std::sqrt (2.0 / 528.0), 1e-6); // cleared
    sensor->reset (96000.0f);
    EXPECT_EQ (sensor->windowLength, 1056);
    EXPECT_NEAR (sensor->process (1.0f), std::sqrt (2.0 / 1056.0), 1e-6);
}

TEST (ShortRmsSensor, NanSampleCountsAsSilence)
{
    auto withNan = makeSensor (48000.0f, 1.0f);
    auto withZero = makeSensor (48000.0f, 1.0f);
    for (int i = 0; i < 500; ++i)
    {
        // Every seventh sample from index 2 is NaN for one sensor and 0 for the other, and the
        // readings must match bit for bit.
        const float x = 0.01f * static_cast<float> (i % 23);
        const bool hole = i % 7 == 2;
        const float a = withNan->process (hole ? qnan : x);
        ASSERT_TRUE (std::isfinite (a));
        ASSERT_EQ (a, withZero->process (hole ? 0.0f : x)) << i;
    }
}

TEST (ShortRmsSensor, InfiniteSampleReadsInfiniteThenStopsCounting)
{
    auto sensor = makeSensor (48000.0f, 1.0f);
    feedSine (*sensor, 1.0, 48.0, 480);
    EXPECT_EQ (sensor->process (infinity), infinity);
    // The 47 zeros keep the infinite sample inside the 48-sample window. The following sine pushes
    // it out, and the reading returns to about 1.
    EXPECT_EQ (feed (*sensor, 0.0f, 47), infinity);
    EXPECT_NEAR (feedSine (*sensor, 1.0, 48.0, 48 * 3), 1.0, 1e-4);
}

TEST (ShortRmsSensor, LevelBelowTheSquareRootFloorReadsExactlyZero)
{
    // A constant just under this amplitude, whose square is 2^-24, reads exactly 0, while one just
    // over it reads its usual level.
    const float floorAmplitude = std::sqrt (std::ldexp (1.0f, -24));
    auto quiet = makeSensor (48000.0f, 10.0f);
    EXPECT_EQ (feed (*quiet, 0.99f * floorAmplitude, 1000), 0.0f);
    auto audible = makeSensor (48000.0f, 10.0f);
    EXPECT_NEAR (feed (*audible, 1.01f * floorAmplitude, 1000), 1.01 * floorAmplitude * std::sqrt (2.0),
                 1e-7);
}

TEST (ShortRmsSensor, ReadingFallsToExactlyZeroAfterSilenceHoweverLongTheStream)
{
    struct Case
    {
        float rate, windowMs;
        long samples;
    };
    const Case cases[] = {{48000.0f, 10.0f, 4000000},
                          {1536000.0f, 40.0f, 4000000},
                          {44100.0f, 1.0f, 1000000},
                          {1000.0f, 1.0f, 1000}};
    // The fixed seed keeps the stream repeatable. The exponent spreads amplitudes from 10^-4 to
    // 10^2, so the running sum meets many magnitudes.
    std::mt19937 rng (99);
    std::uniform_real_distribution<float> exponent (-4.0f, 2.0f);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (const auto& c : cases)
    {
        auto sensor = makeSensor (c.rate, c.windowMs);
        for (long i = 0; i < c.samples; ++i)
            sensor->process (noise (rng) * std::pow (10.0f, exponent (rng)));
        // A burst, then silence for two windows.
        feed (*sensor, 100.0f, 10);
        const long window = sensor->windowLength;
        // After two windows of silence, both the reading and the stored squareSum must be exactly
        // 0, so no rounding residue from millions of samples is left behind.
        EXPECT_EQ (feed (*sensor, 0.0f, 2 * window), 0.0f) << c.rate;
        EXPECT_EQ (sensor->squareSum, 0.0f) << c.rate;
        EXPECT_NEAR (feed (*sensor, 0.5f, window), 0.5 * std::sqrt (2.0), 1e-5) << c.rate;
    }
}

TEST (ShortRmsSensorStereo, EachChannelHasItsOwnWindow)
{
    Zorv::Test::Heap<Zorv::ShortRmsSensorStereo<40>> sensor;
    sensor->left.windowMs = 1.0f;
    sensor->right.windowMs = 2.0f;
    sensor->reset (48000.0f);
    EXPECT_EQ (sensor->left.windowLength, 48);
    EXPECT_EQ (sensor->right.windowLength, 96);
    Zorv::Stereo<float> y;
    for (int i = 0; i < 48; ++i)
        y = sensor->process ({1.0f, 1.0f});
    // 48 ones fill the 48-sample left window, which reads sqrt 2, but only half of the 96-sample
    // right one, which reads sqrt(2 * 48 / 96) = 1.
    EXPECT_NEAR (y.left, std::sqrt (2.0), 1e-6);
    EXPECT_NEAR (y.right, 1.0, 1e-6);
}

TEST (ShortRmsSensorStereo, BlockFormGivesThePerSampleBits)
{
    const auto left = Zorv::Test::blockFormSignal (21, 20000),
               right = Zorv::Test::blockFormSignal (22, 20000);
    for (const float windowMs : {0.0f, 1.0f, 10.0f, 40.0f})
    {
        Zorv::Test::Heap<Zorv::ShortRmsSensorStereo<40>> blockForm, perSample;
        for (auto* s : {&*blockForm, &*perSample})
        {
            s->left.windowMs = s->right.windowMs = windowMs;
            s->reset (48000.0f);
        }
        const std::string what = "window " + std::to_string (windowMs) + " ms";
        Zorv::Test::expectBlockFormGivesPerSampleBits (*blockForm, *perSample, left, right, what);
        // Besides equal outputs, the block path must leave the same write position and a
        // bit-identical running sum.
        EXPECT_EQ (blockForm->left.writeIndex, perSample->left.writeIndex) << what;
        EXPECT_EQ (Zorv::Math::detail::bitsOf (blockForm->right.squareSum),
                   Zorv::Math::detail::bitsOf (perSample->right.squareSum))
            << what;
    }
}
