#pragma once

#include <cmath>
#include <cstddef>
#include <limits>

namespace Zorv
{
// Whether x[0 .. n - 1] are all finite, in a loop that vectorises: a block
// form runs a stretch without its per-sample tests and checks its outputs after.
inline bool allFinite (const float* x, std::size_t n)
{
    unsigned finite = 1;
    for (std::size_t i = 0; i < n; ++i)
        finite &= std::fabs (x[i]) <= std::numeric_limits<float>::max() ? 1u : 0u;
    return finite != 0;
}

// Whether x[i] + y[i] is finite for every i < n: the test of an owner that
// checks a stereo pair by its sum, over a block.
inline bool allSumsFinite (const float* x, const float* y, std::size_t n)
{
    unsigned finite = 1;
    for (std::size_t i = 0; i < n; ++i)
        finite &= std::fabs (x[i] + y[i]) <= std::numeric_limits<float>::max() ? 1u : 0u;
    return finite != 0;
}
} // namespace Zorv
