/*
 * Tests a peak envelope follower and its hold variant, both mono and stereo, by running samples
 * through process and comparing the output with closed forms or a small reference model. The
 * release coefficient is exp(-2200 / (rate × releaseMs)), and the envelope decays by that factor
 * each sample unless a larger magnitude replaces it. The hold sensor keeps each new peak for
 * holdSamples samples, with holdSamples cut to the ring size minus one. After that it follows a
 * ring of earlier envelope values. The settings are public fields that take effect through reset
 * or, for the stereo form, update. The last test checks that block-form processing gives the
 * per-sample bits.
 */
#include "dsp/PeakSensors.h"

#include "BlockForm.h"
#include "Heap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{
const float qnan = std::numeric_limits<float>::quiet_NaN();
const float infinity = std::numeric_limits<float>::infinity();

// Release time is written before reset because reset is where the coefficient is computed, as the
// later reset test at a new rate shows.
Zorv::PeakSensorMono makePeak (float rate, float releaseMs)
{
    Zorv::PeakSensorMono sensor;
    sensor.envelopeReleaseMs = releaseMs;
    sensor.reset (rate);
    return sensor;
}

// Hold and release are both written before reset, which derives holdSamples and releaseCoef from
// them at the given rate.
template <int N>
void setUp (Zorv::PeakHoldSensorMono<N>& sensor, float rate, float releaseMs, float holdMs)
{
    sensor.envelopeReleaseMs = releaseMs;
    sensor.envelopeHoldMs = holdMs;
    sensor.reset (rate);
}

// Textbook: an exponential decay by c per sample falls from 90 to 10 percent
// in ln 9 / -ln c samples.
double textbookFallSamples (double c)
{
    // For example, c = 0.99 gives ln 9 / 0.01005 ≈ 218.6 samples.
    return std::log (9.0) / -std::log (c);
}
} // namespace

TEST (PeakSensor, ReleaseCoefficientIsTheExponentialOfTheReleaseTime)
{
    struct Case
    {
        float rate, releaseMs;
    };
    const Case cases[] = {{48000.0f, 20.0f}, {44100.0f, 1.0f},   {32000.0f, 1000.0f},
                          {1.0f, 20.0f},     {1536000.0f, 0.5f}, {3072000.0f, 20.0f}};
    for (const auto& c : cases)
    {
        const auto sensor = makePeak (c.rate, c.releaseMs);
        // For 48 kHz and 20 ms this is exp(-0.00229) ≈ 0.99771. A zero release gives exp(-inf) =
        // 0, and a NaN release gives NaN.
        const double expected = std::exp (-2200.0 / (static_cast<double> (c.rate) * c.releaseMs));
        EXPECT_FLOAT_EQ (sensor.releaseCoef, static_cast<float> (expected)) << c.rate << " " << c.releaseMs;
    }
    EXPECT_EQ (makePeak (48000.0f, 0.0f).releaseCoef, 0.0f);
    EXPECT_TRUE (std::isnan (makePeak (48000.0f, qnan).releaseCoef));
}

TEST (PeakSensor, ReleaseFallsFromNinetyToTenPercentInTheReleaseTime)
{
    struct Case
    {
        float rate, releaseMs;
    };
    const Case cases[] = {
        {32000.0f, 20.0f}, {44100.0f, 1.0f}, {48000.0f, 100.0f}, {192000.0f, 5.0f}, {1536000.0f, 20.0f}};
    for (const auto& c : cases)
    {
        auto sensor = makePeak (c.rate, c.releaseMs);
        // After a single 1 the input is silent, and n counts samples until the envelope first
        // drops to 0.9 and then to 0.1.
        sensor.process (1.0f);
        long n = 0, at90 = -1, at10 = -1;
        while (at10 < 0)
        {
            const float e = sensor.process (0.0f);
            ++n;
            if (at90 < 0 && e <= 0.9f)
                at90 = n;
            if (e <= 0.1f)
                at10 = n;
        }
        const double fall = static_cast<double> (at10 - at90);
        // One sample of slack covers stepping in whole samples. The second check adds one sample's
        // worth of milliseconds to the 0.14 percent bound.
        EXPECT_NEAR (fall, textbookFallSamples (sensor.releaseCoef), 1.0) << c.rate;
        // ln 9 / 2200 is 1 / 1001.3: the fall is the release time to 0.14 percent.
        EXPECT_NEAR (fall / c.rate * 1000.0, c.releaseMs, 0.0014 * c.releaseMs + 1000.0 / c.rate) << c.rate;
    }
}

