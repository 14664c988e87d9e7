#include "basics/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
float floatOf (std::uint32_t bits)
{
    float x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

// Every float bit pattern from first to last in steps of stride, plus the last.
template <typename Visit>
void forFloats (std::uint32_t first, std::uint32_t last, std::uint32_t stride, Visit&& visit)
{
    for (std::uint64_t bits = first; bits < last; bits += stride)
        visit (floatOf (std::uint32_t (bits)));
    visit (floatOf (last));
}

constexpr float inf = std::numeric_limits<float>::infinity();
} // namespace

// Against long double's log2 over every positive finite float (subnormals
// included), sampled at a stride that visits every exponent thousands of
// times: the error stays within the bound the function states.
TEST (MathLog2, StaysWithinItsStatedBoundOverTheWholeFloatRange)
{
    long double worstExcess = -1.0L;
    float worstAt = 0.0f;
    forFloats (1u, 0x7f7fffffu, 1009u,
               [&] (float x)
               {
                   const long double exact = std::log2 ((long double)x);
                   const long double error = std::fabs ((long double)Zorv::Math::log2 (x) - exact);
                   const long double bound = 6e-8L + std::ldexp (std::fabs (exact), -24);
                   if (error - bound > worstExcess)
                   {
                       worstExcess = error - bound;
                       worstAt = x;
                   }
               });
    EXPECT_LE (worstExcess, 0.0L) << "at " << worstAt;
}

TEST (MathLog2, IsExactAtPowersOfTwoAndHandlesTheEdges)
{
    for (int e = -149; e <= 127; ++e)
        EXPECT_EQ (Zorv::Math::log2 (std::ldexp (1.0f, e)), float (e)) << e;
    EXPECT_EQ (Zorv::Math::log2 (0.0f), -inf);
    EXPECT_EQ (Zorv::Math::log2 (-0.0f), -inf);
    EXPECT_EQ (Zorv::Math::log2 (inf), inf);
    EXPECT_TRUE (std::isnan (Zorv::Math::log2 (-1.0f)));
    EXPECT_TRUE (std::isnan (Zorv::Math::log2 (-inf)));
    EXPECT_TRUE (std::isnan (Zorv::Math::log2 (std::nanf (""))));
}

// Against long double's exp2 for every float argument whose result is a
// normal float, sampled at a small stride: relative error below 1e-7.
TEST (MathExp2, StaysWithinItsStatedBoundOverTheWholeNormalRange)
{
    long double worst = 0.0L;
    float worstAt = 0.0f;
    const auto check = [&] (float y)
    {
        if (!(y >= -126.0f && y < 128.0f))
            return;
        const long double exact = std::exp2 ((long double)y);
        const long double error = std::fabs ((long double)Zorv::Math::exp2 (y) / exact - 1.0L);
        if (error > worst)
        {
            worst = error;
            worstAt = y;
        }
    };
    forFloats (0u, 0x43000000u, 373u, check);          // 0 .. 128
    forFloats (0x80000000u, 0xc2fc0000u, 373u, check); // -0 .. -126
    EXPECT_LT (worst, 1.0e-7L) << "at " << worstAt;
}

TEST (MathExp2, IsExactAtIntegersAndHandlesTheEdges)
{
    for (int n = -149; n <= 127; ++n)
        EXPECT_EQ (Zorv::Math::exp2 (float (n)), std::ldexp (1.0f, n)) << n;
    EXPECT_EQ (Zorv::Math::exp2 (128.0f), inf);
    EXPECT_EQ (Zorv::Math::exp2 (inf), inf);
    EXPECT_EQ (Zorv::Math::exp2 (-151.0f), 0.0f);
    EXPECT_EQ (Zorv::Math::exp2 (-inf), 0.0f);
    EXPECT_TRUE (std::isnan (Zorv::Math::exp2 (std::nanf (""))));
    // Subnormal results keep about their leading bits.
    EXPECT_NEAR (Zorv::Math::exp2 (-140.5f) / std::exp2 (-140.5), 1.0, 1e-3);
}
