#pragma once

// Second-order section designs after the Audio EQ Cookbook:
//   H(z) = (b0 + b1 z^-1 + b2 z^-2) / (a0 + a1 z^-1 + a2 z^-2)
// with w0 = 2 pi freq / sampleRate, alpha = sin(w0) / (2 q) and A = 10^(gainDb / 40).
// w0 is formed in quadruple precision and the coefficients in double, which
// they stay in: rounded to float, a1 of a section at 20 Hz and 1.536 MHz would
// lie one float step from -2, so its poles (and a high-pass's zero gain at DC)
// would be lost.

#include "basics/Math.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace Zorv::Biquad
{
enum class Shape : std::int32_t
{
    Bell = 0,
    HighShelf = 1,
    LowShelf = 2,
    Notch = 3,
    HighPass = 4,
    LowPass = 5,
    AllPass = 6,
    BandPass = 7,
    Off = 8, // and every other value: the identity
};

struct Settings
{
    Shape shape = Shape::Bell;
    float freq = 1000.0f; // Hz
    float gainDb = 0.0f;  // Bell and the shelves only
    float q = 0.707f;
};

// Limits that keep every design finite and its poles inside the unit circle.
// Every owner's knob range lies well inside them.
inline constexpr double minOmega = 0x1p-14;                               // 15 Hz at 1.536 MHz
inline constexpr double maxOmega = 0.98 * static_cast<double> (Math::pi); // 0.49 of the rate
inline constexpr float minQ = 1e-3f;
inline constexpr float maxQ = 100.0f;
inline constexpr float minA = 1e-6f; // -240 dB
inline constexpr float maxA = 1e6f;  // +240 dB

// 2 pi freq / sampleRate in quadruple precision, kept between a sliver above
// DC and just below Nyquist, where the formulas would fold over or divide by 0.
inline double designOmega (float freq, float sampleRate)
{
    const Math::Quad w = 2 * Math::pi * static_cast<Math::Quad> (freq) / static_cast<Math::Quad> (sampleRate);
    return std::clamp (static_cast<double> (w), minOmega, maxOmega);
}

inline float gainToA (float gainDb)
{
    return static_cast<float> (Math::pow (10.0, static_cast<double> (gainDb) / 40.0));
}

// Keeps the rounded poles of a0 + a1 z^-1 + a2 z^-2 (a0 > 0) strictly inside the
// unit circle, |a2| < a0 and |a1| < a0 + a2, moving a coefficient by the fewest
// steps that do it: the formulas put every pole inside, but rounding can move
// one that lies close to the circle onto it.
inline void keepPolesInside (double a0, double& a1, double& a2)
{
    if (!(std::fabs (a2) < a0))
        a2 = std::copysign (std::nextafter (a0, 0.0), a2);
    // A value below the rounded a0 + a2 lies below the exact sum; the rounded sum
    // itself does when the rounding dropped a positive part (found exactly,
    // since |a2| < a0).
    const double sum = a0 + a2;
    if (!(std::fabs (a1) < sum))
    {
        const double dropped = a2 - (sum - a0);
        a1 = std::copysign (dropped > 0.0 ? sum : std::nextafter (sum, 0.0), a1);
    }
}

// {b0, b1, b2, a0, a1, a2}. Off, unknown shapes, a setting that is not a number
// and a rate that is not positive give the identity.
inline std::array<double, 6> calcCoeffs6 (Shape shape, float sampleRate, float freq, float q, float A)
{
    constexpr std::array<double, 6> identity{1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
    const bool usesGain = shape == Shape::Bell || shape == Shape::HighShelf || shape == Shape::LowShelf;
    if (!(sampleRate > 0.0f) || std::isnan (freq) || std::isnan (q) || (usesGain && std::isnan (A)))
        return identity;

    const double w0 = designOmega (freq, sampleRate);
    const double cw = Math::cos (w0);
    const double sw = Math::sin (w0);
    const double alpha = sw / (2.0 * static_cast<double> (std::clamp (q, minQ, maxQ)));
    const float af = std::clamp (A, minA, maxA);
    const double a = af;
    const double sqrtA = Math::sqrt (af);

    // The common denominator; Bell and the shelves replace it.
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;
    double a0 = 1.0 + alpha, a1 = -2.0 * cw, a2 = 1.0 - alpha;
    switch (shape)
    {
        case Shape::Bell:
            b0 = 1.0 + alpha * a;
            b1 = -2.0 * cw;
            b2 = 1.0 - alpha * a;
            a0 = 1.0 + alpha / a;
            a2 = 1.0 - alpha / a;
            break;
        case Shape::HighShelf:
            b0 = a * ((a + 1.0) + (a - 1.0) * cw + 2.0 * sqrtA * alpha);
            b1 = -2.0 * a * ((a - 1.0) + (a + 1.0) * cw);
            b2 = a * ((a + 1.0) + (a - 1.0) * cw - 2.0 * sqrtA * alpha);
            a0 = (a + 1.0) - (a - 1.0) * cw + 2.0 * sqrtA * alpha;
            a1 = 2.0 * ((a - 1.0) - (a + 1.0) * cw);
            a2 = (a + 1.0) - (a - 1.0) * cw - 2.0 * sqrtA * alpha;
            break;
        case Shape::LowShelf:
            b0 = a * ((a + 1.0) - (a - 1.0) * cw + 2.0 * sqrtA * alpha);
            b1 = 2.0 * a * ((a - 1.0) - (a + 1.0) * cw);
            b2 = a * ((a + 1.0) - (a - 1.0) * cw - 2.0 * sqrtA * alpha);
            a0 = (a + 1.0) + (a - 1.0) * cw + 2.0 * sqrtA * alpha;
            a1 = -2.0 * ((a - 1.0) + (a + 1.0) * cw);
            a2 = (a + 1.0) + (a - 1.0) * cw - 2.0 * sqrtA * alpha;
            break;
        case Shape::Notch:
            b0 = 1.0;
            b1 = -2.0 * cw;
            b2 = 1.0;
            break;
        case Shape::HighPass:
            b0 = (1.0 + cw) / 2.0;
            b1 = -(1.0 + cw);
            b2 = (1.0 + cw) / 2.0;
            break;
        case Shape::LowPass:
            b0 = (1.0 - cw) / 2.0;
            b1 = 1.0 - cw;
            b2 = (1.0 - cw) / 2.0;
            break;
        case Shape::AllPass:
            b0 = 1.0 - alpha;
            b1 = -2.0 * cw;
            b2 = 1.0 + alpha;
            break;
        case Shape::BandPass:
            b0 = alpha;
            b2 = -alpha;
            break;
        default:
            return identity;
    }

    std::array<double, 6> c{b0, b1, b2, a0, a1, a2};
    keepPolesInside (c[3], c[4], c[5]);
    return c;
}

// {b0, b1, b2, a1, a2} divided by a0.
inline std::array<double, 5> calcCoeffs5 (const Settings& s, float sampleRate)
{
    const auto c = calcCoeffs6 (s.shape, sampleRate, s.freq, s.q, gainToA (s.gainDb));
    std::array<double, 5> n{c[0] / c[3], c[1] / c[3], c[2] / c[3], c[4] / c[3], c[5] / c[3]};
    keepPolesInside (1.0, n[3], n[4]);
    return n;
}
} // namespace Zorv::Biquad