TEST (PeakSensor, ImpulseDecaysByTheCoefficientEachSample)
{
    auto sensor = makePeak (48000.0f, 20.0f);
    const double c = sensor.releaseCoef;
    EXPECT_EQ (sensor.process (1.0f), 1.0f);
    for (int n = 1; n < 2000; ++n)
        ASSERT_NEAR (sensor.process (0.0f), std::pow (c, n), 1e-6 * std::pow (c, n) * n) << n;
}

TEST (PeakSensor, ZeroReleaseFollowsTheMagnitude)
{
    auto sensor = makePeak (48000.0f, 0.0f);
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> dist (-2.0f, 2.0f);
    for (int i = 0; i < 1000; ++i)
    {
        const float x = dist (rng);
        // A zero release gives a coefficient of 0, so nothing carries over and each output is
        // exactly |x|.
        ASSERT_EQ (sensor.process (x), std::fabs (x));
    }
}

TEST (PeakSensor, NonFiniteInputGivesZeroForThatSample)
{
    for (const float bad : {qnan, infinity, -infinity})
    {
        auto sensor = makePeak (48000.0f, 20.0f);
        sensor.process (0.5f);
        // A non-finite sample outputs 0 and drops the envelope to 0. The next 0.25 is then taken
        // at once, since it exceeds the decayed zero.
        EXPECT_EQ (sensor.process (bad), 0.0f);
        EXPECT_EQ (sensor.envelope, 0.0f);
        EXPECT_EQ (sensor.process (0.25f), 0.25f);
    }
}

TEST (PeakSensor, ResetClearsTheEnvelope)
{
    auto sensor = makePeak (48000.0f, 20.0f);
    sensor.process (1.0f);
    sensor.reset (96000.0f);
    EXPECT_EQ (sensor.envelope, 0.0f);
    EXPECT_FLOAT_EQ (sensor.releaseCoef, static_cast<float> (std::exp (-2200.0 / (96000.0 * 20.0))));
    EXPECT_EQ (sensor.process (0.0f), 0.0f);
}

TEST (PeakHoldSensor, HoldLengthIsTheWholeSamplesCutToTheRing)
{
    struct Case
    {
        float rate, holdMs;
        int expected;
    };
    // holdSamples is floor(rate × holdMs / 1000), held to [0, 15359] for a 15360 ring. 44100 × 1
    // ms gives 44, 48000 × 320 ms gives 15360, cut to 15359, and 1 Hz × 999 ms gives 0. NaN gives
    // 0 and infinity gives 15359.
    const Case cases[] = {
        {48000.0f, 0.0f, 0},         {48000.0f, 10.0f, 480},    {44100.0f, 10.0f, 441},
        {44100.0f, 1.0f, 44},        {48000.0f, 320.0f, 15359}, {1536000.0f, 10.0f, 15359},
        {1536000.0f, 20.0f, 15359},  {3072000.0f, 5.0f, 15359}, {1.0f, 1000.0f, 1},
        {1.0f, 999.0f, 0},           {48000.0f, -5.0f, 0},      {48000.0f, qnan, 0},
        {48000.0f, infinity, 15359}, {infinity, 1.0f, 15359},   {qnan, 1.0f, 0},
    };
    // One sensor is reused across all the cases, since setUp resets it each time.
    Zorv::Test::Heap<Zorv::PeakHoldSensorMono<15360>> sensor;
    for (const auto& c : cases)
    {
        setUp (*sensor, c.rate, 20.0f, c.holdMs);
        EXPECT_EQ (sensor->holdSamples, c.expected) << c.rate << " " << c.holdMs;
    }
}

TEST (PeakHoldSensor, ImpulseIsHeldThenReleasesFromThePeak)
{
    // At 48 kHz, 0.02084 ms is about 1.0003 samples and so holds for 1 sample, while 1000 ms is
    // cut to 15359.
    for (const float holdMs : {0.0f, 0.02084f, 0.1f, 10.0f, 319.0f, 1000.0f})
    {
        Zorv::Test::Heap<Zorv::PeakHoldSensorMono<15360>> sensor;
        setUp (*sensor, 48000.0f, 20.0f, holdMs);
        const int hold = sensor->holdSamples;
        const double c = sensor->releaseCoef;
        EXPECT_EQ (sensor->process (1.0f), 1.0f);
        for (int n = 1; n <= hold; ++n)
            ASSERT_EQ (sensor->process (0.0f), 1.0f) << holdMs << " " << n;
        for (int n = 1; n < 3000; ++n)
            ASSERT_NEAR (sensor->process (0.0f), std::pow (c, n), 1e-6 * n * std::pow (c, n))
                << holdMs << " " << n;
    }
}

