// The block peaks' vector search, at each lane width, against the running
// search it stands for: the first pair whose key strictly beats the best so
// far. Values from a small set give ties, signed zeros and NaNs at every lane
// position, for both kinds of meter and blocks of every length up to five
// eight-lane steps and a tail.

#include "core/BlockPeaks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
using namespace Zorv::BlockPeaks;

template <bool gainReduction>
std::size_t runningIndex (const float* left, const float* right, std::size_t n, float start)
{
    float best = start;
    std::size_t index = n;
    for (std::size_t i = 0; i < n; ++i)
        if (const float k = key<gainReduction> (left[i], right[i]); beats<gainReduction> (k, best))
        {
            best = k;
            index = i;
        }
    return index;
}

template <bool gainReduction, typename Search>
void expectRunningIndex (Search&& search, const char* width)
{
    const float nan = std::nanf ("");
    const float values[] = {0.0f, -0.0f, 0.25f, -0.25f, 0.5f, -0.5f, 1.0f, nan};
    const float starts[] = {0.0f, 0.25f, 1.0f, 2.0f};
    std::mt19937 rng (gainReduction ? 3 : 4);
    std::uniform_int_distribution<std::size_t> pick (0, std::size (values) - 1);
    for (int round = 0; round < 200; ++round)
        for (std::size_t n = 0; n <= 43; ++n)
        {
            std::vector<float> left (n), right (n);
            for (std::size_t i = 0; i < n; ++i)
            {
                left[i] = values[pick (rng)];
                right[i] = values[pick (rng)];
            }
            for (const float start : starts)
                ASSERT_EQ (search (left.data(), right.data(), n, start),
                           runningIndex<gainReduction> (left.data(), right.data(), n, start))
                    << width << " lanes, " << (gainReduction ? "gain reduction" : "level") << ", " << n
                    << " pairs, start " << start << ", round " << round;
        }
}
} // namespace

TEST (BlockPeaks, EveryLaneWidthFindsThePairOfTheRunningSearch)
{
    expectRunningIndex<false> (extremeIndexIn<false, Lanes<4>>, "four");
    expectRunningIndex<true> (extremeIndexIn<true, Lanes<4>>, "four");
#if defined(ZORV_BLOCK_PEAKS_AVX2)
    if (!Zorv::cpuHasAvx2Fma())
        GTEST_SKIP() << "this CPU has no AVX2";
    expectRunningIndex<false> (extremeIndexAvx2<false>, "eight");
    expectRunningIndex<true> (extremeIndexAvx2<true>, "eight");
#endif
}
