#pragma once

// The mathematical functions the DSP blocks evaluate, with their edge behaviour
// pinned down so that every platform gives the same answers. <cmath> underneath.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace Zorv::Math
{
// Extended precision used to form 2 pi f / fs in filter designs.
#if defined(__aarch64__)
using Quad = long double; // IEEE binary128 on AArch64 Linux
#elif defined(__SIZEOF_FLOAT128__)
using Quad = __float128;
#else
using Quad = long double;
#endif

inline constexpr Quad pi = static_cast<Quad> (3.14159265358979323846264338327950288L);

// Square root that is 0 below 2^-23, NaN for NaN or negative arguments and
// passes +infinity through.
template <typename T>
inline T sqrt (T x)
{
    if (std::isnan (x) || x < T (0))
        return std::numeric_limits<T>::quiet_NaN();
    if (std::isinf (x))
        return x;
    if (x < std::numeric_limits<T>::epsilon())
        return T (0);
    return std::sqrt (x);
}

// gcem's exp, pow, sin, cos, floor and ceil behave as <cmath>'s here.
using std::ceil;
using std::cos;
using std::exp;
using std::floor;
using std::pow;
using std::sin;

namespace detail
{
inline std::uint32_t bitsOf (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

inline float floatOf (std::uint32_t bits)
{
    float x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}
} // namespace detail

// log2 x from +, x and std::fma only, so every CPU gives the same bits (libm's
// log2f promises no such thing). x = m 2^e with m in [1/sqrt 2, sqrt 2), and
// log2 m = u q(u) with u = m - 1 exact and q a degree-8 fit to log2(1 + u) / u.
// Error: below 6e-8 + 2^-24 |log2 x| (measured against long double over the
// whole float range in the tests). 0 gives minus infinity, a negative x or NaN
// gives NaN, +infinity passes through.
inline float log2 (float x)
{
    if (!(x > 0.0f))
        return x == 0.0f ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::quiet_NaN();
    if (x == std::numeric_limits<float>::infinity())
        return x;
    int e = 0;
    if (x < std::numeric_limits<float>::min()) // subnormal: make it normal first
    {
        x *= 8388608.0f;
        e = -23;
    }
    const auto bits = detail::bitsOf (x);
    e += static_cast<int> (bits >> 23) - 127;
    float m = detail::floatOf ((bits & 0x007fffffu) | 0x3f800000u);
    if (m > 1.41421356f)
    {
        m *= 0.5f;
        ++e;
    }
    const float u = m - 1.0f;
    float q = std::fma (0.12946653f, u, -0.20903811f);
    q = std::fma (q, u, 0.21518527f);
    q = std::fma (q, u, -0.23865898f);
    q = std::fma (q, u, 0.28794008f);
    q = std::fma (q, u, -0.36071703f);
    q = std::fma (q, u, 0.48091027f);
    q = std::fma (q, u, -0.72134721f);
    q = std::fma (q, u, 1.44269502f);
    return std::fma (u, q, static_cast<float> (e));
}

// 2^y from +, x and std::fma only: y = n + f with n the nearest integer and
// |f| <= 1/2, 2^f a degree-6 fit, 2^n put into the exponent. Relative error
// below 1e-7 where the result is normal (measured against long double over
// the whole float range in the tests); underflows to 0 below -150, overflows
// to infinity from 128, NaN for NaN.
inline float exp2 (float y)
{
    if (std::isnan (y))
        return y;
    if (y >= 128.0f)
        return std::numeric_limits<float>::infinity();
    if (y < -150.0f)
        return 0.0f;
    constexpr float roundingShift = 12582912.0f; // 1.5 x 2^23: adding it rounds to an integer
    const float n = (y + roundingShift) - roundingShift;
    const float f = y - n;
    float p = std::fma (0.00015479188f, f, 0.00134004327f);
    p = std::fma (p, f, 0.00961798988f);
    p = std::fma (p, f, 0.05550327152f);
    p = std::fma (p, f, 0.24022652209f);
    p = std::fma (p, f, 0.69314718246f);
    p = std::fma (p, f, 1.0f);
    int k = static_cast<int> (n);
    if (k > 127) // y in [127.5, 128): 2^128 f
    {
        p *= 2.0f;
        --k;
    }
    if (k < -126) // a subnormal result: two steps, the second one rounding
    {
        p *= detail::floatOf (static_cast<std::uint32_t> (k + 126 + 127) << 23);
        k = -126;
    }
    return p * detail::floatOf (static_cast<std::uint32_t> (k + 127) << 23);
}

// Float-to-integer conversion that saturates at the type's limits and maps NaN
// to 0, where a plain cast is undefined and differs between x86_64 and AArch64.
template <typename Int, typename T>
inline Int saturatingCast (T x)
{
    if (std::isnan (x))
        return 0;
    constexpr auto lo = static_cast<T> (std::numeric_limits<Int>::min());
    constexpr auto hi = static_cast<T> (std::numeric_limits<Int>::max());
    if (x <= lo)
        return std::numeric_limits<Int>::min();
    if (x >= hi)
        return std::numeric_limits<Int>::max();
    return static_cast<Int> (x);
}

// a mod n in 0 .. n - 1 for any a and n > 0: a ring position reached by
// stepping back from a write index never falls before the ring.
template <typename Int>
constexpr Int wrap (Int a, Int n)
{
    const Int r = a % n;
    return r < 0 ? r + n : r;
}
} // namespace Zorv::Math
