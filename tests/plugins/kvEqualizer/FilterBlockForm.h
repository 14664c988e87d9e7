/*
 * Runs two instances of a filter processor on the same settings and the same input, one through
 * processBlock and one through process() per sample, and compares their output samples and both
 * meters' block peaks bit for bit. Each case runs with blocks of 512, 61, 7 and 1 samples on two
 * fixed-seed signals from signal(). After each block both instances publish their peaks, so every
 * block's meters start from matching states. Once a block mismatches, the remaining blocks of that
 * case and block size are skipped.
 */
#pragma once

// A filter plug-in's block form against its process() fed sample by sample:
// the output and both meters' peaks bit for bit, block by block, also where
// the output overflows and the filters start afresh.

#include "core/DspBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace FilterBlockForm
{
inline bool sameBits (float a, float b)
{
    // Compares bit patterns rather than using ==, so a NaN output matches a NaN with the same
    // bits, and 0.0f and -0.0f count as different.
    return std::memcmp (&a, &b, sizeof a) == 0;
}

// Noise with samples far beyond full scale, at the float limit and not finite.
inline std::vector<float> signal (unsigned seed, std::size_t length)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    std::vector<float> x (length);
    for (auto& v : x)
        v = uniform (generator);
    // The fixed indices up to 15004 need a length above that; the harness passes 20000.
    for (std::size_t i = 3001; i < 3004; ++i)
        x[i] = 1e30f;
    x[7002] = std::numeric_limits<float>::quiet_NaN();
    x[11003] = std::numeric_limits<float>::infinity();
    x[15004] = -3.4e38f;
    return x;
}

template <typename Dsp>
struct Case
{
    std::string name;
    std::function<void (Dsp&)> set;
};

template <typename Dsp>
void expectBlockFormGivesPerSampleBits (const std::vector<Case<Dsp>>& cases)
{
    constexpr std::size_t length = 20000;
    const auto left = signal (1, length), right = signal (2, length);
    for (const auto& c : cases)
        for (const std::size_t blockSize : {512, 61, 7, 1})
        {
            SCOPED_TRACE (c.name + ", blocks of " + std::to_string (blockSize));
            auto blocks = std::make_unique<Dsp>(), samples = std::make_unique<Dsp>();
            for (auto* dsp : {blocks.get(), samples.get()})
            {
                c.set (*dsp);
                dsp->reset (48000.0f);
            }
            // The block form works in place on these copies, while the per-sample form reads the
            // untouched left and right.
            auto l = left, r = right;
            int mismatches = 0;
            for (std::size_t start = 0; start < length && mismatches == 0; start += blockSize)
            {
                // Only the last block can be shorter: with blocks of 512, it holds 20000 - 39 ×
                // 512 = 32 samples.
                const std::size_t n = std::min (blockSize, length - start);
                blocks->processBlock (
                    Zorv::DspBlock{l.data() + start, r.data() + start, nullptr, static_cast<int> (n)});
                for (std::size_t i = start; i < start + n; ++i)
                {
                    const auto y = samples->process ({left[i], right[i]});
                    mismatches += !sameBits (y.left, l[i]) || !sameBits (y.right, r[i]);
                }
                for (std::size_t m = 0; m < 2; ++m)
                    mismatches += !sameBits (blocks->blockPeaks[m].left, samples->blockPeaks[m].left) ||
                                  !sameBits (blocks->blockPeaks[m].right, samples->blockPeaks[m].right);
                EXPECT_EQ (mismatches, 0) << "in the block from sample " << start;
                blocks->publishPeakLevels();
                samples->publishPeakLevels();
            }
        }
}
} // namespace FilterBlockForm
