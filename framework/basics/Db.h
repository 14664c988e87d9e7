#pragma once

#include "basics/Math.h"

#include <cmath>
#include <limits>

namespace Zorv
{
// 20 log10 |x| in single precision, as 20 log10(2) log2 |x| with the
// bit-reproducible log2 (within 4e-7 dB plus 2^-23 of the reading); minus
// infinity below 2^-23, NaN for NaN.
inline float db (float x)
{
    const float magnitude = std::fabs (x);
    if (magnitude < std::numeric_limits<float>::epsilon())
        return -std::numeric_limits<float>::infinity();
    return 6.02059991f * Math::log2 (magnitude);
}

// 10^(dB / 20), as 2^(log2(10) / 20 dB) with the bit-reproducible exp2.
inline float dbToGain (float decibels)
{
    return Math::exp2 (0.166096404f * decibels);
}
} // namespace Zorv
