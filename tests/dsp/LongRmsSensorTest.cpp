/*
 * Tests a long-window RMS sensor in its mono and stereo forms, templated on a ring of blocks and a
 * block capacity, by feeding samples through process, add or addBlock and comparing readings with
 * closed-form values. The expected readings show the sensor reports sqrt(2 × mean square) over
 * numBlocks blocks of blockLength samples: a constant 1 reads sqrt 2, and a full-scale sine over
 * whole periods reads 1. Each sensor is built by makeSensor, which sets the window before reset.
 * Other tests change numBlocks, clearPending or the rate later through reset and update. The cases
 * cover block sizing, clamping, reset, NaN and infinite samples, rounding drift, and whether block
 * feeding gives the same bits as per-sample feeding.
 */
#include "dsp/LongRmsSensor.h"

#include "Heap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
using MeterSensor = Zorv::LongRmsSensorMono<250, 192>;
using WideSensor = Zorv::LongRmsSensorMono<1000, 1536>;

constexpr double twoPi = 6.283185307179586476925286766559;
const float qnan = std::numeric_limits<float>::quiet_NaN();
const float infinity = std::numeric_limits<float>::infinity();

// Builds a sensor at the given rate inside a Zorv::Test::Heap, used through ->. numBlocks is
// written only when positive, and before reset, so the default -1 keeps the sensor's own window.
template <typename Sensor>
Zorv::Test::Heap<Sensor> makeSensor (float rate, int numBlocks = -1)
{
    Zorv::Test::Heap<Sensor> sensor;
    if (numBlocks > 0)
        sensor->numBlocks = numBlocks;
    sensor->reset (rate);
    return sensor;
}

template <typename Sensor>
float feed (Sensor& sensor, float x, long count)
{
    // Starting from currentRms means a count of 0 returns the present reading without processing
    // anything.
    float r = sensor.currentRms();
    for (long i = 0; i < count; ++i)
        r = sensor.process ({x}).value;
    return r;
}

// Textbook RMS of a sine is A / sqrt 2; the sensor reads sqrt 2 times that.
template <typename Sensor>
float feedSine (Sensor& sensor, double amplitude, double periodSamples, long count)
{
    // The phase restarts at n = 0 on every call, so back-to-back calls join two sines that each
    // begin at zero.
    float r = 0.0f;
    for (long n = 0; n < count; ++n)
        r = sensor.process ({static_cast<float> (amplitude * std::sin (twoPi * n / periodSamples))}).value;
    return r;
}
} // namespace

TEST (LongRmsSensor, ConstantOneRisesBlockByBlockToSqrtTwo)
{
    auto sensor = makeSensor<MeterSensor> (48000.0f);
    // 48 kHz gives 48 samples per block, so the reading can change only on every 48th sample.
    ASSERT_EQ (sensor->blockLength.load(), 48);
    for (int block = 1; block <= 300; ++block)
    {
        for (int i = 0; i < 47; ++i)
        {
            // The first 47 samples of a block still read the previous block. After k blocks of
            // ones the window's mean square is k/250, so block 1 reads sqrt(2/250) ≈ 0.0894, and
            // from block 250 on the reading stays at sqrt 2.
            const float expectedBefore = std::sqrt (2.0 * std::min (block - 1, 250) / 250.0);
            ASSERT_NEAR (sensor->process ({1.0f}).value, expectedBefore, 2e-6) << "block " << block;
        }
        const double expected = std::sqrt (2.0 * std::min (block, 250) / 250.0);
        ASSERT_NEAR (sensor->process ({1.0f}).value, expected, 2e-6) << "block " << block;
        ASSERT_NEAR (sensor->currentRms(), expected, 2e-6);
    }
}

