#pragma once

// N second-order sections in series on one stereo signal:
//   H(z) = prod over k of (b0k + b1k z^-1 + b2k z^-2) / (1 + a1k z^-1 + a2k z^-2)
// Each section is the direct form I of EqBandStereo, with its own history
// (x1, x2, y1, y2) in double, and hands its output on as a float: the cascade
// equals a chain of EqBandStereo bit for bit. Its history keeps its output in
// double, since a pole near DC needs it, while the next section's input history
// holds that output rounded: one shared history could not hold both.
//
// Every history holds the signal at its true level. Normalising each section by
// its b0 instead (one gain multiplication at the end) saves one multiplication
// per section, but it stores the signal scaled by 1 / b0 per section: a settled
// low-pass at 20 Hz then holds values 10^5 times too large, which burst out when
// the coefficients change, and b0 = 0 cannot be represented at all.

#include "basics/ComponentBase.h"
#include "basics/Sample.h"
#include "dsp/Biquad.h"
#include "dsp/BiquadDesign.h"

#include <array>
#include <cstddef>

namespace Zorv::Biquad
{
// Per section {b0, b1, b2, a1, a2} divided by a0; the initial value passes the signal.
template <std::size_t N>
using CascadeCoeffs = std::array<std::array<double, 5>, N>;

template <std::size_t N>
CascadeCoeffs<N> calcCascadeCoeffs (const std::array<Settings, N>& settings, float sampleRate)
{
    CascadeCoeffs<N> c;
    for (std::size_t k = 0; k < N; ++k)
        c[k] = calcCoeffs5 (settings[k], sampleRate);
    return c;
}

// Keeps the base's reset: it stores the rate and recomputes the coefficients;
// only clearHistory() clears the histories after construction.
template <std::size_t N>
class Cascade : public ComponentBase<Stereo<float>>
{
public:
    std::array<Settings, N> settings{};
    CascadeCoeffs<N> coeffs = passThrough();
    std::array<std::array<double, 4>, N> leftHistory{}; // per section x1, x2, y1, y2
    std::array<std::array<double, 4>, N> rightHistory{};

    // Forgets the signal, keeps the design: for owners that recover from an
    // overflow without a reset.
    void clearHistory() noexcept
    {
        leftHistory = {};
        rightHistory = {};
    }

    Stereo<float> process (Stereo<float> x) override
    {
        const float l = run (leftHistory, x.left);
        const float r = run (rightHistory, x.right);
        return {l, r};
    }

    void update() override { coeffs = calcCascadeCoeffs (settings, sampleRate); }

private:
    static CascadeCoeffs<N> passThrough()
    {
        CascadeCoeffs<N> c;
        c.fill ({1.0, 0.0, 0.0, 0.0, 0.0});
        return c;
    }

    float run (std::array<std::array<double, 4>, N>& h, float x) const
    {
        float v = x;
        for (std::size_t k = 0; k < N; ++k)
            v = tick (coeffs[k], h[k], v);
        return v;
    }
};
} // namespace Zorv::Biquad
