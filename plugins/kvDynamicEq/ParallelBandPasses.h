#pragma once

#include "dsp/Biquad.h"
#include "dsp/PeakSensors.h"
#include "dsp/StereoLanes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

// The block form of stereo band filters that all filter the same input, each
// followed by a peak sensor without a hold: the bands' recurrences run in one
// loop, so that they overlap. Each filter takes the steps of Biquad::tick in
// its order and each sensor those of its own block form, so the outputs and
// the states are those of the bands' and the sensors' process().
//
// Where the CPU has stereo lanes (dsp/StereoLanes.h), a band's two channels
// share the lanes of one register, and its sensor's envelopes are formed in
// the filters' loop as PeakHoldSensorStereo's filter follower forms them and
// kept through it; elsewhere the filters run in scalars and the sensors
// after them.
template <int numBands, int ringSize, std::size_t rowLength>
class ParallelBandPasses
{
public:
    using Sensor = Zorv::PeakHoldSensorStereo<ringSize>;
    // Arrays of rows of rowLength samples: one register addresses them all.
    using Rows = float (*)[rowLength];

    // Runs bands[k] and then *sensors[k] (both of whose holdSamples must be 0)
    // over samples 0 .. n - 1 of the input, for k < numBands: band k's
    // outputs go to out[2k] (left) and out[2k + 1] (right), its sensor's to
    // levels[2k] and levels[2k + 1].
    [[gnu::always_inline]] static void process (Zorv::Biquad::EqBandStereo* bands, Sensor* const* sensors,
                                                const float* inLeft, const float* inRight, Rows out,
                                                Rows levels, std::size_t n)
    {
#if defined(ZORV_STEREO_LANES)
        if (Zorv::Lanes::available())
        {
            for (std::size_t start = 0; start < n; start += stretch)
            {
                const std::size_t length = std::min (stretch, n - start);
                processStretchInLanes (bands, sensors, inLeft, inRight, out, levels, start, length);
                // A sensor keeps the stretch's envelopes if they are all
                // finite; one whose envelope left the finite range runs the
                // stretch again in its own checked form, from where it was.
                for (int k = 0; k < numBands; ++k)
                {
                    float* const l = levels[2 * k] + start;
                    float* const r = levels[2 * k + 1] + start;
                    if (!Sensor::FilterFollower::keepIfAllFinite (*sensors[k], l, r, length))
                        sensors[k]->processBlock (out[2 * k] + start, out[2 * k + 1] + start, l, r, length);
                }
            }
            return;
        }
#endif
        processInScalars (bands, sensors, inLeft, inRight, out, levels, n);
    }

