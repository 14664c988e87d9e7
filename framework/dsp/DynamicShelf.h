#pragma once

// Dynamic second-order high shelves, gain 1 at DC and G above the shelf,
// mapped from the analog prototype with s = 2 (1 - z^-1) / (1 + z^-1):
//   ShelfFixedPoles  H(s) = (G s^2 + sqrt(G) (wc / zeroQ) s + wc^2) / (s^2 + (wc / poleQ) s + wc^2)
//   ShelfFixedZeros  H(s) = (s^2 + (wc / zeroQ) s + wc^2) / ((1 / G) s^2 + sqrt(1 / G) (wc / poleQ) s + wc^2)
// with wc = 2 pi shelfFreq / sampleRate. The moving half of the coefficients is
// recomputed from shelfGain before every sample. The terms and coefficients are
// doubles: next to the 4 and 8 of the transform, wc^2 of a low shelf at
// 1.536 MHz would keep a few bits at most in float. The gain's own terms (sqrt G,
// 4 G, 4 / G) are formed in float, as the gain comes: their rounding is that of
// a gain one float step away, and they cancel in the coefficient sums that set
// the response near DC.

#include "basics/ComponentBase.h"
#include "basics/Math.h"
#include "basics/Sample.h"
#include "dsp/Biquad.h"
#include "dsp/BiquadDesign.h"

#include <algorithm>
#include <cmath>

namespace Zorv::DynamicFilter
{
// Gains beyond +-120 dB are held there, which keeps the coefficients within
// range and the poles of the fixed-zeros shelf away from DC.
inline constexpr float minShelfGain = 1e-6f;
inline constexpr float maxShelfGain = 1e6f;

// The band points at its own coeffs6, which the shelf writes: not copyable.
class ShelfBase : public ComponentBase<Stereo<float>>
{
public:
    Biquad::EqBand6Stereo band;
    float shelfFreq = 2000.0f; // Hz
    float shelfGain = 1.0f;    // linear, written by the owner before each sample
    float poleQ = 0.707f;
    float zeroQ = 0.707f;
    double wc2 = 0.0;
    double twoWcPoleQ = 0.0;
    double twoWcZeroQ = 0.0;

    Stereo<float> process (Stereo<float> x) override
    {
        calcCoeffsProcess();
        return band.process (x);
    }

    // Leaves the terms as they are while the rate is not positive or wc or a Q
    // is not a number; wc stays below Nyquist and the Qs within the designs' limits.
    void update() override
    {
        const double w = static_cast<double> (shelfFreq) * twoPi / static_cast<double> (sampleRate);
        if (!(sampleRate > 0.0f) || std::isnan (w) || std::isnan (poleQ) || std::isnan (zeroQ))
            return;
        const double wc = std::clamp (w, Biquad::minOmega, Biquad::maxOmega);
        const double t = wc + wc;
        wc2 = wc * wc;
        twoWcZeroQ = t / static_cast<double> (std::clamp (zeroQ, Biquad::minQ, Biquad::maxQ));
        twoWcPoleQ = t / static_cast<double> (std::clamp (poleQ, Biquad::minQ, Biquad::maxQ));
        calcCoeffsUpdate();
    }

    // Keeps the band's states.
    void reset (float newSampleRate) override
    {
        sampleRate = newSampleRate;
        band.reset (newSampleRate);
        update();
    }

    virtual void calcCoeffsUpdate() = 0;
    virtual void calcCoeffsProcess() = 0;

protected:
    ~ShelfBase() = default;

private:
    static constexpr double twoPi = 2.0 * static_cast<double> (Math::pi);
};

// Poles at wc, zeros at wc / sqrt(G).
class ShelfFixedPoles : public ShelfBase
{
public:
    void calcCoeffsUpdate() override
    {
        auto& c = band.coeffs6;
        c[3] = (wc2 + twoWcPoleQ) + 4.0;
        c[4] = std::fma (2.0, wc2, -8.0);
        c[5] = (wc2 - twoWcPoleQ) + 4.0;
        Biquad::keepPolesInside (c[3], c[4], c[5]);
    }

    // A gain of 0 gives the low-pass wc2 (1 + z^-1)^2; a gain that is not a
    // number leaves the signal as it is.
    void calcCoeffsProcess() override
    {
        const float g = std::isnan (shelfGain) ? 1.0f : std::clamp (shelfGain, 0.0f, maxShelfGain);
        const double r = Math::sqrt (g);
        const double g4 = 4.0f * g;
        auto& c = band.coeffs6;
        c[0] = std::fma (twoWcZeroQ, r, wc2) + g4;
        c[1] = 2.0 * (wc2 - g4);
        c[2] = std::fma (-twoWcZeroQ, r, wc2) + g4;
    }
};

// Zeros at wc, poles at wc sqrt(G). A gain near 0 puts the poles at DC, so they
// are kept inside the unit circle as they are recomputed.
class ShelfFixedZeros : public ShelfBase
{
public:
    void calcCoeffsUpdate() override
    {
        auto& c = band.coeffs6;
        c[0] = (wc2 + twoWcZeroQ) + 4.0;
        c[1] = 2.0 * (wc2 - 4.0);
        c[2] = (wc2 - twoWcZeroQ) + 4.0;
    }

    // A gain that is not a number leaves the signal as it is; 0 is held at the
    // smallest gain instead of dividing by it.
    void calcCoeffsProcess() override
    {
        const float g = std::isnan (shelfGain) ? 1.0f : std::clamp (shelfGain, minShelfGain, maxShelfGain);
        const float v = 1.0f / g;
        const double u = 4.0f / g;
        const double r = Math::sqrt (v);
        auto& c = band.coeffs6;
        c[3] = std::fma (twoWcPoleQ, r, wc2) + u;
        c[4] = 2.0 * (wc2 - u);
        c[5] = std::fma (-twoWcPoleQ, r, wc2) + u;
        Biquad::keepPolesInside (c[3], c[4], c[5]);
    }
};
} // namespace Zorv::DynamicFilter
