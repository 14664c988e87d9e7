#pragma once

// The 64-bit KISS noise generator: a linear congruential, an xorshift and a
// multiply-with-carry generator, summed. Every object starts from the same
// published seeds, so two objects give the same sequence.

#include <cmath>
#include <cstdint>

namespace Zorv
{
class KISS
{
public:
    std::uint64_t x = 123456789u;
    std::uint64_t y = 362436000u;
    std::uint64_t z = 521288629u;
    std::uint64_t c = 7654321u;

    // One step of the three generators (unsigned 64-bit, wrapping); their sum.
    std::uint64_t nextInteger() noexcept
    {
        x = 69069u * x + 12345u;
        y ^= y << 13;
        y ^= y >> 17;
        y ^= y << 5;
        const std::uint64_t t = 698769069u * z + c;
        c = t >> 32;
        z = t;
        return x + y + z + (std::uint64_t{1} << 63) + 1u;
    }

    // The next step as a value in [-1, 1]: 2 float(u) 2^-64 - 1.
    float nextFloat() noexcept { return std::fma (2.0f, unitOf (nextInteger()), -1.0f); }

private:
    // float(u) 2^-64 without a branch on u's top bit, which is as random as
    // the rest: a u that does not fit a signed conversion is halved, its lost
    // bit kept as a sticky bit so that it rounds as u does, and scaled by
    // 2^-63 instead. Both scalings by powers of two are exact.
    static float unitOf (std::uint64_t u) noexcept
    {
        static constexpr float scales[2] = {0x1p-64f, 0x1p-63f};
        const std::uint64_t high = u >> 63;
        const auto fits = static_cast<std::int64_t> ((u >> high) | (u & high));
        return static_cast<float> (fits) * scales[high];
    }
};
} // namespace Zorv
