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
#include "dsp/AllFinite.h"
#include "dsp/BiquadDesign.h"
#include "dsp/StereoLanes.h"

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

// A follower for processInSeriesClearingNonFinite that runs nothing beside the bands.
struct NoFollower
{
    struct Pass
    {
        void step (std::size_t, float, float) {}
        bool keepIfFinite (std::size_t, std::size_t) { return true; }
        void keep() {}
    };
    Pass unchecked() { return {}; }
    Pass checked() { return {}; }

    template <typename L>
    struct LanesPass
    {
        void step (std::size_t, typename L::Floats) {}
        bool keepIfFinite (std::size_t, std::size_t) { return true; }
    };
    template <typename L>
    LanesPass<L> uncheckedLanes()
    {
        return {};
    }
};

namespace detail
{
constexpr std::size_t inSeriesStretch = 128;

// One channel's inputs to a section over a stretch, after its two previous
// ones from the state: x[i], x[i + 1], x[i + 2] are sample i's x2, x1, x.
struct SectionInputs
{
    double x[inSeriesStretch + 2];

    void start (const std::array<double, 4>& state)
    {
        x[0] = state[1];
        x[1] = state[0];
    }
};

// directForm1() with the inputs read from a stretch's array: only the outputs
// y1 and y2 are carried from one sample to the next.
inline double directForm1At (const std::array<double, 5>& c, const double* x, std::size_t i, double y1,
                             double y2)
{
    return directForm1 (c, x[i + 2], x[i + 1], x[i], y1, y2);
}

// One channel's inputs to first over a stretch, x, x1 and x2 each in an
// array of its own: the compiler cannot tell that they hold the same samples
// and does not carry x1 and x2 from one sample to the next in registers.
struct FirstInputs
{
    double x[inSeriesStretch], x1[inSeriesStretch], x2[inSeriesStretch];

