#pragma once

#include "core/ComponentBase.h"
#include "dsp/Math.h"
#include "dsp/StereoComponent.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace Zorv
{
// Sliding-window RMS for side chains, reading 1.0 for a full-scale sine. The
// window is set in windowMs, up to capacityMs at the highest DSP rate (1.536 MHz).
template <int capacityMs>
class ShortRmsSensorMono : public ComponentBase<float>
{
public:
    static constexpr std::int32_t capacity = capacityMs * 1536;
    static_assert (capacityMs >= 1);

    float squares[capacity] = {};
    float windowMs = 0.0f;
    float squareSum = 0.0f;
    std::int32_t writeIndex = 0;
    std::int32_t windowLength = 1; // 1 .. capacity

    float process (float x) override
    {
        float q = x * x;
        if (std::isnan (q))
            q = 0.0f;
        const std::int32_t i = writeIndex;
        squareSum += q - squares[i];
        squares[i] = q;
        freshSum += q;
        if (i + 1 < windowLength)
            writeIndex = i + 1;
        else
            startPass();
        const float r = Math::sqrt (2.0f * squareSum / static_cast<float> (windowLength));
        return std::isnan (r) ? 0.0f : r;
    }

    // A window that would not fit the ring (rates above 1.536 MHz) is cut to it;
    // one shorter than a sample is one sample.
    void update() override
    {
        const double n =
            Math::floor (static_cast<double> (windowMs) * 0.001 * static_cast<double> (sampleRate));
        const auto length = std::clamp<std::int32_t> (Math::saturatingCast<std::int32_t> (n), 1, capacity);
        if (length == windowLength)
            return;
        windowLength = length;
        squareSum = 0.0f;
        freshSum = 0.0f;
        writeIndex = 0;
        std::fill (std::begin (squares), std::end (squares), 0.0f);
    }

private:
    // The squares written since the window position last wrapped. When it wraps
    // they are exactly the window's contents, so the running sum is replaced by
    // them: rounding cannot pile up over a long stream, and after silence the
    // reading falls to exactly 0.
    float freshSum = 0.0f;

    void startPass()
    {
        writeIndex = 0;
        squareSum = freshSum;
        freshSum = 0.0f;
    }
};

template <int capacityMs>
class ShortRmsSensorStereo : public StereoComponent<float, ShortRmsSensorMono<capacityMs>>
{
};
} // namespace Zorv
