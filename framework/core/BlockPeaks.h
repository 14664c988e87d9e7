#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Zorv::BlockPeaks
{
// Finding a block's peak pair four pairs at a time. Only comparisons and
// selections, which are exact, so every CPU and vector width picks the same
// pair as a plain loop. The lanes are the compiler's generic vectors: SSE2
// on x86-64, NEON on AArch64, without naming either. (Eight lanes would fill
// an AVX register in the DSP loop's AVX2 build, but SSE2 builds them from
// single elements.)
using Lanes = float __attribute__ ((vector_size (16)));
using LaneBits = std::int32_t __attribute__ ((vector_size (16)));
constexpr std::size_t width = 4;

inline Lanes load (const float* x) noexcept
{
    Lanes v;
    std::memcpy (&v, x, sizeof v);
    return v;
}

inline Lanes broadcast (float x) noexcept
{
    Lanes v;
    for (std::size_t j = 0; j < width; ++j)
        v[j] = x;
    return v;
}

inline Lanes magnitude (Lanes v) noexcept
{
    return reinterpret_cast<Lanes> (reinterpret_cast<LaneBits> (v) & 0x7fffffff);
}

// A level meter's key: the pair's larger magnitude (NaN only when the right
// sample is NaN, and NaN never wins a comparison).
inline float levelKey (float l, float r) noexcept
{
    const float a = std::fabs (l), b = std::fabs (r);
    return a > b ? a : b;
}
inline Lanes levelKey (Lanes l, Lanes r) noexcept
{
    const Lanes a = magnitude (l), b = magnitude (r);
    return a > b ? a : b;
}

// A gain-reduction meter's key: the gain of smaller magnitude, sign kept.
inline float gainKey (float l, float r) noexcept
{
    return std::fabs (l) < std::fabs (r) ? l : r;
}
inline Lanes gainKey (Lanes l, Lanes r) noexcept
{
    return magnitude (l) < magnitude (r) ? l : r;
}

// The index of the first pair whose key is the block's lowest (gain
// reduction) or highest (level), if that key beats start; n if none does.
// Strictly beating keeps the first of equal keys, as a running peak does:
// each lane keeps its first best and where it was, and of the lanes that
// hold the block's extreme the earliest wins.
template <bool gainReduction>
std::size_t extremeIndex (const float* left, const float* right, std::size_t n, float start) noexcept
{
    const auto key = [] (auto l, auto r)
    {
        if constexpr (gainReduction)
            return gainKey (l, r);
        else
            return levelKey (l, r);
    };
    const auto beats = [] (auto k, auto best)
    {
        if constexpr (gainReduction)
            return k < best;
        else
            return k > best;
    };

    Lanes best = broadcast (start);
    LaneBits bestAt{}, at{};
    for (std::size_t j = 0; j < width; ++j)
        at[j] = static_cast<std::int32_t> (j);
    std::size_t i = 0;
    for (; i + width <= n; i += width, at += static_cast<std::int32_t> (width))
    {
        // The best's chain is one maximum or minimum per step; where it
        // moved is found beside it.
        const Lanes k = key (load (left + i), load (right + i));
        const Lanes previous = best;
        best = beats (k, best) ? k : best;
        bestAt = best != previous ? at : bestAt;
    }
    float extreme = start;
    for (std::size_t j = 0; j < width; ++j)
        extreme = beats (best[j], extreme) ? best[j] : extreme;
    std::size_t index = n;
    if (beats (extreme, start))
        for (std::size_t j = 0; j < width; ++j)
            if (best[j] == extreme)
                index = std::min (index, static_cast<std::size_t> (bestAt[j]));
    for (; i < n; ++i)
    {
        const float k = key (left[i], right[i]);
        if (beats (k, extreme))
        {
            extreme = k;
            index = i;
        }
    }
    return index;
}
} // namespace Zorv::BlockPeaks
