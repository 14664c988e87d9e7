// The DSP object's block form leaves what the same samples fed one by one
// leave: the output, both meters' peaks block by block, and the reading.

#include "kvRmsMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace
{
struct BlockCase
{
    float rate; // 1 kHz makes every sample a meter block of its own
    float rmsTimeMs;
    int blockSize;
};

// Compares the bit patterns rather than using ==, so a NaN output matches a NaN with the same
// bits, and +0 differs from -0; with == every NaN sample would count as a mismatch.
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

// Sets the RMS time before reset(), so two calls with the same case give two identically prepared
// objects, one for each form.
std::unique_ptr<kvRmsMeter> meterAt (const BlockCase& c)
{
    auto dsp = std::make_unique<kvRmsMeter>();
    dsp->rmsTime = c.rmsTimeMs;
    dsp->reset (c.rate);
    return dsp;
}

// Noise with the non-finite and huge samples an interpolator can make.
std::vector<float> input (int length, unsigned seed)
{
    // Fixed seeds make runs repeatable; left and right use seeds 1 and 2, so the two channels
    // carry different noise.
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> x (static_cast<std::size_t> (length));
    for (auto& v : x)
        v = uniform (generator);
    // These fixed indices need length above 1500; the test uses 30000.
    x[301] = std::numeric_limits<float>::quiet_NaN();
    x[777] = std::numeric_limits<float>::infinity();
    x[1500] = 3e38f;
    return x;
}
} // namespace

TEST (RmsMeterBlockForm, GivesThePeaksAndReadingsOfTheSampleBySampleForm)
{
    // Block sizes that do not divide 30000 end on a short block: 61 gives 491 full blocks and a
    // last one of 49 samples, and 1 exercises single-sample blocks.
    const BlockCase cases[] = {{48000.0f, 10.0f, 512}, {48000.0f, 1.0f, 61}, {44100.0f, 3.0f, 7},
                               {44100.0f, 2.0f, 44},   {1000.0f, 5.0f, 13},  {384000.0f, 1.0f, 512},
                               {48000.0f, 1.0f, 1}};
    constexpr int length = 30000;
    const auto left = input (length, 1), right = input (length, 2);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message()
                      << c.rate << " Hz, RMS Time " << c.rmsTimeMs << ", blocks of " << c.blockSize);
        auto blocks = meterAt (c), samples = meterAt (c);
        // The block form works in place on these copies, while left and right stay untouched as
        // input for the sample-by-sample form.
        auto l = left, r = right;
        int mismatches = 0;
        // The loop stops after the first block with a mismatch, so one divergence reports once
        // instead of for every later block.
        for (int start = 0; start < length && mismatches == 0; start += c.blockSize)
        {
            // The last block is clipped to what remains: with 512, 58 blocks cover 29696 samples
            // and the last has 304.
            const int n = std::min (c.blockSize, length - start);
            blocks->processBlock (Zorv::DspBlock{l.data() + start, r.data() + start, nullptr, n});
            for (int i = start; i < start + n; ++i)
            {
                const auto y = samples->process ({left[size_t (i)], right[size_t (i)]});
                mismatches += !sameBits (y.left, l[size_t (i)]) || !sameBits (y.right, r[size_t (i)]);
            }
            // Both meters' peaks are compared after every block, not only at the end.
            for (std::size_t m = 0; m < 2; ++m)
                mismatches += !sameBits (blocks->blockPeaks[m].left, samples->blockPeaks[m].left) ||
                              !sameBits (blocks->blockPeaks[m].right, samples->blockPeaks[m].right);
            EXPECT_EQ (mismatches, 0) << "in the block from sample " << start;
            // Both objects publish at the same points, so their peak state stays in step for the
            // next block.
            blocks->publishPeakLevels();
            samples->publishPeakLevels();
        }
        EXPECT_TRUE (sameBits (blocks->rmsReading.left, samples->rmsReading.left));
        EXPECT_TRUE (sameBits (blocks->rmsReading.right, samples->rmsReading.right));
        // Without this, two readings that both stayed at zero would pass the bit comparisons
        // above.
        EXPECT_GT (samples->rmsReading.left, 0.0f) << "the window held a reading";
    }
}