    FirstInputs (const std::array<double, 4>& state, const float* in, std::size_t length)
    {
        x1[0] = state[0];
        x2[0] = state[1];
        x2[1] = state[0];
        for (std::size_t i = 0; i < length; ++i)
            x[i] = in[i];
        for (std::size_t i = 1; i < length; ++i)
            x1[i] = in[i - 1];
        for (std::size_t i = 2; i < length; ++i)
            x2[i] = in[i - 2];
    }
};

template <typename Follower>
[[gnu::always_inline]] inline bool
inSeriesUnchecked (EqBandStereo& first, EqBandStereo& second, const float* inLeft, const float* inRight,
                   float* outLeft, float* outRight, std::size_t start, std::size_t length, Follower& follower)
{
    if (length == 0)
        return true;
    const FirstInputs firstLeft (first.leftState, inLeft + start, length),
        firstRight (first.rightState, inRight + start, length);
    SectionInputs secondLeft, secondRight;
    secondLeft.start (second.leftState);
    secondRight.start (second.rightState);
    float yl[inSeriesStretch], yr[inSeriesStretch]; // in and out may be the same arrays
    const auto& c1 = first.coeffs;
    const auto& c2 = second.coeffs;
    double l1y1 = first.leftState[2], l1y2 = first.leftState[3], r1y1 = first.rightState[2],
           r1y2 = first.rightState[3], l2y1 = second.leftState[2], l2y2 = second.leftState[3],
           r2y1 = second.rightState[2], r2y2 = second.rightState[3];
    auto pass = follower.unchecked();
    for (std::size_t i = 0; i < length; ++i)
    {
        const double l1 = directForm1 (c1, firstLeft.x[i], firstLeft.x1[i], firstLeft.x2[i], l1y1, l1y2);
        const double r1 = directForm1 (c1, firstRight.x[i], firstRight.x1[i], firstRight.x2[i], r1y1, r1y2);
        l1y2 = l1y1;
        l1y1 = l1;
        r1y2 = r1y1;
        r1y1 = r1;
        secondLeft.x[i + 2] = static_cast<float> (l1);
        secondRight.x[i + 2] = static_cast<float> (r1);
        const double l2 = directForm1At (c2, secondLeft.x, i, l2y1, l2y2);
        const double r2 = directForm1At (c2, secondRight.x, i, r2y1, r2y2);
        l2y2 = l2y1;
        l2y1 = l2;
        r2y2 = r2y1;
        r2y1 = r2;
        const float l = static_cast<float> (l2), r = static_cast<float> (r2);
        yl[i] = l;
        yr[i] = r;
        pass.step (start + i, l, r);
    }
    if (!(allFinite (yl, length) && allFinite (yr, length) && pass.keepIfFinite (start, length)))
        return false;
    const auto firstState = [length] (const FirstInputs& in, double y1, double y2) {
        return std::array<double, 4>{in.x[length - 1], length > 1 ? in.x[length - 2] : in.x1[0], y1, y2};
    };
    const auto secondState = [length] (const SectionInputs& in, double y1, double y2) {
        return std::array<double, 4>{in.x[length + 1], in.x[length], y1, y2};
    };
    first.leftState = firstState (firstLeft, l1y1, l1y2);
    first.rightState = firstState (firstRight, r1y1, r1y2);
    second.leftState = secondState (secondLeft, l2y1, l2y2);
    second.rightState = secondState (secondRight, r2y1, r2y2);
    std::copy_n (yl, length, outLeft + start);
    std::copy_n (yr, length, outRight + start);
    return true;
}

#if defined(ZORV_STEREO_LANES)
// A band's states {x1, x2, y1, y2} from their lanes.
template <typename L>
[[gnu::always_inline]] inline void storeStates (EqBandStereo& band, typename L::Doubles x1,
                                                typename L::Doubles x2, typename L::Doubles y1,
                                                typename L::Doubles y2)
{
    double a[2], b[2], c[2], d[2];
    L::store (a, x1);
    L::store (b, x2);
    L::store (c, y1);
    L::store (d, y2);
    band.leftState = {a[0], b[0], c[0], d[0]};
    band.rightState = {a[1], b[1], c[1], d[1]};
}

// inSeriesUnchecked() with left and right in the two lanes of L's registers,
// one instruction for both channels at every step. The first band's
// feed-forward part b0 x + b1 x1 + b2 x2 is off the chains: a pass of its own
// works it out for the stretch, and the loop carries only that band's outputs.
template <typename L, typename Follower>
[[gnu::always_inline]] inline bool
inSeriesLanes (EqBandStereo& first, EqBandStereo& second, const float* inLeft, const float* inRight,
               float* outLeft, float* outRight, std::size_t start, std::size_t length, Follower& follower)
{
    using D = typename L::Doubles;
    using F = typename L::Floats;
    if (length == 0)
        return true;
    const auto& c1 = first.coeffs;
    const auto& c2 = second.coeffs;
    const auto& fl = first.leftState;
    const auto& fr = first.rightState;
    const auto& sl = second.leftState;
    const auto& sr = second.rightState;
    alignas (16) double feed[2 * inSeriesStretch];
    D x1 = L::set (fl[0], fr[0]), x2 = L::set (fl[1], fr[1]);
    {
        const D b0 = L::splat (c1[0]), b1 = L::splat (c1[1]), b2 = L::splat (c1[2]);
        for (std::size_t i = 0; i < length; ++i)
        {
            const D x = L::toDoubles (L::setFloats (inLeft[start + i], inRight[start + i]));
            L::store (feed + 2 * i, L::fma (b2, x2, L::fma (b0, x, L::mul (b1, x1))));
            x2 = x1;
            x1 = x;
        }
    }
    const D na1 = L::splat (-c1[3]), na2 = L::splat (-c1[4]);
    const D d0 = L::splat (c2[0]), d1 = L::splat (c2[1]), d2 = L::splat (c2[2]), nd3 = L::splat (-c2[3]),
            nd4 = L::splat (-c2[4]);
    D y1 = L::set (fl[2], fr[2]), y2 = L::set (fl[3], fr[3]);
    D u1 = L::set (sl[0], sr[0]), u2 = L::set (sl[1], sr[1]), v1 = L::set (sl[2], sr[2]),
      v2 = L::set (sl[3], sr[3]);
    alignas (16) float out[2 * inSeriesStretch]; // in and out may be the same arrays
    auto pass = follower.template uncheckedLanes<L>();
    for (std::size_t i = 0; i < length; ++i)
    {
        const D y = L::fma (na2, y2, L::fma (na1, y1, L::load (feed + 2 * i)));
        y2 = y1;
        y1 = y;
        const D u = L::toDoubles (L::toFloats (y));
        const D v = L::fma (nd4, v2, L::fma (nd3, v1, L::fma (d2, u2, L::fma (d0, u, L::mul (d1, u1)))));
        u2 = u1;
        u1 = u;
        v2 = v1;
        v1 = v;
        const F o = L::toFloats (v);
        L::storeFloats (out + 2 * i, o);
        pass.step (start + i, o);
    }
    if (!(allFinite (out, 2 * length) && pass.keepIfFinite (start, length)))
        return false;
    storeStates<L> (first, x1, x2, y1, y2);
    storeStates<L> (second, u1, u2, v1, v2);
    Lanes::deinterleave (out, outLeft + start, outRight + start, length);
    return true;
}
#endif

// The same stretch sample by sample with the test.
template <typename Follower>
[[gnu::always_inline]] inline void
inSeriesChecked (EqBandStereo& first, EqBandStereo& second, const float* inLeft, const float* inRight,
                 float* outLeft, float* outRight, std::size_t start, std::size_t length, Follower& follower)
{
    auto pass = follower.checked();
    for (std::size_t i = start; i < start + length; ++i)
    {
        float l = tick (second.coeffs, second.leftState, tick (first.coeffs, first.leftState, inLeft[i]));
        float r = tick (second.coeffs, second.rightState, tick (first.coeffs, first.rightState, inRight[i]));
        if (!std::isfinite (l) || !std::isfinite (r))
        {
            first.reset (first.sampleRate);
            second.reset (second.sampleRate);
            l = r = 0.0f;
        }
        outLeft[i] = l;
        outRight[i] = r;
        pass.step (i, l, r);
    }
    pass.keep();
}

// The stretches of processInSeriesClearingNonFinite() in scalars.
template <typename Follower>
[[gnu::always_inline]] inline void
inSeriesInScalars (EqBandStereo& first, EqBandStereo& second, const float* inLeft, const float* inRight,
                   float* outLeft, float* outRight, std::size_t n, Follower& follower)
{
    for (std::size_t start = 0; start < n; start += inSeriesStretch)
    {
        const std::size_t length = std::min (inSeriesStretch, n - start);
        if (!inSeriesUnchecked (first, second, inLeft, inRight, outLeft, outRight, start, length, follower))
            inSeriesChecked (first, second, inLeft, inRight, outLeft, outRight, start, length, follower);
    }
}

#if defined(ZORV_STEREO_LANES)
// The same with the unchecked stretches in stereo lanes, for a CPU that has
// them. Never inlined: in a caller's flattened block form the loop's states
// would compete for registers with everything else and be spilled.
template <typename Follower>
ZORV_LANES_TARGET [[gnu::noinline]] void
inSeriesInLanes (EqBandStereo& first, EqBandStereo& second, const float* inLeft, const float* inRight,
                 float* outLeft, float* outRight, std::size_t n, Follower& follower)
{
    for (std::size_t start = 0; start < n; start += inSeriesStretch)
    {
        const std::size_t length = std::min (inSeriesStretch, n - start);
        if (!inSeriesLanes<Lanes::Native> (first, second, inLeft, inRight, outLeft, outRight, start, length,
                                           follower))
            inSeriesChecked (first, second, inLeft, inRight, outLeft, outRight, start, length, follower);
    }
}
#endif
} // namespace detail