TEST (PeakHoldSensor, LouderPeakRestartsTheHoldQuieterOneDoesNot)
{
    Zorv::Test::Heap<Zorv::PeakHoldSensorMono<64>> sensor;
    // At 1000 Hz a 10 ms hold is 10 samples. The 1000 ms release decays slowly enough that the
    // envelope stays below each held peak.
    setUp (*sensor, 1000.0f, 1000.0f, 10.0f); // hold 10 samples
    ASSERT_EQ (sensor->holdSamples, 10);
    sensor->process (0.5f);
    for (int n = 1; n <= 5; ++n)
        sensor->process (0.0f);
    // A smaller peak within the hold does not restart the count, so the original 0.5 is held
    // through sample 10. The louder 0.8 then starts a fresh 10-sample hold.
    EXPECT_EQ (sensor->process (0.4f), 0.5f); // quieter: still holding the first peak
    for (int n = 7; n <= 10; ++n)
        EXPECT_EQ (sensor->process (0.0f), 0.5f) << n;
    EXPECT_EQ (sensor->process (0.8f), 0.8f); // louder: a new peak
    for (int n = 1; n <= 10; ++n)
        EXPECT_EQ (sensor->process (0.0f), 0.8f) << n;
    EXPECT_LT (sensor->process (0.0f), 0.8f);
}

TEST (PeakHoldSensor, WithoutHoldTheOutputIsTheEnvelope)
{
    Zorv::Test::Heap<Zorv::PeakHoldSensorMono<15360>> hold;
    setUp (*hold, 44100.0f, 5.0f, 0.0f);
    auto plain = makePeak (44100.0f, 5.0f);
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    for (int i = 0; i < 20000; ++i)
    {
        // The input comes in bursts: 100 full-scale samples in every 500, with the rest 100 times
        // quieter, so releases start from many levels.
        const float x = dist (rng) * (i % 500 < 100 ? 1.0f : 0.01f);
        ASSERT_EQ (hold->process (x), plain.process (x)) << i;
    }
}

TEST (PeakHoldSensor, NanSampleWritesZeroAndTheHeldPeakStillWins)
{
    Zorv::Test::Heap<Zorv::PeakHoldSensorMono<15360>> sensor;
    setUp (*sensor, 48000.0f, 20.0f, 1.0f); // 48 samples
    sensor->process (0.7f);
    // The held 0.7 outlives the NaN, while the NaN sample's zero envelope is stored at ring slot
    // 1, right after the peak's slot 0.
    EXPECT_EQ (sensor->process (qnan), 0.7f);
    EXPECT_EQ (sensor->envelope, 0.0f);
    EXPECT_EQ (sensor->envelopeRing[1], 0.0f);
    for (int n = 2; n <= 48; ++n)
        EXPECT_EQ (sensor->process (0.0f), 0.7f) << n;
    // The hold has run out, and the output is the ring value written 48 samples earlier: the NaN
    // sample's 0.
    EXPECT_EQ (sensor->process (0.0f), 0.0f); // the envelope of the NaN sample, 48 samples on
}

TEST (PeakHoldSensor, ResetKeepsTheRingAndTheHeldPeak)
{
    Zorv::Test::Heap<Zorv::PeakHoldSensorMono<15360>> sensor;
    setUp (*sensor, 48000.0f, 20.0f, 1.0f);
    sensor->process (0.9f);
    sensor->reset (48000.0f);
    EXPECT_EQ (sensor->envelope, 0.0f);
    // The ring and heldPeak survive reset, so the first sample afterwards still reports 0.9 even
    // though the envelope is 0.
    EXPECT_EQ (sensor->process (0.0f), 0.9f);
    EXPECT_EQ (sensor->heldPeak, 0.9f);
}

