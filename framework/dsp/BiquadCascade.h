#pragma once

// N second-order sections in series on one stereo signal:
//   H(z) = prod over k of (b0k + b1k z^-1 + b2k z^-2) / (1 + a1k z^-1 + a2k z^-2)
// Each section is the direct form I of EqBandStereo, and consecutive sections
// share their delay elements: the output history of one section is the input
// history of the next, 2N + 2 values per channel.
//
// Every history holds the signal at its true level. Normalising each section by
// its b0 instead (one gain multiplication at the end) saves one multiplication
// per section, but it stores the signal scaled by 1 / b0 per section: a settled
// low-pass at 20 Hz then holds values 10^5 times too large, which burst out when
// the coefficients change, and b0 = 0 cannot be represented at all.

#include "core/ComponentBase.h"
#include "core/Sample.h"
#include "dsp/Biquad.h"
#include "dsp/BiquadDesign.h"

#include <array>
#include <cstddef>

namespace Zorv::Biquad
{
// Per section {b0, b1, b2, a1, a2} divided by a0; the initial value passes the signal.
template <std::size_t N>
using CascadeCoeffs = std::array<std::array<float, 5>, N>;

template <std::size_t N>
CascadeCoeffs<N> calcCascadeCoeffs (const std::array<Settings, N>& settings, float sampleRate)
{
    CascadeCoeffs<N> c;
    for (std::size_t k = 0; k < N; ++k)
        c[k] = calcCoeffs5 (settings[k], sampleRate);
    return c;
}

// Keeps the base's reset: it stores the rate and recomputes the coefficients;
// nothing clears the histories after construction.
template <std::size_t N>
class Cascade : public ComponentBase<Stereo<float>>
{
public:
    std::array<Settings, N> settings{};
    CascadeCoeffs<N> coeffs = passThrough();
    std::array<float, 2 * N + 2> leftHistory{}; // (z1, z2) of the input, then of each section's output
    std::array<float, 2 * N + 2> rightHistory{};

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
        c.fill ({1.0f, 0.0f, 0.0f, 0.0f, 0.0f});
        return c;
    }

    float run (std::array<float, 2 * N + 2>& h, float x) const
    {
        float v = x;
        for (std::size_t k = 0; k < N; ++k)
        {
            const float in1 = h[2 * k];
            const float in2 = h[2 * k + 1];
            const float y = directForm1 (coeffs[k], v, in1, in2, h[2 * k + 2], h[2 * k + 3]);
            h[2 * k] = v;
            h[2 * k + 1] = in1;
            v = y;
        }
        h[2 * N + 1] = h[2 * N];
        h[2 * N] = v;
        return v;
    }
};
} // namespace Zorv::Biquad
