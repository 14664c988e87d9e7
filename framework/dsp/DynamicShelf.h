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
#include <cstddef>
#include <limits>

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
        auto& c = band.coeffs6;
        calcMoving (shelfGain, c[0], c[1], c[2]);
    }

    // process() for samples 0 .. n - 1 with shelfGain = gains[i] before each,
    // leaving the gain, the coefficients and the states it would (in and out
    // may be the same arrays). Both channels read coeffs6, as the band's
    // pointers do from its construction. The states stay in registers, and
    // the moving coefficients and the feed-forward sums, which do not wait
    // on the recurrence, are worked out while its division runs.
    [[gnu::always_inline]] void processBlock (const float* gains, const float* inLeft, const float* inRight,
                                              float* outLeft, float* outRight, std::size_t n)
    {
        if (n == 0)
            return;
        auto& c = band.coeffs6;
        auto& sl = band.leftState;
        auto& sr = band.rightState;
        const double a0 = c[3], na1 = -c[4], na2 = -c[5];
        double lx1 = sl[0], lx2 = sl[1], ly1 = sl[2], ly2 = sl[3];
        double rx1 = sr[0], rx2 = sr[1], ry1 = sr[2], ry2 = sr[3];
        double b0 = c[0], b1 = c[1], b2 = c[2];
        for (std::size_t i = 0; i < n; ++i)
        {
            calcMoving (gains[i], b0, b1, b2);
            const double xl = inLeft[i], xr = inRight[i];
            const double feedLeft = std::fma (b2, lx2, std::fma (b0, xl, b1 * lx1));
            const double feedRight = std::fma (b2, rx2, std::fma (b0, xr, b1 * rx1));
            const double yl = std::fma (na2, ly2, std::fma (na1, ly1, feedLeft)) / a0;
            const double yr = std::fma (na2, ry2, std::fma (na1, ry1, feedRight)) / a0;
            lx2 = lx1;
            lx1 = xl;
            rx2 = rx1;
            rx1 = xr;
            ly2 = ly1;
            ly1 = yl;
            ry2 = ry1;
            ry1 = yr;
            outLeft[i] = static_cast<float> (yl);
            outRight[i] = static_cast<float> (yr);
        }
        sl = {lx1, lx2, ly1, ly2};
        sr = {rx1, rx2, ry1, ry2};
        c[0] = b0;
        c[1] = b1;
        c[2] = b2;
        shelfGain = gains[n - 1];
    }

private:
    // The moving coefficients b0, b1, b2 for a gain. Once the gain is held
    // within range, Math::sqrt's cases for NaN, negative and infinite
    // arguments cannot arise: only the one below epsilon is left.
    [[gnu::always_inline]] void calcMoving (float gain, double& b0, double& b1, double& b2) const
    {
        const float g = std::isnan (gain) ? 1.0f : std::clamp (gain, 0.0f, maxShelfGain);
        const double r = g < std::numeric_limits<float>::epsilon() ? 0.0f : std::sqrt (g);
        const double g4 = 4.0f * g;
        b0 = std::fma (twoWcZeroQ, r, wc2) + g4;
        b1 = 2.0 * (wc2 - g4);
        b2 = std::fma (-twoWcZeroQ, r, wc2) + g4;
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
