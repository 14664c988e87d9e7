#pragma once

#include "basics/Sample.h"
#include "dsp/Biquad.h"
#include "dsp/StereoLanes.h"

#include <array>
#include <cstddef>
#include <utility>

// The tape echo's high-pass and low-pass in series for a block loop, their
// coefficients and states held by the loop: in scalars, or with both channels
// in the two lanes of one register where the CPU has stereo lanes. Both give
// the bits of EqBandStereo's process(): the same operations in the same order.
namespace TapeEcho
{
class ScalarFilters
{
public:
    ScalarFilters (const Zorv::Biquad::EqBandStereo& highPass, const Zorv::Biquad::EqBandStereo& lowPass)
        : highCoeffs (highPass.coeffs), lowCoeffs (lowPass.coeffs), highLeft (highPass.leftState),
          highRight (highPass.rightState), lowLeft (lowPass.leftState), lowRight (lowPass.rightState)
    {
    }

    Zorv::Stereo<float> process (float left, float right)
    {
        using Zorv::Biquad::tick;
        return {tick (lowCoeffs, lowLeft, tick (highCoeffs, highLeft, left)),
                tick (lowCoeffs, lowRight, tick (highCoeffs, highRight, right))};
    }

    // process() for n samples of each channel in place.
    void run (float* left, float* right, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i)
        {
            const auto z = process (left[i], right[i]);
            left[i] = z.left;
            right[i] = z.right;
        }
    }

    void store (Zorv::Biquad::EqBandStereo& highPass, Zorv::Biquad::EqBandStereo& lowPass) const
    {
        highPass.leftState = highLeft;
        highPass.rightState = highRight;
        lowPass.leftState = lowLeft;
        lowPass.rightState = lowRight;
    }

private:
    const std::array<double, 5> highCoeffs;
    const std::array<double, 5> lowCoeffs;
    std::array<double, 4> highLeft, highRight, lowLeft, lowRight;
};

#if defined(ZORV_STEREO_LANES)
// For a loop in a ZORV_LANES_TARGET function, into which it inlines.
template <typename L>
class LaneFilters
{
    using D = typename L::Doubles;

    struct Section
    {
        D b0, b1, b2, na1, na2; // a1 and a2 negated, as directForm1() applies them
        D x1, x2, y1, y2;
    };

public:
    [[gnu::always_inline]] LaneFilters (const Zorv::Biquad::EqBandStereo& highPass,
                                        const Zorv::Biquad::EqBandStereo& lowPass)
        : high (sectionOf (highPass)), low (sectionOf (lowPass))
    {
    }

    // The low-pass takes the high-pass's output rounded to float, as in
    // process() on floats.
    [[gnu::always_inline]] Zorv::Stereo<float> process (float left, float right)
    {
        const D highOut = tick (high, L::toDoubles (L::setFloats (left, right)));
        const D lowOut = tick (low, L::toDoubles (L::toFloats (highOut)));
        return {static_cast<float> (L::left (lowOut)), static_cast<float> (L::right (lowOut))};
    }

    // Two samples a turn, the second with the newer and older history values
    // in each other's places, so that they stay where they are rather than
    // moving along at every sample.
    [[gnu::always_inline]] void run (float* left, float* right, std::size_t n)
    {
        std::size_t i = 0;
        for (; i + 2 <= n; i += 2)
        {
            runSample (left + i, right + i, high.x1, high.x2, high.y1, high.y2, low.x1, low.x2, low.y1,
                       low.y2);
            runSample (left + i + 1, right + i + 1, high.x2, high.x1, high.y2, high.y1, low.x2, low.x1,
                       low.y2, low.y1);
        }
        if (i < n)
        {
            runSample (left + i, right + i, high.x1, high.x2, high.y1, high.y2, low.x1, low.x2, low.y1,
                       low.y2);
            std::swap (high.x1, high.x2);
            std::swap (high.y1, high.y2);
            std::swap (low.x1, low.x2);
            std::swap (low.y1, low.y2);
        }
    }

    [[gnu::always_inline]] void store (Zorv::Biquad::EqBandStereo& highPass,
                                       Zorv::Biquad::EqBandStereo& lowPass) const
    {
        storeSection (high, highPass);
        storeSection (low, lowPass);
    }

private:
    Section high, low;

    [[gnu::always_inline]] static Section sectionOf (const Zorv::Biquad::EqBandStereo& band)
    {
        const auto& c = band.coeffs;
        const auto& l = band.leftState;
        const auto& r = band.rightState;
        return {L::splat (c[0]),     L::splat (c[1]),     L::splat (c[2]),
                L::splat (-c[3]),    L::splat (-c[4]),    L::set (l[0], r[0]),
                L::set (l[1], r[1]), L::set (l[2], r[2]), L::set (l[3], r[3])};
    }

    [[gnu::always_inline]] static void storeSection (const Section& s, Zorv::Biquad::EqBandStereo& band)
    {
        band.leftState = {L::left (s.x1), L::left (s.x2), L::left (s.y1), L::left (s.y2)};
        band.rightState = {L::right (s.x1), L::right (s.x2), L::right (s.y1), L::right (s.y2)};
    }

    // process() on the sample at left and right, with each section's history
    // where the arguments say; the older values are overwritten by the new.
    [[gnu::always_inline]] void runSample (float* left, float* right, D& highX1, D& highX2, D& highY1,
                                           D& highY2, D& lowX1, D& lowX2, D& lowY1, D& lowY2)
    {
        const D highOut =
            tickInto (high, L::toDoubles (L::setFloats (*left, *right)), highX1, highX2, highY1, highY2);
        const auto lowOut =
            L::toFloats (tickInto (low, L::toDoubles (L::toFloats (highOut)), lowX1, lowX2, lowY1, lowY2));
        L::storeLeft (left, lowOut);
        L::storeRight (right, lowOut);
    }

    // tick() with the history given apart: x1, y1 the newer values, x2, y2 the
    // older, which x and the result replace.
    [[gnu::always_inline]] static D tickInto (const Section& s, D x, const D& x1, D& x2, const D& y1, D& y2)
    {
        const D y =
            L::fma (s.na2, y2, L::fma (s.na1, y1, L::fma (s.b2, x2, L::fma (s.b0, x, L::mul (s.b1, x1)))));
        x2 = x;
        y2 = y;
        return y;
    }

    // directForm1()'s order: b1 x1, then b0 x, b2 x2, -a1 y1, -a2 y2 fused in turn.
    [[gnu::always_inline]] static D tick (Section& s, D x)
    {
        const D y = L::fma (s.na2, s.y2,
                            L::fma (s.na1, s.y1, L::fma (s.b2, s.x2, L::fma (s.b0, x, L::mul (s.b1, s.x1)))));
        s.x2 = s.x1;
        s.x1 = x;
        s.y2 = s.y1;
        s.y1 = y;
        return y;
    }
};
#endif
} // namespace TapeEcho