    // The form for a CPU without stereo lanes.
    [[gnu::always_inline]] static void processInScalars (Zorv::Biquad::EqBandStereo* bands,
                                                         Sensor* const* sensors, const float* inLeft,
                                                         const float* inRight, Rows out, Rows levels,
                                                         std::size_t n)
    {
        std::array<double, lanes> b0, b1, b2, negA1, negA2, x1, x2, y1, y2;
        for (int k = 0; k < numBands; ++k)
        {
            const auto& c = bands[k].coeffs;
            const std::array<double, 4>* states[2]{&bands[k].leftState, &bands[k].rightState};
            for (int channel = 0; channel < 2; ++channel)
            {
                const auto j = static_cast<std::size_t> (2 * k + channel);
                b0[j] = c[0];
                b1[j] = c[1];
                b2[j] = c[2];
                negA1[j] = -c[3];
                negA2[j] = -c[4];
                const auto& s = *states[channel];
                x1[j] = s[0];
                x2[j] = s[1];
                y1[j] = s[2];
                y2[j] = s[3];
            }
        }
        for (std::size_t i = 0; i < n; ++i)
        {
            const double x[2]{inLeft[i], inRight[i]};
#pragma GCC unroll 16
            for (std::size_t j = 0; j < lanes; ++j)
            {
                double t = b1[j] * x1[j];
                t = std::fma (b0[j], x[j % 2], t);
                t = std::fma (b2[j], x2[j], t);
                t = std::fma (negA1[j], y1[j], t);
                const double y = std::fma (negA2[j], y2[j], t);
                x2[j] = x1[j];
                x1[j] = x[j % 2];
                y2[j] = y1[j];
                y1[j] = y;
                out[j][i] = static_cast<float> (y);
            }
        }
        for (int k = 0; k < numBands; ++k)
        {
            const auto l = static_cast<std::size_t> (2 * k), r = l + 1;
            bands[k].leftState = {x1[l], x2[l], y1[l], y2[l]};
            bands[k].rightState = {x1[r], x2[r], y1[r], y2[r]};
            sensors[k]->processBlock (out[l], out[l + 1], levels[l], levels[l + 1], n);
        }
    }

#if defined(ZORV_STEREO_LANES)
    // One stretch of process() in stereo lanes, for a CPU that has them: the
    // filters' feed-forward parts b0 x + b1 x1 + b2 x2 in a pass of their
    // own, off the chains, then the recurrences with the sensors' envelopes,
    // which the sensors do not keep yet. Never inlined: in the caller's
    // flattened block form the loop's states would compete for registers
    // with everything else and be spilled.
    ZORV_LANES_TARGET [[gnu::noinline]] static void
    processStretchInLanes (Zorv::Biquad::EqBandStereo* bands, Sensor* const* sensors, const float* inLeft,
                           const float* inRight, Rows out, Rows levels, std::size_t start, std::size_t length)
    {
        using L = Zorv::Lanes::Native;
        using D = typename L::Doubles;
        using F = typename L::Floats;
        alignas (16) double feed[numBands][2 * stretch];
        {
            D b0[numBands], b1[numBands], b2[numBands], x1[numBands], x2[numBands];
            for (int k = 0; k < numBands; ++k)
            {
                const auto& c = bands[k].coeffs;
                const auto& sl = bands[k].leftState;
                const auto& sr = bands[k].rightState;
                b0[k] = L::splat (c[0]);
                b1[k] = L::splat (c[1]);
                b2[k] = L::splat (c[2]);
                x1[k] = L::set (sl[0], sr[0]);
                x2[k] = L::set (sl[1], sr[1]);
            }
            for (std::size_t i = 0; i < length; ++i)
            {
                const D x = L::toDoubles (L::setFloats (inLeft[start + i], inRight[start + i]));
                for (int k = 0; k < numBands; ++k)
                {
                    L::store (feed[k] + 2 * i,
                              L::fma (b2[k], x2[k], L::fma (b0[k], x, L::mul (b1[k], x1[k]))));
                    x2[k] = x1[k];
                    x1[k] = x;
                }
            }
            for (int k = 0; k < numBands; ++k)
            {
                double a[2], b[2];
                L::store (a, x1[k]);
                L::store (b, x2[k]);
                bands[k].leftState[0] = a[0];
                bands[k].leftState[1] = b[0];
                bands[k].rightState[0] = a[1];
                bands[k].rightState[1] = b[1];
            }
        }

        D negA1[numBands], negA2[numBands], y1[numBands], y2[numBands];
        F coef[numBands], rest[numBands], envelope[numBands];
        for (int k = 0; k < numBands; ++k)
        {
            const auto& c = bands[k].coeffs;
            const auto& sl = bands[k].leftState;
            const auto& sr = bands[k].rightState;
            negA1[k] = L::splat (-c[3]);
            negA2[k] = L::splat (-c[4]);
            y1[k] = L::set (sl[2], sr[2]);
            y2[k] = L::set (sl[3], sr[3]);
            const auto& sensor = *sensors[k];
            coef[k] = L::setFloats (sensor.left.releaseCoef, sensor.right.releaseCoef);
            rest[k] = L::setFloats (1.0f - sensor.left.releaseCoef, 1.0f - sensor.right.releaseCoef);
            envelope[k] = L::setFloats (sensor.left.envelope, sensor.right.envelope);
        }
        // Two bands at a time: their states and coefficients fit the
        // registers, and their four chains still overlap. Each envelope as
        // PeakSensorMono::followUnchecked forms it.
        for (int group = 0; group < numBands; group += 2)
            for (std::size_t i = start; i < start + length; ++i)
                for (int k = group; k < std::min (group + 2, numBands); ++k)
                {
                    const D y = L::fma (negA2[k], y2[k],
                                        L::fma (negA1[k], y1[k], L::load (feed[k] + 2 * (i - start))));
                    y2[k] = y1[k];
                    y1[k] = y;
                    const F o = L::toFloats (y);
                    L::storeLeft (out[2 * k] + i, o);
                    L::storeRight (out[2 * k + 1] + i, o);
                    const F a = L::abs (o);
                    envelope[k] = L::greaterOr (a, L::fma (coef[k], envelope[k], L::mul (rest[k], a)));
                    L::storeLeft (levels[2 * k] + i, envelope[k]);
                    L::storeRight (levels[2 * k + 1] + i, envelope[k]);
                }
        for (int k = 0; k < numBands; ++k)
        {
            double a[2], b[2];
            L::store (a, y1[k]);
            L::store (b, y2[k]);
            bands[k].leftState[2] = a[0];
            bands[k].leftState[3] = b[0];
            bands[k].rightState[2] = a[1];
            bands[k].rightState[3] = b[1];
        }
    }
#endif

private:
    static constexpr std::size_t lanes = 2 * numBands; // band k's left in lane 2k, its right in 2k + 1
    static constexpr std::size_t stretch = 128;
};
