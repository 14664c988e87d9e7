#pragma once

// A block through M second-order sections in series as a wavefront: in step t,
// section k works on sample t - k, taking the output section k - 1 gave in
// step t - 1. No section of a step waits on another of the same step, so they
// run side by side and a step costs the throughput of its multiply-adds, not
// the latency of a chain of M of them; what is left in the way is each
// section's own recurrence, two multiply-adds long. Each section does the
// operations of the sample by sample form in the same order, so the output has
// its bits. The first M - 1 steps start the sections one by one and the last
// M - 1 finish them, so that the block's output is complete at its end.
//
// A layout packs the sections into registers, in groups: one section per
// register of two lanes (left and right), or, with four-lane registers, two
// sections g and g + G in group g, so that a group's input is the previous
// group's output lane for lane, and only group 0's upper half takes its input
// from another place: the lower half of group G - 1.

#include "dsp/StereoLanes.h"

#include <array>
#include <cstddef>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace Zorv::Biquad::detail
{
// One section per register: P's two lanes, left and right.
template <typename P>
struct OneSectionPerGroup
{
    using Pair = typename P::Doubles;
    using Group = Pair;
    // The last three values of a group's input or output, newest first.
    struct Boundary
    {
        Group y1, y2, y3;
    };
    template <std::size_t M>
    static constexpr std::size_t groups = M;

    [[gnu::always_inline]] static Group mul (Group a, Group b) { return P::mul (a, b); }
    [[gnu::always_inline]] static Group fma (Group a, Group b, Group c) { return P::fma (a, b, c); }
    [[gnu::always_inline]] static Pair load (const float* left, const float* right)
    {
        return P::load (left, right);
    }
    [[gnu::always_inline]] static Group zero() { return P::splat (0.0); }

    template <std::size_t M>
    [[gnu::always_inline]] static Group coefficient (const std::array<std::array<double, 5>, M>& c,
                                                     std::size_t g, std::size_t j)
    {
        return P::splat (c[g][j]);
    }
    // Group g's value among the sections' outputs, out[k] that of section k.
    template <std::size_t M>
    [[gnu::always_inline]] static Group gather (const Pair* out, std::size_t g)
    {
        return out[g];
    }
    template <std::size_t M>
    [[gnu::always_inline]] static void scatter (Pair* out, std::size_t g, Group x)
    {
        out[g] = x;
    }
    // Group 0's input: the cascade's input x in every lane.
    [[gnu::always_inline]] static Group input (Group x, Group) { return x; }
    [[gnu::always_inline]] static Group widen (Pair x) { return x; }
    template <std::size_t M>
    [[gnu::always_inline]] static Group select (std::size_t g, std::size_t from, std::size_t to, Group ifIn,
                                                Group ifOut)
    {
        return from <= g && g <= to ? ifIn : ifOut;
    }
    template <std::size_t M>
    [[gnu::always_inline]] static void store (float* left, float* right, const Group (&y)[M])
    {
        P::store (left, right, y[M - 1]);
    }
};

#if defined(__x86_64__)
// Two sections per register of four lanes: section g in lanes 0 and 1 (left,
// right), section g + G in lanes 2 and 3, G = ceil (M / 2). For odd M the upper
// half of the last group runs a section of zeros that nothing reads.
template <typename P>
struct TwoSectionsPerGroup
{
    using Pair = __m128d;
    using Group = __m256d;
    struct Boundary
    {
        Group y1, y2, y3;
    };
    template <std::size_t M>
    static constexpr std::size_t groups = (M + 1) / 2;

    [[gnu::target ("avx2,fma")]] static Group mul (Group a, Group b) { return _mm256_mul_pd (a, b); }
    [[gnu::target ("avx2,fma")]] static Group fma (Group a, Group b, Group c)
    {
        return _mm256_fmadd_pd (a, b, c);
    }
    [[gnu::always_inline]] static Pair load (const float* left, const float* right)
    {
        return P::load (left, right);
    }
    [[gnu::target ("avx2,fma")]] static Group zero() { return _mm256_setzero_pd(); }

    template <std::size_t M>
    [[gnu::target ("avx2,fma")]] static Group coefficient (const std::array<std::array<double, 5>, M>& c,
                                                           std::size_t g, std::size_t j)
    {
        const double upper = g + groups<M> < M ? c[g + groups<M>][j] : 0.0;
        return _mm256_setr_pd (c[g][j], c[g][j], upper, upper);
    }
    template <std::size_t M>
    [[gnu::target ("avx2,fma")]] static Group gather (const Pair* out, std::size_t g)
    {
        const Pair upper = g + groups<M> < M ? out[g + groups<M>] : _mm_setzero_pd();
        return _mm256_set_m128d (upper, out[g]);
    }
    template <std::size_t M>
    [[gnu::target ("avx2,fma")]] static void scatter (Pair* out, std::size_t g, Group x)
    {
        out[g] = _mm256_castpd256_pd128 (x);
        if (g + groups<M> < M)
            out[g + groups<M>] = _mm256_extractf128_pd (x, 1);
    }
    // Group 0's input: the cascade's input in the lower half, the output of
    // section G - 1, the lower half of the last group, in the upper.
    [[gnu::target ("avx2,fma")]] static Group input (Group x, Group last)
    {
        return _mm256_permute2f128_pd (x, last, 0x20);
    }
    [[gnu::target ("avx2,fma")]] static Group widen (Pair x) { return _mm256_castpd128_pd256 (x); }
    template <std::size_t M>
    [[gnu::target ("avx2,fma")]] static Group select (std::size_t g, std::size_t from, std::size_t to,
                                                      Group ifIn, Group ifOut)
    {
        const long long lower = from <= g && g <= to ? -1 : 0;
        const long long upper = from <= g + groups<M> && g + groups<M> <= to ? -1 : 0;
        return _mm256_blendv_pd (ifOut, ifIn,
                                 _mm256_castsi256_pd (_mm256_setr_epi64x (lower, lower, upper, upper)));
    }
    // Section M - 1 is in group (M - 1) % G, in the upper half from M = 2 on.
    template <std::size_t M>
    [[gnu::target ("avx2,fma")]] static void store (float* left, float* right, const Group (&y)[groups<M>])
    {
        constexpr std::size_t g = (M - 1) % groups<M>;
        P::store (left, right,
                  (M - 1) / groups<M> == 0 ? _mm256_castpd256_pd128 (y[g]) : _mm256_extractf128_pd (y[g], 1));
    }
};
#endif

// One step of the wavefront: every section that runs takes one sample. In a
// full step all of them run; otherwise only sections from .. to, the others
// keep their state. The input boundary shifts in every step: while section 0
// does not run, what it takes does not matter.
template <typename L, std::size_t M, bool full>
[[gnu::always_inline]] inline void
waveStep (const typename L::Group (&c)[L::template groups<M>][5], typename L::Boundary& in,
          typename L::Boundary (&out)[L::template groups<M>], typename L::Pair x,
          typename L::Group (&y)[L::template groups<M>], std::size_t from, std::size_t to)
{
    using W = typename L::Group;
    constexpr std::size_t G = L::template groups<M>;
    in.y3 = in.y2;
    in.y2 = in.y1;
    in.y1 = L::input (L::widen (x), out[G - 1].y1);
    // In the first steps the last group has not run in each step before, so
    // its output has not shifted with the input: the upper half of y2 comes
    // from it afresh, and y3 from y2 a step later.
    if (!full)
        in.y2 = L::input (in.y2, out[G - 1].y2);
#pragma GCC unroll 8
    for (std::size_t g = 0; g < G; ++g)
    {
        const typename L::Boundary& b = g == 0 ? in : out[g - 1];
        W t = L::mul (c[g][0], b.y2);
        t = L::fma (c[g][1], b.y3, t);
        t = L::fma (c[g][2], out[g].y2, t);
        t = L::fma (c[g][3], out[g].y1, t);
        y[g] = L::fma (c[g][4], b.y1, t);
    }
#pragma GCC unroll 8
    for (std::size_t g = 0; g < G; ++g)
    {
        if (full)
            out[g] = {y[g], out[g].y1, out[g].y2};
        else
            out[g] = {L::template select<M> (g, from, to, y[g], out[g].y1),
                      L::template select<M> (g, from, to, out[g].y1, out[g].y2),
                      L::template select<M> (g, from, to, out[g].y2, out[g].y3)};
    }
}

// Samples 0 .. n - 1 in place through M sections, each as {b1, b2, -a2, -a1,
// b0}, with the histories h1 (z^-1) and h2 (z^-2) of the input and of each
// section's output; n >= M - 1 and n >= 1.
template <typename L, std::size_t M>
[[gnu::always_inline]] inline void runWavefront (const std::array<std::array<double, 5>, M>& coeffs,
                                                 typename L::Pair (&h1)[M + 1], typename L::Pair (&h2)[M + 1],
                                                 float* left, float* right, std::size_t n)
{
    using W = typename L::Group;
    constexpr std::size_t G = L::template groups<M>;
    W c[G][5];
    for (std::size_t g = 0; g < G; ++g)
        for (std::size_t j = 0; j < 5; ++j)
            c[g][j] = L::template coefficient<M> (coeffs, g, j);
    typename L::Boundary out[G];
    for (std::size_t g = 0; g < G; ++g)
        out[g] = {L::template gather<M> (h1 + 1, g), L::template gather<M> (h2 + 1, g), L::zero()};
    // The first step shifts these into y2 and y3.
    typename L::Boundary in{L::input (L::widen (h1[0]), out[G - 1].y1),
                            L::input (L::widen (h2[0]), out[G - 1].y2), L::zero()};
    // The block's input history, before the output overwrites it.
    h2[0] = n >= 2 ? L::load (left + n - 2, right + n - 2) : h1[0];
    h1[0] = L::load (left + n - 1, right + n - 1);

    W y[G];
    for (std::size_t t = 0; t + 1 < M; ++t)
        waveStep<L, M, false> (c, in, out, L::load (left + t, right + t), y, 0, t);
    const auto fullStep = [&](std::size_t t) __attribute__ ((always_inline))
    {
        waveStep<L, M, true> (c, in, out, L::load (left + t, right + t), y, 0, M - 1);
        L::template store<M> (left + t + 1 - M, right + t + 1 - M, y);
    };
    // Three steps at a time, after which every value is back in the register
    // it started in: the histories shift by renaming.
    std::size_t step = M - 1;
    for (; step + 3 <= n; step += 3)
    {
        fullStep (step);
        fullStep (step + 1);
        fullStep (step + 2);
    }
    for (; step < n; ++step)
        fullStep (step);
    for (std::size_t t = n; t + 1 < n + M; ++t)
    {
        waveStep<L, M, false> (c, in, out, h1[0], y, t + 1 - n, M - 1);
        L::template store<M> (left + t + 1 - M, right + t + 1 - M, y);
    }

    for (std::size_t g = 0; g < G; ++g)
    {
        L::template scatter<M> (h1 + 1, g, out[g].y1);
        L::template scatter<M> (h2 + 1, g, out[g].y2);
    }
}
} // namespace Zorv::Biquad::detail
