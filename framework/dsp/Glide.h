#pragma once

// The one-pole glide of the musical delays' times and of the modulated
// delay's LFO settings, with a 100 ms time constant.

#include "basics/Math.h"

#include <cmath>

namespace Zorv::Delay::detail
{
// 1 - exp(-1 / (0.1 fs)).
inline float glideCoefficient (float sampleRate)
{
    return static_cast<float> (1.0 - Math::exp (-1.0 / static_cast<double> (sampleRate * 0.1f)));
}

// One step of current towards target. Close to the target a step rounds away
// in single precision (at 500 ms and 48 kHz some 0.07 ms short, at 1.536 MHz
// over 2 ms; an LFO at 1 Hz 0.9 % short at 1.536 MHz): from there the value
// moves on by one unit in the last place per step, which arrives within about
// 50 ms at any rate and then rests exactly on the target.
inline float glideStep (float current, float target, float coef)
{
    const float next = std::fma (coef, target - current, current);
    return next != current || next == target ? next : std::nextafter (next, target);
}
} // namespace Zorv::Delay::detail
