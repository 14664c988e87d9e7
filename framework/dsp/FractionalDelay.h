#pragma once

// Fractional delay by 4-point Lagrange interpolation:
//   H(z) = z^-(d - 1) (h0 + h1 z^-1 + h2 z^-2 + h3 z^-3),  d = int(t), b = t - d + 1,
//   hk = prod over j != k of (b - j) / (k - j),
// a delay of exactly t samples (at least one). Mod swings the delay of each
// channel with a sine LFO between 0 and twice a depth.

#include "basics/ComponentBase.h"
#include "basics/Math.h"
#include "basics/Sample.h"
#include "dsp/Glide.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace Zorv::Delay
{
// The ring is stored twice in a row, so the four taps are always one contiguous
// run: with intDelay in 1 .. Size - 3 the read position lies in 3 .. 2 Size - 2.
template <int Size, typename T, int Taps>
class ShortFract : public ComponentBase<T>
{
    static_assert (Taps == 4, "the interpolation is 4-point Lagrange");

public:
    // Longest delay whose oldest tap is still in the ring.
    static constexpr std::int32_t maxIntDelay = Size - (Taps - 1);

    std::array<float, Taps> weights{0.0f, 1.0f, 0.0f, 0.0f};
    std::array<T, 2 * Size> ring{};
    float delayMs = 0.0f;
    std::int32_t writeIndex = 0;
    std::int32_t intDelay = 1;

    T process (T x) override
    {
        const std::int32_t w = writeIndex;
        const std::int32_t next = w + 1 > Size - 1 ? 0 : w + 1;
        const std::int32_t r = next - intDelay + Size;
        ring[w] = x;
        ring[w + Size] = x;
        writeIndex = next;
        T y = 0;
        y = std::fma (weights[0], ring[r], y);
        y = std::fma (weights[1], ring[r - 1], y);
        y = std::fma (weights[2], ring[r - 2], y);
        return std::fma (weights[3], ring[r - 3], y);
    }

    // The delay is clamped to the ring at every rate; a delay below one sample
    // or not a number gives one sample.
    void update() override
    {
        double t = static_cast<double> (delayMs * this->sampleRate) * 0.001;
        if (!(t >= 1.0))
            t = 1.0;
        t = std::min (t, static_cast<double> (maxIntDelay));
        intDelay = Math::saturatingCast<std::int32_t> (t);
        const auto f = static_cast<float> (t - intDelay);
        const auto b = static_cast<float> (static_cast<double> (f) + 1.0);
        weights[0] = -(b - 1.0f) * (b - 2.0f) * (b - 3.0f) / 6.0f;
        weights[1] = b * (b - 2.0f) * (b - 3.0f) / 2.0f;
        weights[2] = -b * (b - 1.0f) * (b - 3.0f) / 2.0f;
        weights[3] = b * (b - 1.0f) * (b - 2.0f) / 6.0f;
    }

    // Clears both copies of the ring; writeIndex stays where it is.
    void reset (float newSampleRate) override
    {
        this->sampleRate = newSampleRate;
        ring.fill (T (0));
        update();
    }
};

class Mod : public ComponentBase<Stereo<float>>
{
    static constexpr double twoPi = static_cast<double> (2 * Math::pi);
    // The sum of the time steps over a period rounds by up to half a step's
    // relative rounding per sample: at most 8.5e-10 of the period at 0.1 Hz and
    // 1.536 MHz. A period of a whole number of samples thus ends on its last
    // sample, and any other period less than 0.02 samples early.
    static constexpr double periodEnd = 1.0 - 1e-9;

public:
    using Line = ShortFract<138240, float, 4>;

    Line left;
    Line right;
    float lfoDepth = 0.0f; // s
    float depthCurrent = 0.0f;
    float depthGlide = 0.0f;
    float lfoPhase = 0.0f; // rad
    float phaseCurrent = 0.0f;
    float phaseGlide = 0.0f;
    float lfoFreq = 0.25f; // Hz
    float freqCurrent = 0.25f;
    float freqGlide = 0.0f;
    float depthPercent = 25.0f;
    float phaseDegrees = 90.0f;
    // The LFO clock is double: in float, 1 / rate added to a time of several
    // seconds rounds by up to a fifth of a step at 384 kHz, and the LFO drifts
    // off its rate by a tenth on average.
    double timeStep = 1.0; // s
    double lfoTime = 0.0;  // s within the current period

    Stereo<float> process (Stereo<float> x) override
    {
        depthCurrent = detail::glideStep (depthCurrent, lfoDepth, depthGlide);
        freqCurrent = detail::glideStep (freqCurrent, lfoFreq, freqGlide);
        phaseCurrent = detail::glideStep (phaseCurrent, lfoPhase, phaseGlide);
        // The angle lies within one period, where a double product is exact to
        // far below the float it is rounded to.
        const double cycles = static_cast<double> (freqCurrent) * lfoTime;
        const auto angle = static_cast<float> (twoPi * cycles);
        lfoTime += timeStep;
        if (lfoTime * static_cast<double> (freqCurrent) >= periodEnd)
            lfoTime = 0.0;
        left.delayMs = (Math::sin (angle) + 1.0f) * depthCurrent * 1000.0f;
        left.update();
        right.delayMs = (Math::sin (angle + phaseCurrent) + 1.0f) * depthCurrent * 1000.0f;
        right.update();
        const float l = left.process (x.left);
        const float r = right.process (x.right);
        return {l, r};
    }

    // Does nothing unless the rate is positive and finite. Settings that are not a
    // number fall back to no depth, no phase offset and the slowest LFO; the
    // depth is limited to what the lines hold at this rate and the LFO to
    // Nyquist, so that no gliding value ever leaves the finite range.
    void update() override
    {
        if (!(sampleRate > 0.0f) || std::isinf (sampleRate))
            return;
        const float depth = depthPercent * 90.0f / 2000000.0f / lfoFreq;
        const float maxDepth = static_cast<float> (Line::maxIntDelay) / (2.0f * sampleRate);
        lfoDepth = std::isnan (depth) ? 0.0f : std::clamp (depth, 0.0f, maxDepth);
        const auto phase = static_cast<float> (static_cast<Math::Quad> (phaseDegrees) * Math::pi / 180);
        lfoPhase = std::isfinite (phase) ? phase : 0.0f;
        timeStep = 1.0 / static_cast<double> (sampleRate);
        if (!(static_cast<double> (lfoFreq) >= 0.1))
            lfoFreq = 0.1f;
        lfoFreq = std::min (lfoFreq, 0.5f * sampleRate);
        const float glide = detail::glideCoefficient (sampleRate);
        depthGlide = glide;
        phaseGlide = glide;
        freqGlide = glide;
    }

    // Clears both lines; the LFO, the gliding values, the time step and the
    // glide coefficients carry on until the owner's update().
    void reset (float newSampleRate) override
    {
        sampleRate = newSampleRate;
        left.reset (newSampleRate);
        right.reset (newSampleRate);
    }
};
} // namespace Zorv::Delay
