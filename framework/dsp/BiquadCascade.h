#pragma once

// N second-order sections in series on one stereo signal:
//   H(z) = prod over k of (b0k + b1k z^-1 + b2k z^-2) / (1 + a1k z^-1 + a2k z^-2)
// Each section is a direct form I in double that hands its output on in
// double, so that the output history of one section is the input history of
// the next: 2 (N + 1) values per channel, the signal rounded to float only at
// the end. A section that passes its input unchanged ("Off") is not run: the
// next one takes the history of the last one that is.
//
// Every history holds the signal at its true level. Normalising each section by
// its b0 instead (one gain multiplication at the end) saves one multiplication
// per section, but it stores the signal scaled by 1 / b0 per section: a settled
// low-pass at 20 Hz then holds values 10^5 times too large, which burst out when
// the coefficients change, and b0 = 0 cannot be represented at all.
//
// Per section, the terms of the past samples come first and the new input
// last, so that only one multiply-add lies between a section's input and its
// output. A sample runs through all sections in turn; a block of at least as
// many samples as sections runs as a wavefront (dsp/BiquadWavefront.h), which
// does the same operations per section, with the same bits, but lets the
// sections work side by side. Left and right run in the lanes of one register
// where the CPU has them (dsp/StereoLanes.h), two sections to a register
// where it has four lanes, and as two doubles elsewhere, with the same bits.

#include "basics/ComponentBase.h"
#include "basics/Sample.h"
#include "dsp/BiquadDesign.h"
#include "dsp/BiquadWavefront.h"
#include "dsp/StereoLanes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <tuple>
#include <utility>