TEST (LongRmsSensor, BlockLengthIsTheWholeSamplesPerMillisecondWithinCapacity)
{
    struct Case
    {
        float rate;
        int meterBlock; // capacity 192
        int wideBlock;  // capacity 1536
    };
    // The block length is the whole number of samples per millisecond, held to between 1 and the
    // capacity: 44100 gives 44, and 352800 gives 352 in the wide sensor but 192 in the meter.
    // Infinite rates take the capacity; zero, negative and NaN rates take 1.
    const Case cases[] = {
        {1.0f, 1, 1},
        {999.0f, 1, 1},
        {1000.0f, 1, 1},
        {32000.0f, 32, 32},
        {44100.0f, 44, 44},
        {48000.0f, 48, 48},
        {192000.0f, 192, 192},
        {352800.0f, 192, 352}, // 44.1 kHz oversampled 8x
        {384000.0f, 192, 384},
        {1411200.0f, 192, 1411}, // 176.4 kHz oversampled 8x
        {1536000.0f, 192, 1536},
        {3072000.0f, 192, 1536},
        {1.0e30f, 192, 1536},
        {infinity, 192, 1536},
        {0.0f, 1, 1},
        {-48000.0f, 1, 1},
        {qnan, 1, 1},
    };
    for (const auto& c : cases)
    {
        auto meter = makeSensor<MeterSensor> (c.rate);
        auto wide = makeSensor<WideSensor> (c.rate);
        EXPECT_EQ (meter->blockLength.load(), c.meterBlock) << c.rate;
        EXPECT_EQ (wide->blockLength.load(), c.wideBlock) << c.rate;
        // Whatever the rate, a constant 1 fills the window and reads sqrt 2.
        const long window = 250L * c.meterBlock;
        EXPECT_NEAR (feed (*meter, 1.0f, window), std::sqrt (2.0), 1e-5) << c.rate;
        EXPECT_NEAR (feed (*wide, 1.0f, 1000L * c.wideBlock), std::sqrt (2.0), 1e-4) << c.rate;
    }
}

// A window of whole periods makes the mean of sin² exactly 1/2, so amplitude 1 reads sqrt(2 × 1/2)
// = 1. For example, at 44100 with 250 blocks of 44, the window is 11000 samples, or 250 periods of
// 44.
TEST (LongRmsSensor, FullScaleSineWhosePeriodDividesTheWindowReadsOne)
{
    struct Case
    {
        float rate;
        int numBlocks;
        double period; // samples, divides numBlocks x blockLength
    };
    const Case cases[] = {
        {32000.0f, 250, 32.0},  {44100.0f, 250, 44.0},     {48000.0f, 250, 48.0},  {48000.0f, 10, 96.0},
        {96000.0f, 1000, 80.0}, {1536000.0f, 100, 1536.0}, {1536000.0f, 7, 128.0}, {44100.0f, 1, 11.0},
    };
    for (const auto& c : cases)
    {
        auto sensor = makeSensor<WideSensor> (c.rate, c.numBlocks);
        const long window = static_cast<long> (c.numBlocks) * sensor->blockLength.load();
        // Three windows are fed so the window is fully covered by the sine before the reading is
        // taken.
        EXPECT_NEAR (feedSine (*sensor, 1.0, c.period, 3 * window), 1.0, 2e-4)
            << c.rate << " " << c.numBlocks;
        // Half amplitude is -6 dB: reads 0.5.
        sensor->reset (c.rate);
        // Reset at the same rate keeps numBlocks, so the window is unchanged. Amplitude 0.5 has a
        // mean square of 0.125 and reads sqrt(0.25) = 0.5.
        EXPECT_NEAR (feedSine (*sensor, 0.5, c.period, 2 * window), 0.5, 1e-4);
    }
}

TEST (LongRmsSensor, OneBlockReadsTheLastCompletedBlock)
{
    auto sensor = makeSensor<MeterSensor> (48000.0f, 1);
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    for (int block = 0; block < 20; ++block)
    {
        double squares = 0.0;
        float r = 0.0f;
        for (int i = 0; i < 48; ++i)
        {
            const float x = dist (rng);
            squares += static_cast<double> (x) * x;
            r = sensor->process ({x}).value;
        }
        // With a single block, the reading is sqrt(2 × Σx²/48) of the block just completed, here
        // summed in double as a reference.
        EXPECT_NEAR (r, std::sqrt (2.0 * squares / 48.0), 1e-5);
    }
}

TEST (LongRmsSensor, ResetEmptiesTheWindowWhateverWasFed)
{
    auto sensor = makeSensor<MeterSensor> (48000.0f);
    feed (*sensor, 0.8f, 20000);
    sensor->numBlocks = 100;
    sensor->reset (44100.0f);
    EXPECT_EQ (sensor->numBlocks.load(), 100); // reset keeps the owner's window
    EXPECT_EQ (sensor->currentRms(), 0.0f);
    // At 44100 a block is 44 samples, so 43 ones complete no block and read 0. The 44th sample
    // fills one of 100 blocks and reads sqrt(2/100) ≈ 0.141.
    EXPECT_EQ (feed (*sensor, 1.0f, 43), 0.0f);
    EXPECT_NEAR (sensor->process ({1.0f}).value, std::sqrt (2.0 / 100.0), 1e-6);
}

