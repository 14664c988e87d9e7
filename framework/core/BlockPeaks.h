#pragma once

#include "basics/CpuFeatures.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Zorv::BlockPeaks
{
// Finding a block's peak pair several pairs at a time. Only comparisons and
// selections, which are exact, so every CPU and vector width picks the same
// pair as a plain loop. The lanes are the compiler's generic vectors: four
// (SSE2 on x86-64, NEON on AArch64, without naming either), or eight in a
// build for AVX2, chosen at run time; SSE2 would build eight element by
// element. Every helper is inlined into the search that uses it, so the
// eight-lane vectors never cross a call between code built with and without
// AVX.
template <std::size_t lanes>
struct Lanes;

template <>
struct Lanes<4>
{
    static constexpr std::size_t width = 4;
    using Values = float __attribute__ ((vector_size (16)));
    using Bits = std::int32_t __attribute__ ((vector_size (16)));
};

template <>
struct Lanes<8>
{
    static constexpr std::size_t width = 8;
    using Values = float __attribute__ ((vector_size (32)));
    using Bits = std::int32_t __attribute__ ((vector_size (32)));
};

template <typename V>
[[gnu::always_inline]] inline V load (const float* x) noexcept
{
    V v;
    std::memcpy (&v, x, sizeof v);
    return v;
}

template <typename L>
[[gnu::always_inline]] inline typename L::Values broadcast (float x) noexcept
{
    typename L::Values v;
    for (std::size_t j = 0; j < L::width; ++j)
        v[j] = x;
    return v;
}

template <typename L>
[[gnu::always_inline]] inline typename L::Values magnitude (typename L::Values v) noexcept
{
    using Bits = typename L::Bits;
    return reinterpret_cast<typename L::Values> (reinterpret_cast<Bits> (v) & 0x7fffffff);
}

// A level meter's key: the pair's larger magnitude (NaN only when the right
// sample is NaN, and NaN never wins a comparison). A gain-reduction meter's
// key: the gain of smaller magnitude, sign kept.
template <bool gainReduction>
[[gnu::always_inline]] inline float key (float l, float r) noexcept
{
    const float a = std::fabs (l), b = std::fabs (r);
    if constexpr (gainReduction)
        return a < b ? l : r;
    else
        return a > b ? a : b;
}
template <bool gainReduction, typename L>
[[gnu::always_inline]] inline typename L::Values key (typename L::Values l, typename L::Values r) noexcept
{
    const auto a = magnitude<L> (l), b = magnitude<L> (r);
    if constexpr (gainReduction)
        return a < b ? l : r;
    else
        return a > b ? a : b;
}

// Whether k strictly beats best: lower for gain reduction, higher for level.
template <bool gainReduction, typename T>
[[gnu::always_inline]] inline auto beats (T k, T best) noexcept
{
    if constexpr (gainReduction)
        return k < best;
    else
        return k > best;
}

// The index of the first pair whose key is the block's lowest (gain
// reduction) or highest (level), if that key beats start; n if none does.
// Strictly beating keeps the first of equal keys, as a running peak does:
// each lane keeps its first best and where it was, and of the lanes that
// hold the block's extreme the earliest wins.
template <bool gainReduction, typename L>
[[gnu::always_inline]] inline std::size_t extremeIndexIn (const float* left, const float* right,
                                                          std::size_t n, float start) noexcept
{
    using Values = typename L::Values;
    constexpr std::size_t width = L::width;
    Values best = broadcast<L> (start);
    typename L::Bits bestAt{}, at{};
    for (std::size_t j = 0; j < width; ++j)
        at[j] = static_cast<std::int32_t> (j);
    std::size_t i = 0;
    for (; i + width <= n; i += width, at += static_cast<std::int32_t> (width))
    {
        // The best's chain is one maximum or minimum per step; where it
        // moved is found beside it.
        const Values k = key<gainReduction, L> (load<Values> (left + i), load<Values> (right + i));
        const Values previous = best;
        best = beats<gainReduction> (k, best) ? k : best;
        bestAt = best != previous ? at : bestAt;
    }
    float extreme = start;
    for (std::size_t j = 0; j < width; ++j)
        extreme = beats<gainReduction> (best[j], extreme) ? best[j] : extreme;
    std::size_t index = n;
    if (beats<gainReduction> (extreme, start))
        for (std::size_t j = 0; j < width; ++j)
            if (best[j] == extreme)
                index = std::min (index, static_cast<std::size_t> (bestAt[j]));
    for (; i < n; ++i)
    {
        const float k = key<gainReduction> (left[i], right[i]);
        if (beats<gainReduction> (k, extreme))
        {
            extreme = k;
            index = i;
        }
    }
    return index;
}

#if defined(__x86_64__)
#define ZORV_BLOCK_PEAKS_AVX2 1
template <bool gainReduction>
[[gnu::target ("avx2")]] std::size_t extremeIndexAvx2 (const float* left, const float* right, std::size_t n,
                                                       float start) noexcept
{
    return extremeIndexIn<gainReduction, Lanes<8>> (left, right, n, start);
}
#endif

template <bool gainReduction>
std::size_t extremeIndex (const float* left, const float* right, std::size_t n, float start) noexcept
{
#if defined(ZORV_BLOCK_PEAKS_AVX2)
    if (cpuHasAvx2Fma())
        return extremeIndexAvx2<gainReduction> (left, right, n, start);
#endif
    return extremeIndexIn<gainReduction, Lanes<4>> (left, right, n, start);
}
} // namespace Zorv::BlockPeaks
