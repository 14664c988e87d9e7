#pragma once

// Dynamic second-order high shelves, gain 1 at DC and G above the shelf,
// mapped from the analog prototype with s = 2 (1 - z^-1) / (1 + z^-1):
//   ShelfFixedPoles  H(s) = (G s^2 + sqrt(G) (wc / zeroQ) s + wc^2) / (s^2 + (wc / poleQ) s + wc^2)
//   ShelfFixedZeros  H(s) = (s^2 + (wc / zeroQ) s + wc^2) / ((1 / G) s^2 + sqrt(1 / G) (wc / poleQ) s + wc^2)
// with wc = 2 pi shelfFreq / sampleRate. The moving half of the coefficients is
// recomputed from shelfGain before every sample.

#include "core/ComponentBase.h"
#include "core/Sample.h"
#include "dsp/Biquad.h"
#include "dsp/BiquadDesign.h"
#include "dsp/Math.h"

#include <algorithm>
#include <cmath>

namespace Zorv::DynamicFilter
{
// Gains beyond +-120 dB are held there, which keeps the coefficients and the
// rounding noise of poles near DC within the float range.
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
    float wc2 = 0.0f;
    float twoWcPoleQ = 0.0f;
    float twoWcZeroQ = 0.0f;

    Stereo<float> process (Stereo<float> x) override
    {
        calcCoeffsProcess();
        return band.process (x);
    }

    // Leaves the terms as they are while the rate is not positive or wc or a Q
    // is not a number; wc stays below Nyquist and the Qs within the designs' limits.
    void update() override
    {
        const float w = shelfFreq * 6.2831855f / sampleRate;
        if (!(sampleRate > 0.0f) || std::isnan (w) || std::isnan (poleQ) || std::isnan (zeroQ))
            return;
        const float wc =
            std::clamp (w, static_cast<float> (Biquad::minOmega), static_cast<float> (Biquad::maxOmega));
        const float t = wc + wc;
        wc2 = wc * wc;
        twoWcZeroQ = t / std::clamp (zeroQ, Biquad::minQ, Biquad::maxQ);
        twoWcPoleQ = t / std::clamp (poleQ, Biquad::minQ, Biquad::maxQ);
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
};

// Poles at wc, zeros at wc / sqrt(G).
class ShelfFixedPoles : public ShelfBase
{
public:
    void calcCoeffsUpdate() override
    {
        auto& c = band.coeffs6;
        c[3] = (wc2 + twoWcPoleQ) + 4.0f;
        c[4] = std::fma (2.0f, wc2, -8.0f);
        c[5] = (wc2 - twoWcPoleQ) + 4.0f;
        Biquad::keepPolesInside (c[3], c[4], c[5]);
    }

    // A gain of 0 gives the low-pass wc2 (1 + z^-1)^2; a gain that is not a
    // number leaves the signal as it is.
    void calcCoeffsProcess() override
    {
        const float g = std::isnan (shelfGain) ? 1.0f : std::clamp (shelfGain, 0.0f, maxShelfGain);
        const float r = Math::sqrt (g);
        auto& c = band.coeffs6;
        c[0] = std::fma (twoWcZeroQ, r, wc2) + 4.0f * g;
        c[1] = 2.0f * (wc2 - 4.0f * g);
        c[2] = std::fma (-twoWcZeroQ, r, wc2) + 4.0f * g;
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
        c[0] = (wc2 + twoWcZeroQ) + 4.0f;
        c[1] = 2.0f * (wc2 - 4.0f);
        c[2] = (wc2 - twoWcZeroQ) + 4.0f;
    }

    // A gain that is not a number leaves the signal as it is; 0 is held at the
    // smallest gain instead of dividing by it.
    void calcCoeffsProcess() override
    {
        const float g = std::isnan (shelfGain) ? 1.0f : std::clamp (shelfGain, minShelfGain, maxShelfGain);
        const float v = 1.0f / g;
        const float u = 4.0f / g;
        const float r = Math::sqrt (v);
        auto& c = band.coeffs6;
        c[3] = std::fma (twoWcPoleQ, r, wc2) + u;
        c[4] = 2.0f * (wc2 - u);
        c[5] = std::fma (-twoWcPoleQ, r, wc2) + u;
        Biquad::keepPolesInside (c[3], c[4], c[5]);
    }
};
} // namespace Zorv::DynamicFilter