namespace Zorv::Biquad
{
// Per section {b0, b1, b2, a1, a2} divided by a0; the initial value passes the signal.
template <std::size_t N>
using CascadeCoeffs = std::array<std::array<double, 5>, N>;

template <std::size_t N>
CascadeCoeffs<N> calcCascadeCoeffs (const std::array<Settings, N>& settings, float sampleRate)
{
    CascadeCoeffs<N> c;
    for (std::size_t k = 0; k < N; ++k)
        c[k] = calcCoeffs5 (settings[k], sampleRate);
    return c;
}

namespace detail
{
// Left and right as two doubles, for a CPU without stereo lanes: the
// operations of Lanes::Native, rounded as they are.
struct ScalarPair
{
    struct Doubles
    {
        double left, right;
    };
    static Doubles splat (double x) { return {x, x}; }
    static Doubles mul (Doubles a, Doubles b) { return {a.left * b.left, a.right * b.right}; }
    static Doubles fma (Doubles a, Doubles b, Doubles c)
    {
        return {std::fma (a.left, b.left, c.left), std::fma (a.right, b.right, c.right)};
    }
    static Doubles load (const float* left, const float* right) { return {*left, *right}; }
    static void store (float* left, float* right, Doubles x)
    {
        *left = static_cast<float> (x.left);
        *right = static_cast<float> (x.right);
    }
    static Doubles set (double left, double right) { return {left, right}; }
    static std::pair<double, double> get (Doubles x) { return {x.left, x.right}; }
};

#if defined(ZORV_STEREO_LANES)
template <typename L>
struct LanePair
{
    using Doubles = typename L::Doubles;
    [[gnu::always_inline]] static Doubles splat (double x) { return L::splat (x); }
    [[gnu::always_inline]] static Doubles mul (Doubles a, Doubles b) { return L::mul (a, b); }
    [[gnu::always_inline]] static Doubles fma (Doubles a, Doubles b, Doubles c) { return L::fma (a, b, c); }
    [[gnu::always_inline]] static Doubles load (const float* left, const float* right)
    {
        return L::toDoubles (L::setFloats (*left, *right));
    }
    [[gnu::always_inline]] static void store (float* left, float* right, Doubles x)
    {
        const auto f = L::toFloats (x);
        L::storeLeft (left, f);
        L::storeRight (right, f);
    }
    [[gnu::always_inline]] static Doubles set (double left, double right) { return L::set (left, right); }
    [[gnu::always_inline]] static std::pair<double, double> get (Doubles x)
    {
        return {L::left (x), L::right (x)};
    }
};
#endif

// The sections that run, in order, each as {b1, b2, -a2, -a1, b0}: the order
// in which its terms are summed.
template <std::size_t N>
struct CascadePlan
{
    std::array<std::array<double, 5>, N> coeffs{};
    std::array<std::size_t, N> section{}; // which section each one is
    std::size_t count = 0;
};

// Samples 0 .. n - 1 in place through the plan's first M sections, with the
// histories h1 (z^-1) and h2 (z^-2) of the input and of each section's output
// in the compact order of the plan.
template <typename P, std::size_t M>
[[gnu::always_inline]] inline void
runSections (const std::array<std::array<double, 5>, M>& coeffs, typename P::Doubles (&h1)[M + 1],
             typename P::Doubles (&h2)[M + 1], float* left, float* right, std::size_t n)
{
    using D = typename P::Doubles;
    D c[M + 1][5]; // one more than needed, so that no array is empty
    for (std::size_t k = 0; k < M; ++k)
        for (std::size_t j = 0; j < 5; ++j)
            c[k][j] = P::splat (coeffs[k][j]);
    D z1[M + 1], z2[M + 1];
    std::copy_n (h1, M + 1, z1);
    std::copy_n (h2, M + 1, z2);
    for (std::size_t i = 0; i < n; ++i)
    {
        D v = P::load (left + i, right + i);
#pragma GCC unroll 8
        for (std::size_t k = 0; k < M; ++k)
        {
            const D x1 = z1[k], x2 = z2[k];
            z2[k] = x1;
            z1[k] = v;
            D t = P::mul (c[k][0], x1);
            t = P::fma (c[k][1], x2, t);
            t = P::fma (c[k][2], z2[k + 1], t);
            t = P::fma (c[k][3], z1[k + 1], t);
            v = P::fma (c[k][4], v, t);
        }
        z2[M] = z1[M];
        z1[M] = v;
        P::store (left + i, right + i, v);
    }
    std::copy_n (z1, M + 1, h1);
    std::copy_n (z2, M + 1, h2);
}

// A block of at least as many samples as sections as a wavefront, a shorter
// one sample by sample.
template <typename P, typename L, std::size_t M>
[[gnu::always_inline]] inline void
runSectionsOnBlock (const std::array<std::array<double, 5>, M>& coeffs, typename P::Doubles (&h1)[M + 1],
                    typename P::Doubles (&h2)[M + 1], float* left, float* right, std::size_t n)
{
    if constexpr (M >= 2)
        if (n >= M)
        {
            runWavefront<L, M> (coeffs, h1, h2, left, right, n);
            return;
        }
    runSections<P, M> (coeffs, h1, h2, left, right, n);
}

// The block through the plan's sections with the histories of the full
// cascade: the plan's section k reads its input's history where the one
// before it left its output's. L is the wavefront's layout of P's lanes.
template <typename P, typename L, std::size_t N, std::size_t M>
[[gnu::always_inline]] inline void
runPlan (const CascadePlan<N>& plan, std::array<std::array<double, 2>, N + 1>& left,
         std::array<std::array<double, 2>, N + 1>& right, float* l, float* r, std::size_t n)
{
    std::array<std::array<double, 5>, M> coeffs;
    std::array<std::size_t, M + 1> slot;
    slot[0] = 0;
    for (std::size_t k = 0; k < M; ++k)
    {
        coeffs[k] = plan.coeffs[k];
        slot[k + 1] = plan.section[k] + 1;
    }
    typename P::Doubles h1[M + 1], h2[M + 1];
    for (std::size_t k = 0; k <= M; ++k)
    {
        h1[k] = P::set (left[slot[k]][0], right[slot[k]][0]);
        h2[k] = P::set (left[slot[k]][1], right[slot[k]][1]);
    }
    runSectionsOnBlock<P, L, M> (coeffs, h1, h2, l, r, n);
    for (std::size_t k = 0; k <= M; ++k)
    {
        std::tie (left[slot[k]][0], right[slot[k]][0]) = P::get (h1[k]);
        std::tie (left[slot[k]][1], right[slot[k]][1]) = P::get (h2[k]);
    }
}

// runPlan() for the plan's count of sections, each count its own unrolled loop.
template <typename P, typename L, std::size_t N, std::size_t... M>
[[gnu::always_inline]] inline void runAnyPlan (const CascadePlan<N>& plan,
                                               std::array<std::array<double, 2>, N + 1>& left,
                                               std::array<std::array<double, 2>, N + 1>& right, float* l,
                                               float* r, std::size_t n, std::index_sequence<M...>)
{
    ((plan.count == M ? runPlan<P, L, N, M> (plan, left, right, l, r, n) : void()), ...);
}

#if defined(ZORV_STEREO_LANES)
// Never inlined: in a caller's flattened block form the sections' histories
// would compete for registers with everything else and be spilled.
template <std::size_t N>
ZORV_LANES_TARGET [[gnu::noinline]] void
runInLanes (const CascadePlan<N>& plan, std::array<std::array<double, 2>, N + 1>& left,
            std::array<std::array<double, 2>, N + 1>& right, float* l, float* r, std::size_t n)
{
    using P = LanePair<Lanes::Native>;
#if defined(__x86_64__)
    using L = TwoSectionsPerGroup<P>;
#else
    using L = OneSectionPerGroup<P>;
#endif
    runAnyPlan<P, L> (plan, left, right, l, r, n, std::make_index_sequence<N + 1>{});
}
#endif

// For a CPU without stereo lanes: left and right as two doubles, one section
// at a time.
template <std::size_t N>
[[gnu::always_inline]] inline void
runInScalars (const CascadePlan<N>& plan, std::array<std::array<double, 2>, N + 1>& left,
              std::array<std::array<double, 2>, N + 1>& right, float* l, float* r, std::size_t n)
{
    runAnyPlan<ScalarPair, OneSectionPerGroup<ScalarPair>> (plan, left, right, l, r, n,
                                                            std::make_index_sequence<N + 1>{});
}
} // namespace detail

// Keeps the base's reset: it stores the rate and recomputes the coefficients;
// only clearHistory() clears the histories after construction.
template <std::size_t N>
class Cascade : public ComponentBase<Stereo<float>>
{
public:
    std::array<Settings, N> settings{};
    CascadeCoeffs<N> coeffs = passThrough();
    // z^-1 and z^-2 of the cascade's input, then of each section's output.
    std::array<std::array<double, 2>, N + 1> leftHistory{};
    std::array<std::array<double, 2>, N + 1> rightHistory{};

