#pragma once

// One-pole filters with w = 2 pi cutoff / sampleRate (no prewarping),
// c = w / (w + 1) and a = 1 / (w + 1) = 1 - c:
//   LowPass          H(z) = c / (1 - (1 - c) z^-1)
//   LowPassAveraged  H(z) = (c / 2) (1 + z^-1) / (1 - (1 - c) z^-1)
//   HighPass         H(z) = a (1 - z^-1) / (1 - a z^-1)
// A low-pass and a high-pass of one cut-off share their pole and add up to the input.
// The coefficient and the history are doubles: in float, a high-pass at 20 Hz
// and 1.536 MHz loses the small steps of its input and passes a little DC.

#include "basics/ComponentBase.h"
#include "basics/Math.h"
#include "basics/Sample.h"

#include <algorithm>
#include <cmath>

namespace Zorv::FirstOrder
{
enum class Shape
{
    LowPass = 1,
    LowPassAveraged = 2,
    HighPass = 3,
};

// Highest w a design uses: 0.49 of the rate.
inline constexpr double maxOmega = 0.98 * static_cast<double> (Math::pi);

template <Shape S>
class Filter : public ComponentBase<float>
{
public:
    float cutoff = 1000.0f; // Hz
    double coef = 0.0;      // c for the low-passes, a for the high-pass
    double y1 = 0.0;
    double x1 = 0.0;

    float process (float in) override
    {
        const double x = in;
        double y;
        if constexpr (S == Shape::LowPass)
            y = std::fma (coef, x, (1.0 - coef) * y1);
        else if constexpr (S == Shape::LowPassAveraged)
            y = std::fma (0.5 * coef, x + x1, (1.0 - coef) * y1);
        else
            y = coef * ((x + y1) - x1);
        y1 = y;
        x1 = x;
        return static_cast<float> (y);
    }

    // Leaves the coefficient as it is while the rate is not positive or w is not
    // a number; w stays between 0 and just below Nyquist.
    void update() override
    {
        if (!(sampleRate > 0.0f))
            return;
        const auto w0 = static_cast<double> (2 * Math::pi * static_cast<Math::Quad> (cutoff) /
                                             static_cast<Math::Quad> (sampleRate));
        if (std::isnan (w0))
            return;
        const double w = std::clamp (w0, 0.0, maxOmega);
        coef = S == Shape::HighPass ? 1.0 / (w + 1.0) : w / (w + 1.0);
    }

    void reset (float newSampleRate) override
    {
        y1 = 0.0;
        x1 = 0.0;
        sampleRate = newSampleRate;
        update();
    }
};

// Not a StereoComponent: the pair holds the one cut-off that update() hands to
// both channels, and its reset leaves that copy to the owner's next update().
template <Shape S>
class StereoFilter : public ComponentBase<Stereo<float>>
{
public:
    Filter<S> left;
    Filter<S> right;
    float cutoff = 1000.0f;

    Stereo<float> process (Stereo<float> x) override
    {
        const float l = left.process (x.left);
        const float r = right.process (x.right);
        return {l, r};
    }

    void update() override
    {
        left.cutoff = cutoff;
        right.cutoff = cutoff;
        left.update();
        right.update();
    }

    void reset (float newSampleRate) override
    {
        left.reset (newSampleRate);
        right.reset (newSampleRate);
    }

    // Forgets the signal, keeps the design: for owners that recover from an
    // overflow without a reset.
    void clearHistory() noexcept
    {
        left.x1 = left.y1 = 0.0;
        right.x1 = right.y1 = 0.0;
    }
};
} // namespace Zorv::FirstOrder