TEST (PeakHoldSensor, RingPositionsWrapAtEveryHoldLength)
{
    // Runs several turns of a small ring with every hold length, including the
    // longest, so the read position crosses the ring's start.
    for (int hold = 0; hold < 8; ++hold)
    {
        Zorv::Test::Heap<Zorv::PeakHoldSensorMono<8>> sensor;
        // An 8-entry ring with a 1000 Hz rate makes holdMs equal to hold samples, and a hold of 7
        // is cut to 7. A zero release makes the envelope |x|.
        setUp (*sensor, 1000.0f, 0.0f, static_cast<float> (hold));
        ASSERT_EQ (sensor->holdSamples, std::min (hold, 7));
        std::vector<float> input;
        for (int n = 0; n < 40; ++n)
            input.push_back (n % 9 == 0 ? 1.0f : 0.05f * static_cast<float> (n % 9));
        float held = 0.0f;
        int counter = 0;
        for (std::size_t n = 0; n < input.size(); ++n)
        {
            // With release 0 the envelope is |x|; the output is the peak while
            // held, then the input holdSamples earlier.
            const float e = input[n];
            float expected;
            if (e >= held)
            {
                held = e;
                counter = 0;
                expected = e;
            }
            else if (counter < hold)
            {
                ++counter;
                expected = held;
            }
            else
                expected = held = n >= static_cast<std::size_t> (hold) ? input[n - hold] : 0.0f;
            ASSERT_EQ (sensor->process (e), expected) << hold << " " << n;
        }
    }
}

TEST (PeakHoldSensorStereo, SharedSettingsApplyAtUpdateAndReset)
{
    Zorv::Test::Heap<Zorv::PeakHoldSensorStereo<15360>> sensor;
    sensor->envelopeReleaseMs = 10.0f;
    sensor->envelopeHoldMs = 2.0f;
    sensor->reset (48000.0f);
    for (const auto* channel : {&sensor->left, &sensor->right})
    {
        // At 48 kHz, 2 ms gives 96 samples, and 10 ms gives a coefficient of exp(-2200/480000).
        EXPECT_EQ (channel->holdSamples, 96);
        EXPECT_FLOAT_EQ (channel->releaseCoef, static_cast<float> (std::exp (-2200.0 / 480000.0)));
        EXPECT_EQ (channel->sampleRate, 48000.0f);
    }
    sensor->envelopeHoldMs = 4.0f;
    EXPECT_EQ (sensor->left.holdSamples, 96); // no effect before update()
    sensor->update();
    EXPECT_EQ (sensor->left.holdSamples, 192);
    EXPECT_EQ (sensor->right.holdSamples, 192);

    // process returns magnitudes per channel, so -0.5 on the left reads 0.5.
    const auto y = sensor->process ({-0.5f, 0.25f});
    EXPECT_EQ (y.left, 0.5f);
    EXPECT_EQ (y.right, 0.25f);
}

TEST (PeakHoldSensorStereo, BlockFormGivesThePerSampleBits)
{
    // Two differently seeded 20000-sample signals from the block-form helper drive the left and
    // right channels.
    const auto left = Zorv::Test::blockFormSignal (11, 20000),
               right = Zorv::Test::blockFormSignal (12, 20000);
    for (const float releaseMs : {0.0f, 20.0f})
    {
        Zorv::Test::Heap<Zorv::PeakHoldSensorStereo<15360>> blockForm, perSample;
        for (auto* s : {&*blockForm, &*perSample})
        {
            s->envelopeReleaseMs = releaseMs;
            s->reset (48000.0f);
        }
        // Each hold carries on from the state the one before left.
        for (const float holdMs : {2.0f, 0.0f, 0.1f, 0.0f})
        {
            for (auto* s : {&*blockForm, &*perSample})
            {
                s->envelopeHoldMs = holdMs;
                s->update();
            }
            const std::string what =
                "release " + std::to_string (releaseMs) + " ms, hold " + std::to_string (holdMs);
            Zorv::Test::expectBlockFormGivesPerSampleBits (*blockForm, *perSample, left, right, what);
            for (const auto& [a, b] : {std::pair{&blockForm->left, &perSample->left},
                                       std::pair{&blockForm->right, &perSample->right}})
            {
                // Internal state is compared as well as outputs, so paths that differ only in
                // state not yet seen at the output still fail.
                EXPECT_EQ (a->envelope, b->envelope) << what;
                EXPECT_EQ (a->heldPeak, b->heldPeak) << what;
                EXPECT_EQ (a->writeIndex, b->writeIndex) << what;
                EXPECT_EQ (a->holdCounter, b->holdCounter) << what;
            }
        }
    }
}