TEST (LongRmsSensor, OwnerClearsWhenChangingTheNumberOfBlocks)
{
    auto sensor = makeSensor<WideSensor> (48000.0f);
    feed (*sensor, 1.0f, 5000);
    sensor->numBlocks = 3;
    // The owner raises clearPending, and update empties the window. Three blocks of 48 ones then
    // fill the new 3-block window to sqrt 2, and the flag reads false afterwards.
    sensor->clearPending = true;
    sensor->update();
    EXPECT_EQ (sensor->currentRms(), 0.0f);
    EXPECT_NEAR (feed (*sensor, 1.0f, 3 * 48), std::sqrt (2.0), 1e-6);
    EXPECT_FALSE (sensor->clearPending);
}

TEST (LongRmsSensor, NumberOfBlocksOutsideTheRingIsClamped)
{
    struct Case
    {
        int numBlocks;
        int used;
    };
    const Case cases[] = {{0, 1},
                          {-5, 1},
                          {std::numeric_limits<int>::min(), 1},
                          {251, 250},
                          {std::numeric_limits<int>::max(), 250}};
    for (const auto& c : cases)
    {
        auto sensor = makeSensor<MeterSensor> (48000.0f, 1);
        // numBlocks is changed after reset. Values below 1 act as 1 and values above the 250-block
        // ring act as 250. Writing it produces no reading by itself, and one block of ones then
        // reads sqrt(2/used).
        sensor->numBlocks = c.numBlocks;
        EXPECT_EQ (sensor->currentRms(), 0.0f) << c.numBlocks;
        EXPECT_NEAR (feed (*sensor, 1.0f, 48), std::sqrt (2.0 / c.used), 1e-6) << c.numBlocks;
        EXPECT_NEAR (feed (*sensor, 1.0f, 48L * c.used), std::sqrt (2.0), 1e-5) << c.numBlocks;
    }
}

TEST (LongRmsSensor, NanSampleCountsAsSilence)
{
    auto withNan = makeSensor<MeterSensor> (48000.0f, 2);
    auto withZero = makeSensor<MeterSensor> (48000.0f, 2);
    for (int i = 0; i < 500; ++i)
    {
        const float x = 0.001f * static_cast<float> (i % 37);
        const bool hole = i % 11 == 3;
        // The two sensors get the same stream, except that one has NaN where the other has 0 on
        // every 11th sample. Their readings must match bit for bit.
        const float a = withNan->process ({hole ? qnan : x}).value;
        const float b = withZero->process ({hole ? 0.0f : x}).value;
        ASSERT_TRUE (std::isfinite (a));
        ASSERT_EQ (a, b) << i;
    }
}

TEST (LongRmsSensor, InfiniteSampleReadsInfiniteThenStopsCounting)
{
    auto sensor = makeSensor<MeterSensor> (48000.0f, 10);
    feedSine (*sensor, 1.0, 48.0, 480);
    // This is sample 481, the first of the eleventh block. The 47 zeros after it complete that
    // block, so the reading is infinite. Thirty more blocks push it out of the 10-block window,
    // and the sine reads 1 again.
    sensor->process ({infinity});
    const float whileInWindow = feed (*sensor, 0.0f, 47);
    EXPECT_EQ (whileInWindow, infinity);
    // Once the infinite sample has left, the sensor measures normally again.
    EXPECT_NEAR (feedSine (*sensor, 1.0, 48.0, 48 * 30), 1.0, 1e-4);
}

TEST (LongRmsSensor, LevelBelowTheSquareRootFloorReadsExactlyZero)
{
    // 2 a^2 < 2^-23 reads 0; just above it the reading is a^2 sqrt 2.
    const float floorAmplitude = std::sqrt (std::ldexp (1.0f, -24));
    auto quiet = makeSensor<MeterSensor> (48000.0f);
    EXPECT_EQ (feed (*quiet, 0.99f * floorAmplitude, 48 * 300), 0.0f);
    auto audible = makeSensor<MeterSensor> (48000.0f);
    EXPECT_NEAR (feed (*audible, 1.01f * floorAmplitude, 48 * 300), 1.01 * floorAmplitude * std::sqrt (2.0),
                 1e-7);
}

TEST (LongRmsSensor, ReadingFallsToExactlyZeroAfterSilenceHoweverLongTheStream)
{
    // Wide-ranging levels make the running sums round away from the true sums;
    // a sensor that never rebuilds them reads a level after the stream stops.
    struct Case
    {
        float rate;
        int numBlocks;
        long samples;
    };
    const Case cases[] = {{48000.0f, 250, 6000000},
                          {44100.0f, 3, 2000000},
                          {1536000.0f, 1000, 4000000},
                          {1536000.0f, 1, 1000000}};
    std::mt19937 rng (1234);
    // Samples are uniform noise scaled by 10^e, with e uniform in [-4, 2], so levels span about
    // six decades.
    std::uniform_real_distribution<float> exponent (-4.0f, 2.0f);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (const auto& c : cases)
    {
        auto sensor = makeSensor<WideSensor> (c.rate, c.numBlocks);
        for (long i = 0; i < c.samples; ++i)
            sensor->process ({noise (rng) * std::pow (10.0f, exponent (rng))});
        const long window = static_cast<long> (c.numBlocks) * sensor->blockLength.load();
        // Two windows plus one block of zeros must leave both the reading and totalSum exactly
        // zero.
        EXPECT_EQ (feed (*sensor, 0.0f, 2 * window + sensor->blockLength.load()), 0.0f) << c.rate;
        EXPECT_EQ (sensor->totalSum.load(), 0.0f);
        // And it measures a signal that follows as if nothing came before.
        EXPECT_NEAR (feedSine (*sensor, 0.25, sensor->blockLength.load(), 2 * window), 0.25, 1e-4) << c.rate;
    }
}

