#pragma once

#include <cmath>
#include <cstddef>
#include <limits>

namespace Zorv
{
// Whether |x[i]| <= bound for every i < n, so all finite too, in a loop that
// vectorises: a block form runs a stretch without its per-sample tests and
// checks its outputs after.
inline bool allWithin (const float* x, std::size_t n, float bound)
{
    unsigned within = 1;
    for (std::size_t i = 0; i < n; ++i)
        within &= std::fabs (x[i]) <= bound ? 1u : 0u;
    return within != 0;
}

inline bool allFinite (const float* x, std::size_t n)
{
    return allWithin (x, n, std::numeric_limits<float>::max());
}

// A filter's output beyond this (+300 dBFS) comes only from input no session
// plays, and the ringing it leaves would take many seconds to fall back to
// audio level: its owner starts afresh, as after an overflow.
constexpr float filterOutputCeiling = 1e15f;

// A sample as it may enter an owner whose filters and side chain would hold a
// level beyond that bound for seconds after it: such a sample, which only
// input no session plays can give, is the silence a non-finite one becomes.
inline float withinCeilingOrZero (float x)
{
    return std::fabs (x) <= filterOutputCeiling ? x : 0.0f;
}

// Whether |x[i] + y[i]| <= bound for every i < n: the test of an owner that
// checks a stereo pair by its sum, over a block.
inline bool allSumsWithin (const float* x, const float* y, std::size_t n, float bound)
{
    unsigned within = 1;
    for (std::size_t i = 0; i < n; ++i)
        within &= std::fabs (x[i] + y[i]) <= bound ? 1u : 0u;
    return within != 0;
}
} // namespace Zorv
