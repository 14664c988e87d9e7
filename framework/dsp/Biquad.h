#pragma once

// Stereo second-order filters in direct form I:
//   H(z) = (b0 + b1 z^-1 + b2 z^-2) / (a0 + a1 z^-1 + a2 z^-2)
// EqBandStereo runs the five coefficients normalised by a0; EqBand6Stereo reads
// six raw coefficients through a pointer per channel and divides by a0 every
// sample, so that another component can move them from one sample to the next.
// Coefficients and states are doubles, which hold the poles and zeros of a
// section at 20 Hz at every rate up to 1.536 MHz; the samples in and out are floats.

#include "basics/ComponentBase.h"
#include "basics/Sample.h"
#include "dsp/BiquadDesign.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace Zorv::Biquad
{
// One normalised section: c = {b0, b1, b2, a1, a2}, inputs x, x1, x2, outputs y1, y2.
inline double directForm1 (const std::array<double, 5>& c, double x, double x1, double x2, double y1,
                           double y2)
{
    double t = c[1] * x1;
    t = std::fma (c[0], x, t);
    t = std::fma (c[2], x2, t);
    t = std::fma (-c[3], y1, t);
    return std::fma (-c[4], y2, t);
}

// One sample through a normalised section with the state s = {x1, x2, y1, y2};
// the state keeps the output in full, the caller gets it rounded to float.
inline float tick (const std::array<double, 5>& c, std::array<double, 4>& s, float in)
{
    const double x = in;
    const double y = directForm1 (c, x, s[0], s[1], s[2], s[3]);
    s = {x, s[0], y, s[2]};
    return static_cast<float> (y);
}

class EqBandStereo : public ComponentBase<Stereo<float>>
{
public:
    Settings settings;
    std::array<double, 5> coeffs{1.0, 0.0, 0.0, 0.0, 0.0}; // b0, b1, b2, a1, a2 over a0
    std::array<double, 4> leftState{};                     // x1, x2, y1, y2
    std::array<double, 4> rightState{};

    Stereo<float> process (Stereo<float> x) override
    {
        const float l = tick (coeffs, leftState, x.left);
        const float r = tick (coeffs, rightState, x.right);
        return {l, r};
    }

    void update() override { coeffs = calcCoeffs5 (settings, sampleRate); }

    void reset (float newSampleRate) override
    {
        sampleRate = newSampleRate;
        leftState = {};
        rightState = {};
        update();
    }
};

// Block form of second.process (first.process (x)) for samples 0 .. n - 1 (in
// and out may be the same arrays), for an owner whose filters may meet
// non-finite values, from an external input or an overflow: those would stay
// in the histories for good, so an output pair that is not finite resets both
// bands and becomes {0, 0}. Each band runs both channels over a stretch in its
// own loop, which keeps its coefficients and states in registers; after a
// reset the first band runs again from the next sample.
inline void processInSeriesClearingNonFinite (EqBandStereo& first, EqBandStereo& second, const float* inLeft,
                                              const float* inRight, float* outLeft, float* outRight,
                                              std::size_t n)
{
    constexpr std::size_t stretch = 256;
    float midLeft[stretch], midRight[stretch];
    for (std::size_t start = 0; start < n;)
    {
        const std::size_t length = std::min (stretch, n - start);
        {
            const auto c = first.coeffs;
            auto l = first.leftState, r = first.rightState;
            for (std::size_t i = 0; i < length; ++i)
            {
                midLeft[i] = tick (c, l, inLeft[start + i]);
                midRight[i] = tick (c, r, inRight[start + i]);
            }
            first.leftState = l;
            first.rightState = r;
        }
        const auto c = second.coeffs;
        auto l = second.leftState, r = second.rightState;
        std::size_t i = 0;
        for (; i < length; ++i)
        {
            const float yl = tick (c, l, midLeft[i]);
            const float yr = tick (c, r, midRight[i]);
            if (!std::isfinite (yl) || !std::isfinite (yr))
                break;
            outLeft[start + i] = yl;
            outRight[start + i] = yr;
        }
        second.leftState = l;
        second.rightState = r;
        if (i == length)
        {
            start += length;
            continue;
        }
        outLeft[start + i] = 0.0f;
        outRight[start + i] = 0.0f;
        first.reset (first.sampleRate);
        second.reset (second.sampleRate);
        start += i + 1;
    }
}

// Its coefficient pointers start at its own coeffs6, so a copy would read the
// original's coefficients: copying is disabled.
class EqBand6Stereo : public ComponentBase<Stereo<float>>
{
public:
    const double* leftCoeffs = nullptr; // b0, b1, b2, a0, a1, a2
    std::array<double, 4> leftState{};  // x1, x2, y1, y2
    const double* rightCoeffs = nullptr;
    std::array<double, 4> rightState{};
    Settings settings;
    std::array<double, 6> coeffs6{1.0, 0.0, 0.0, 1.0, 0.0, 0.0};

    EqBand6Stereo()
    {
        leftCoeffs = coeffs6.data();
        rightCoeffs = coeffs6.data();
    }
    EqBand6Stereo (const EqBand6Stereo&) = delete;
    EqBand6Stereo& operator= (const EqBand6Stereo&) = delete;

    Stereo<float> process (Stereo<float> x) override
    {
        const float l = tick (leftCoeffs, leftState, x.left);
        const float r = tick (rightCoeffs, rightState, x.right);
        return {l, r};
    }

    void update() override
    {
        coeffs6 =
            calcCoeffs6 (settings.shape, sampleRate, settings.freq, settings.q, gainToA (settings.gainDb));
    }

    // Keeps both states: the band carries on from where it was.
    void reset (float newSampleRate) override
    {
        sampleRate = newSampleRate;
        update();
    }

private:
    static float tick (const double* c, std::array<double, 4>& s, float in)
    {
        const double x = in;
        double t = c[1] * s[0];
        t = std::fma (c[0], x, t);
        t = std::fma (c[2], s[1], t);
        t = std::fma (-c[4], s[2], t);
        t = std::fma (-c[5], s[3], t);
        const double y = t / c[3];
        s = {x, s[0], y, s[2]};
        return static_cast<float> (y);
    }
};
} // namespace Zorv::Biquad
