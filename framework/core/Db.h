#pragma once

#include <cmath>
#include <limits>

namespace Zorv
{
// 20 log10 |x| in single precision; minus infinity below 2^-23, NaN for NaN.
inline float db (float x)
{
    const float magnitude = std::fabs (x);
    if (magnitude < std::numeric_limits<float>::epsilon())
        return -std::numeric_limits<float>::infinity();
    return 20.0f * std::log10 (magnitude);
}
} // namespace Zorv