// Block form of second.process (first.process (x)) for samples 0 .. n - 1 (in
// and out may be the same arrays), for an owner whose filters may meet
// non-finite values, from an external input or an overflow: those would stay
// in the histories for good, so an output pair that is not finite resets both
// bands and becomes {0, 0}.
//
// A follower runs a further recurrence on the outputs in the same loop, so
// that the core overlaps its chain with the bands' (see NoFollower): its
// unchecked() pass steps (i, left, right) with no test of its own for
// non-finite values and keeps its state only from keepIfFinite (start,
// length) when its outputs were finite; its checked() pass is its exact
// per-sample form, kept by keep(). Its uncheckedLanes<L>() pass is its
// unchecked() pass with both channels in the lanes of L's registers, which
// steps (i, filtered).
//
// Each stretch runs the bands and the follower without their tests, the
// tests off the recurrences' chains; a stretch where one would have fired
// runs again from its starting states with them.
//
// Where the CPU has stereo lanes (dsp/StereoLanes.h), the unchecked stretches
// run in them; the scalar form gives the same bits.
template <typename Follower = NoFollower>
[[gnu::always_inline]] inline void
processInSeriesClearingNonFinite (EqBandStereo& first, EqBandStereo& second, const float* inLeft,
                                  const float* inRight, float* outLeft, float* outRight, std::size_t n,
                                  Follower&& follower = {})
{
#if defined(ZORV_STEREO_LANES)
    if (Lanes::available())
    {
        detail::inSeriesInLanes (first, second, inLeft, inRight, outLeft, outRight, n, follower);
        return;
    }
#endif
    detail::inSeriesInScalars (first, second, inLeft, inRight, outLeft, outRight, n, follower);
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