TEST (LongRmsSensor, StereoPairMeasuresEachChannelAsAByValueMember)
{
    struct Holder
    {
        Zorv::LongRmsSensorStereo<250, 192> rmsSensors[2];
    };
    Zorv::Test::Heap<Holder> holder;
    for (auto& s : holder->rmsSensors)
        s.reset (96000.0f);
    // The test expects the stereo object's own sampleRate field to read 1 after its channels are
    // reset at 96 kHz.
    EXPECT_EQ (holder->rmsSensors[0].sampleRate, 1.0f);
    // The sine period of 96 equals the 96-sample block, and 250 blocks fill the window. Left reads
    // 1, right at half amplitude reads 0.5, and a constant 1 on the second pair's right channel
    // reads sqrt 2.
    for (int n = 0; n < 96 * 250; ++n)
    {
        const float x = static_cast<float> (std::sin (twoPi * n / 96.0));
        holder->rmsSensors[0].process ({x, 0.5f * x});
        holder->rmsSensors[1].process ({0.0f, 1.0f});
    }
    EXPECT_NEAR (holder->rmsSensors[0].left.currentRms(), 1.0, 1e-4);
    EXPECT_NEAR (holder->rmsSensors[0].right.currentRms(), 0.5, 1e-4);
    EXPECT_EQ (holder->rmsSensors[1].left.currentRms(), 0.0f);
    EXPECT_NEAR (holder->rmsSensors[1].right.currentRms(), std::sqrt (2.0), 1e-5);

    Holder copy = *holder; // the sensors stay plain values
    EXPECT_EQ (copy.rmsSensors[0].left.currentRms(), holder->rmsSensors[0].left.currentRms());
}

// The framework feeds the meters a block at a time: the same sums in the same
// order, so the same bits as feeding the samples one by one, for blocks that
// end inside, at and across the sensor's own 1 ms blocks (44 samples, not a
// whole number of the partial sums' groups), with NaNs.
TEST (LongRmsSensor, StereoBlocksGiveTheBitsOfSampleBySampleFeeding)
{
    // One sensor gets samples through add, the other the same samples through addBlock. Block
    // lengths such as 7, 45 and 1000 end inside, at, and across the 44-sample blocks used at 44.1
    // kHz.
    Zorv::Test::Heap<Zorv::LongRmsSensorStereo<250, 192>> sampled, blocked;
    for (auto* s : {&sampled, &blocked})
        (*s)->reset (44100.0f);
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    const int lengths[] = {1, 7, 44, 45, 512, 3, 1000, 88, 13, 5, 8, 9};
    for (int round = 0; round < 40; ++round)
        for (const int n : lengths)
        {
            std::vector<float> left (static_cast<std::size_t> (n)), right (left.size());
            for (int i = 0; i < n; ++i)
            {
                left[size_t (i)] = noise (rng);
                // Every 97th right sample within a block is NaN, so NaN handling is also compared
                // between the two paths.
                right[size_t (i)] = (i % 97 == 5) ? std::nanf ("") : 0.5f * noise (rng);
                sampled->add ({left[size_t (i)], right[size_t (i)]});
            }
            blocked->addBlock (left.data(), right.data(), n);
            // Sums, partial sums and the sample index are compared after every block, not only at
            // the end, so a mismatch shows the length that caused it.
            ASSERT_EQ (sampled->left.totalSum.load(), blocked->left.totalSum.load()) << round << " " << n;
            ASSERT_EQ (sampled->right.totalSum.load(), blocked->right.totalSum.load()) << round << " " << n;
            ASSERT_EQ (sampled->left.partialSums, blocked->left.partialSums);
            ASSERT_EQ (sampled->right.partialSums, blocked->right.partialSums);
            ASSERT_EQ (sampled->left.sampleIndex, blocked->left.sampleIndex);
        }
    EXPECT_GT (blocked->left.currentRms(), 0.5f);
}