    // Forgets the signal, keeps the design: for owners that recover from an
    // overflow without a reset.
    void clearHistory() noexcept
    {
        leftHistory = {};
        rightHistory = {};
    }

    [[gnu::always_inline]] Stereo<float> process (Stereo<float> x) override
    {
        processBlock (&x.left, &x.right, 1);
        return x;
    }

    // process() for samples 0 .. n - 1 in place, with the same bits.
    [[gnu::always_inline]] void processBlock (float* left, float* right, std::size_t n) noexcept
    {
#if defined(ZORV_STEREO_LANES)
        if (Lanes::available())
        {
            detail::runInLanes (plan, leftHistory, rightHistory, left, right, n);
            return;
        }
#endif
        processBlockInScalars (left, right, n);
    }

    // processBlock() as a CPU without stereo lanes runs it, on any CPU.
    [[gnu::always_inline]] void processBlockInScalars (float* left, float* right, std::size_t n) noexcept
    {
        detail::runInScalars (plan, leftHistory, rightHistory, left, right, n);
    }

    // A section that starts to run takes the history of its input, as if it
    // had been passing it on all along.
    void update() override
    {
        coeffs = calcCascadeCoeffs (settings, sampleRate);
        const auto before = plan;
        plan.count = 0;
        std::size_t input = 0; // the history slot of the next section's input
        for (std::size_t k = 0; k < N; ++k)
        {
            const auto& c = coeffs[k];
            if (c == passThrough()[k])
                continue;
            bool ran = false;
            for (std::size_t j = 0; j < before.count; ++j)
                ran = ran || before.section[j] == k;
            if (!ran)
            {
                leftHistory[k + 1] = leftHistory[input];
                rightHistory[k + 1] = rightHistory[input];
            }
            plan.coeffs[plan.count] = {c[1], c[2], -c[4], -c[3], c[0]};
            plan.section[plan.count++] = k;
            input = k + 1;
        }
    }

private:
    detail::CascadePlan<N> plan;

    static CascadeCoeffs<N> passThrough()
    {
        CascadeCoeffs<N> c;
        c.fill ({1.0, 0.0, 0.0, 0.0, 0.0});
        return c;
    }
};
} // namespace Zorv::Biquad
