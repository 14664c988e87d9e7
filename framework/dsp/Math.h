#pragma once

// The mathematical functions the DSP blocks evaluate, with their edge behaviour
// pinned down so that every platform gives the same answers. <cmath> underneath.

#include <cmath>
#include <cstdint>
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
