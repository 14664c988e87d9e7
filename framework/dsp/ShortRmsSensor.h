#pragma once

#include "basics/ComponentBase.h"
#include "basics/Math.h"
#include "dsp/StereoComponent.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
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
        Run run (*this);
        const float sum = run.step (x);
        run.store (*this);
        return reading (sum, windowLength);
    }

    // The changing state in locals, so that a block loop keeps it in
    // registers; step() is process() up to the running sum, reading() the rest.
    struct Run
    {
        float* squares;
        float squareSum, freshSum;
        std::int32_t writeIndex, windowLength;

        explicit Run (ShortRmsSensorMono& s)
            : squares (s.squares), squareSum (s.squareSum), freshSum (s.freshSum), writeIndex (s.writeIndex),
              windowLength (s.windowLength)
        {
        }

        void store (ShortRmsSensorMono& s) const
        {
            s.squareSum = squareSum;
            s.freshSum = freshSum;
            s.writeIndex = writeIndex;
        }

        // The squares written since the window position last wrapped. When it
        // wraps they are exactly the window's contents, so the running sum is
        // replaced by them: rounding cannot pile up over a long stream, and
        // after silence the reading falls to exactly 0.
        float step (float x)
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
            {
                writeIndex = 0;
                squareSum = freshSum;
                freshSum = 0.0f;
            }
            return squareSum;
        }
    };

    static float reading (float squareSum, std::int32_t windowLength)
    {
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
    float freshSum = 0.0f; // see Run::step()
};

template <int capacityMs>
class ShortRmsSensorStereo : public StereoComponent<float, ShortRmsSensorMono<capacityMs>>
{
public:
    using Mono = ShortRmsSensorMono<capacityMs>;

    // process() for samples 0 .. n - 1: the running sums in one loop, so that
    // the channels' recurrences overlap, then the readings.
    void processBlock (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                       std::size_t n)
    {
        typename Mono::Run l (this->left), r (this->right);
        for (std::size_t i = 0; i < n; ++i)
        {
            outLeft[i] = l.step (inLeft[i]);
            outRight[i] = r.step (inRight[i]);
        }
        l.store (this->left);
        r.store (this->right);
        for (std::size_t i = 0; i < n; ++i)
        {
            outLeft[i] = Mono::reading (outLeft[i], l.windowLength);
            outRight[i] = Mono::reading (outRight[i], r.windowLength);
        }
    }
};
} // namespace Zorv
