#pragma once

#include "basics/Math.h"
#include "basics/Sample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace Zorv::Test
{
// Noise with steps in level, silence, a burst far above full scale and
// non-finite samples: every branch a detector takes.
inline std::vector<float> blockFormSignal (unsigned seed, std::size_t length)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> x (length);
    for (std::size_t i = 0; i < length; ++i)
    {
        const std::size_t part = i * 8 / length;
        const float level = part == 2 ? 0.0f : part == 4 ? 1e30f : part == 5 ? 0.01f : 1.0f;
        x[i] = level * dist (rng);
    }
    x[length / 3] = std::numeric_limits<float>::quiet_NaN();
    x[length / 2] = std::numeric_limits<float>::infinity();
    x[length / 2 + 7] = -std::numeric_limits<float>::infinity();
    return x;
}

// A stereo component's processBlock (inLeft, inRight, outLeft, outRight, n)
// over blocks of uneven lengths against its twin's process() per sample, bit
// for bit.
template <typename Component>
void expectBlockFormGivesPerSampleBits (Component& blockForm, Component& perSample,
                                        const std::vector<float>& left, const std::vector<float>& right,
                                        const std::string& what)
{
    std::vector<float> outLeft (left.size()), outRight (right.size());
    for (std::size_t start = 0, n = 1; start < left.size(); start += n, n = n * 7 % 600 + 1)
    {
        n = std::min (n, left.size() - start);
        blockForm.processBlock (&left[start], &right[start], &outLeft[start], &outRight[start], n);
    }
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        const auto y = perSample.process (Stereo<float>{left[i], right[i]});
        ASSERT_EQ (Math::detail::bitsOf (outLeft[i]), Math::detail::bitsOf (y.left))
            << what << ", sample " << i;
        ASSERT_EQ (Math::detail::bitsOf (outRight[i]), Math::detail::bitsOf (y.right))
            << what << ", sample " << i;
    }
}
} // namespace Zorv::Test
