#pragma once

// A stereo pair in the two lanes of one vector register, left in lane 0 and
// right in lane 1, for recurrences that run both channels in one loop: each
// step is one instruction for both channels instead of two. Every operation
// rounds as its scalar form does (fma is a single rounding, as std::fma), so
// a loop written with them gives the bits of the same loop in scalars.
//
// Lanes::Native is the set the CPU can run, where there is one: on x86-64 it
// needs FMA, which Lanes::available() asks at run time, and its functions are
// compiled for it whatever the file's flags; a loop using them must be in a
// function marked ZORV_LANES_TARGET, so that they inline into it. AArch64
// always has them. Elsewhere there is none, and callers keep their scalar loops.

#include "basics/CpuFeatures.h"

#include <cstddef>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace Zorv::Lanes
{
#if defined(__x86_64__)
#define ZORV_STEREO_LANES 1
#define ZORV_LANES_TARGET [[gnu::target ("avx2,fma")]]
struct Native
{
    using Doubles = __m128d;
    using Floats = __m128; // lanes 2 and 3 unused

    [[gnu::target ("avx2,fma")]] static Doubles set (double left, double right)
    {
        return _mm_set_pd (right, left);
    }
    [[gnu::target ("avx2,fma")]] static Doubles splat (double x) { return _mm_set1_pd (x); }
    [[gnu::target ("avx2,fma")]] static Doubles load (const double* p) { return _mm_loadu_pd (p); }
    [[gnu::target ("avx2,fma")]] static void store (double* p, Doubles x) { _mm_storeu_pd (p, x); }
    [[gnu::target ("avx2,fma")]] static double left (Doubles x) { return _mm_cvtsd_f64 (x); }
    [[gnu::target ("avx2,fma")]] static double right (Doubles x)
    {
        return _mm_cvtsd_f64 (_mm_unpackhi_pd (x, x));
    }
    [[gnu::target ("avx2,fma")]] static Doubles mul (Doubles a, Doubles b) { return _mm_mul_pd (a, b); }
    // a * b + c, rounded once.
    [[gnu::target ("avx2,fma")]] static Doubles fma (Doubles a, Doubles b, Doubles c)
    {
        return _mm_fmadd_pd (a, b, c);
    }
    [[gnu::target ("avx2,fma")]] static Floats toFloats (Doubles x) { return _mm_cvtpd_ps (x); }
    [[gnu::target ("avx2,fma")]] static Doubles toDoubles (Floats x) { return _mm_cvtps_pd (x); }

    [[gnu::target ("avx2,fma")]] static Floats splatFloats (float x) { return _mm_set1_ps (x); }
    [[gnu::target ("avx2,fma")]] static Floats setFloats (float left, float right)
    {
        return _mm_setr_ps (left, right, 0.0f, 0.0f);
    }
    // Two floats from p[0] and p[1], through __m128i, which may alias them.
    [[gnu::target ("avx2,fma")]] static Floats loadFloats (const float* p)
    {
        return _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (p)));
    }
    [[gnu::target ("avx2,fma")]] static void storeFloats (float* p, Floats x)
    {
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (p), _mm_castps_si128 (x));
    }
    [[gnu::target ("avx2,fma")]] static void storeLeft (float* p, Floats x) { _mm_store_ss (p, x); }
    [[gnu::target ("avx2,fma")]] static void storeRight (float* p, Floats x)
    {
        _mm_store_ss (p, _mm_shuffle_ps (x, x, 1));
    }
    [[gnu::target ("avx2,fma")]] static Floats abs (Floats x)
    {
        return _mm_andnot_ps (_mm_set1_ps (-0.0f), x);
    }
    [[gnu::target ("avx2,fma")]] static Floats mul (Floats a, Floats b) { return _mm_mul_ps (a, b); }
    [[gnu::target ("avx2,fma")]] static Floats fma (Floats a, Floats b, Floats c)
    {
        return _mm_fmadd_ps (a, b, c);
    }
    // a > b ? a : b per lane, as its scalar form treats NaN and signed zeros.
    [[gnu::target ("avx2,fma")]] static Floats greaterOr (Floats a, Floats b) { return _mm_max_ps (a, b); }
};

inline bool available() noexcept
{
    return cpuHasAvx2Fma();
}
#elif defined(__aarch64__)
#define ZORV_STEREO_LANES 1
#define ZORV_LANES_TARGET
struct Native
{
    using Doubles = float64x2_t;
    using Floats = float32x2_t;

    static Doubles set (double left, double right) { return float64x2_t{left, right}; }
    static Doubles splat (double x) { return vdupq_n_f64 (x); }
    static Doubles load (const double* p) { return vld1q_f64 (p); }
    static void store (double* p, Doubles x) { vst1q_f64 (p, x); }
    static double left (Doubles x) { return vgetq_lane_f64 (x, 0); }
    static double right (Doubles x) { return vgetq_lane_f64 (x, 1); }
    static Doubles mul (Doubles a, Doubles b) { return vmulq_f64 (a, b); }
    static Doubles fma (Doubles a, Doubles b, Doubles c) { return vfmaq_f64 (c, a, b); }
    static Floats toFloats (Doubles x) { return vcvt_f32_f64 (x); }
    static Doubles toDoubles (Floats x) { return vcvt_f64_f32 (x); }

    static Floats splatFloats (float x) { return vdup_n_f32 (x); }
    static Floats setFloats (float left, float right) { return float32x2_t{left, right}; }
    static Floats loadFloats (const float* p) { return vld1_f32 (p); }
    static void storeFloats (float* p, Floats x) { vst1_f32 (p, x); }
    static void storeLeft (float* p, Floats x) { vst1_lane_f32 (p, x, 0); }
    static void storeRight (float* p, Floats x) { vst1_lane_f32 (p, x, 1); }
    static Floats abs (Floats x) { return vabs_f32 (x); }
    static Floats mul (Floats a, Floats b) { return vmul_f32 (a, b); }
    static Floats fma (Floats a, Floats b, Floats c) { return vfma_f32 (c, a, b); }
    static Floats greaterOr (Floats a, Floats b) { return vbsl_f32 (vcgt_f32 (a, b), a, b); }
};

constexpr bool available() noexcept
{
    return true;
}
#endif

// Interleaved pairs x[2 i], x[2 i + 1] into left[i] and right[i], for i < n.
inline void deinterleave (const float* x, float* left, float* right, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
    {
        left[i] = x[2 * i];
        right[i] = x[2 * i + 1];
    }
}
} // namespace Zorv::Lanes
