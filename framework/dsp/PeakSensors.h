#pragma once

#include "basics/ComponentBase.h"
#include "basics/Math.h"
#include "dsp/AllFinite.h"
#include "dsp/StereoComponent.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace Zorv
{
// Peak follower: instant attack, exponential release whose 10 to 90 percent
// fall takes envelopeReleaseMs.
class PeakSensorMono : public ComponentBase<float>
{
public:
    float envelopeReleaseMs = 0.0f;
    float releaseCoef = 0.0f;
    float envelope = 0.0f; // always finite and non-negative

    float process (float x) override
    {
        envelope = follow (releaseCoef, envelope, x);
        return envelope;
    }

    // One step of the envelope from its previous value.
    static float follow (float releaseCoef, float envelope, float x)
    {
        const float e = followUnchecked (releaseCoef, envelope, x);
        return std::isfinite (e) ? e : 0.0f;
    }

    // follow() while the step stays finite.
    static float followUnchecked (float releaseCoef, float envelope, float x)
    {
        const float a = std::fabs (x);
        const float e = std::fma (releaseCoef, envelope, (1.0f - releaseCoef) * a);
        return a > e ? a : e;
    }

    // exp(-2200 / p) falls from 90 to 10 percent in ln 9 / 2200 x p samples,
    // which is p / 1000 samples to within 0.14 percent.
    void update() override
    {
        const float p = sampleRate * envelopeReleaseMs;
        releaseCoef = static_cast<float> (Math::exp (-2200.0 / static_cast<double> (p)));
    }

    void reset (float newSampleRate) override
    {
        releaseCoef = 0.0f;
        envelope = 0.0f;
        sampleRate = newSampleRate;
        update();
    }
};

// The peak envelope with a hold: after a new peak the output stays at the peak
// for holdSamples and then follows the envelope as it was holdSamples earlier,
// so the release continues from the peak without a step.
template <int N>
class PeakHoldSensorMono : public PeakSensorMono
{
    static_assert (N >= 1);

public:
    float envelopeRing[N] = {};
    float envelopeHoldMs = 0.0f;
    float heldPeak = 0.0f;
    std::int32_t writeIndex = 0;
    std::int32_t holdSamples = 0; // 0 .. N - 1: the ring holds the peak and the values after it
    std::int32_t holdCounter = 0;

    float process (float x) override
    {
        Run run (*this);
        const float y = run.step (x);
        run.store (*this);
        return y;
    }

    // The changing state in locals, so that a block loop keeps it in
    // registers; step() is process().
    struct Run
    {
        float releaseCoef, envelope, heldPeak;
        float* ring;
        std::int32_t writeIndex, holdSamples, holdCounter;

        explicit Run (PeakHoldSensorMono& s)
            : releaseCoef (s.releaseCoef), envelope (s.envelope), heldPeak (s.heldPeak),
              ring (s.envelopeRing), writeIndex (s.writeIndex), holdSamples (s.holdSamples),
              holdCounter (s.holdCounter)
        {
        }

        void store (PeakHoldSensorMono& s) const
        {
            s.envelope = envelope;
            s.heldPeak = heldPeak;
            s.writeIndex = writeIndex;
            s.holdCounter = holdCounter;
        }

        float step (float x)
        {
            const float e = envelope = follow (releaseCoef, envelope, x);
            ring[writeIndex] = e;
            if (++writeIndex >= N)
                writeIndex = 0;
            if (e >= heldPeak)
            {
                heldPeak = e;
                holdCounter = 0;
                return e;
            }
            if (holdCounter < holdSamples)
            {
                ++holdCounter;
                return heldPeak;
            }
            heldPeak = ring[Math::wrap (writeIndex - holdSamples - 1, N)];
            return heldPeak;
        }

        // step() without a hold, where the output is the envelope just
        // written: no branch on the envelope's rise or fall.
        float stepWithoutHold (float x)
        {
            const float e = envelope = follow (releaseCoef, envelope, x);
            ring[writeIndex] = e;
            if (++writeIndex >= N)
                writeIndex = 0;
            holdCounter = e >= heldPeak ? 0 : holdCounter;
            heldPeak = e;
            return e;
        }
    };

    void update() override
    {
        const double hold = static_cast<double> (sampleRate * envelopeHoldMs) / 1000.0;
        holdSamples = std::clamp<std::int32_t> (Math::saturatingCast<std::int32_t> (hold), 0, N - 1);
        PeakSensorMono::update();
    }
};

// A stereo pair of hold sensors with one release and one hold setting for both.
template <int N>
class PeakHoldSensorStereo : public StereoComponent<float, PeakHoldSensorMono<N>>
{
public:
    float envelopeReleaseMs = 0.0f;
    float envelopeHoldMs = 0.0f;

    void update() override
    {
        for (auto* channel : {&this->left, &this->right})
        {
            channel->envelopeReleaseMs = envelopeReleaseMs;
            channel->envelopeHoldMs = envelopeHoldMs;
        }
        this->left.update();
        this->right.update();
    }

    // process() for samples 0 .. n - 1, both channels in one loop so that
    // their recurrences overlap.
    void processBlock (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                       std::size_t n)
    {
        typename PeakHoldSensorMono<N>::Run l (this->left), r (this->right);
        if (l.holdSamples == 0 && r.holdSamples == 0)
            for (std::size_t i = 0; i < n; ++i)
            {
                outLeft[i] = l.stepWithoutHold (inLeft[i]);
                outRight[i] = r.stepWithoutHold (inRight[i]);
            }
        else
            for (std::size_t i = 0; i < n; ++i)
            {
                outLeft[i] = l.step (inLeft[i]);
                outRight[i] = r.step (inRight[i]);
            }
        l.store (this->left);
        r.store (this->right);
    }

    // The pair as a follower of Biquad::processInSeriesClearingNonFinite, for
    // a pair without a hold (both holdSamples 0), with stretches shorter than
    // the ring: the envelopes of the filtered samples i into outLeft[i] and
    // outRight[i], in the filters' loop.
    struct FilterFollower
    {
        PeakHoldSensorStereo& sensor;
        float* outLeft;
        float* outRight;

        // Only the envelopes: the ring, the index and the held peak follow
        // from them once the stretch is known to be finite.
        struct UncheckedPass
        {
            PeakHoldSensorStereo& sensor;
            float* outLeft;
            float* outRight;
            float leftCoef, rightCoef, left, right;

            void step (std::size_t i, float l, float r)
            {
                outLeft[i] = left = PeakSensorMono::followUnchecked (leftCoef, left, l);
                outRight[i] = right = PeakSensorMono::followUnchecked (rightCoef, right, r);
            }

            bool keepIfFinite (std::size_t start, std::size_t length)
            {
                return keepIfAllFinite (sensor, outLeft + start, outRight + start, length);
            }
        };

        struct CheckedPass
        {
            PeakHoldSensorStereo& sensor;
            float* outLeft;
            float* outRight;
            typename PeakHoldSensorMono<N>::Run left, right;

            void step (std::size_t i, float l, float r)
            {
                outLeft[i] = left.step (l);
                outRight[i] = right.step (r);
            }

            void keep() const
            {
                left.store (sensor.left);
                right.store (sensor.right);
            }
        };

        // UncheckedPass with left and right in the lanes of L's registers. Its
        // steps are always inlined, so that L's operations, compiled for their
        // own target, inline into the loop; the envelopes go straight to the
        // owner's arrays, which cannot alias the pass, so that its state stays
        // in a register.
        template <typename L>
        struct LanesPass
        {
            PeakHoldSensorStereo& sensor;
            float* outLeft;
            float* outRight;
            typename L::Floats coef, rest, envelope;

            [[gnu::always_inline]] LanesPass (PeakHoldSensorStereo& s, float* left, float* right)
                : sensor (s), outLeft (left), outRight (right),
                  coef (L::setFloats (s.left.releaseCoef, s.right.releaseCoef)),
                  rest (L::setFloats (1.0f - s.left.releaseCoef, 1.0f - s.right.releaseCoef)),
                  envelope (L::setFloats (s.left.envelope, s.right.envelope))
            {
            }

            [[gnu::always_inline]] void step (std::size_t i, typename L::Floats filtered)
            {
                const auto a = L::abs (filtered);
                envelope = L::greaterOr (a, L::fma (coef, envelope, L::mul (rest, a)));
                L::storeLeft (outLeft + i, envelope);
                L::storeRight (outRight + i, envelope);
            }

            bool keepIfFinite (std::size_t start, std::size_t length)
            {
                return keepIfAllFinite (sensor, outLeft + start, outRight + start, length);
            }
        };

        template <typename L>
        [[gnu::always_inline]] LanesPass<L> uncheckedLanes()
        {
            return {sensor, outLeft, outRight};
        }

        // The state after a stretch's envelopes, if they are all finite.
        static bool keepIfAllFinite (PeakHoldSensorStereo& sensor, const float* left, const float* right,
                                     std::size_t length)
        {
            if (!allFinite (left, length) || !allFinite (right, length))
                return false;
            keepStretch (sensor.left, left, length);
            keepStretch (sensor.right, right, length);
            return true;
        }

        UncheckedPass unchecked()
        {
            return {sensor,
                    outLeft,
                    outRight,
                    sensor.left.releaseCoef,
                    sensor.right.releaseCoef,
                    sensor.left.envelope,
                    sensor.right.envelope};
        }
        CheckedPass checked()
        {
            return {sensor, outLeft, outRight, typename PeakHoldSensorMono<N>::Run (sensor.left),
                    typename PeakHoldSensorMono<N>::Run (sensor.right)};
        }
    };

private:
    // What stepWithoutHold() leaves after the envelopes e[0 .. n - 1]: each
    // in the ring, the last as the envelope and the held peak, and the hold
    // counter restarted if an envelope did not fall.
    static void keepStretch (PeakHoldSensorMono<N>& channel, const float* e, std::size_t n)
    {
        if (n == 0)
            return;
        unsigned rose = e[0] >= channel.heldPeak ? 1u : 0u;
        for (std::size_t i = 1; i < n; ++i)
            rose |= e[i] >= e[i - 1] ? 1u : 0u;
        if (rose != 0)
            channel.holdCounter = 0;
        channel.envelope = channel.heldPeak = e[n - 1];
        const auto w = static_cast<std::size_t> (channel.writeIndex);
        const std::size_t untilEnd = std::min (n, static_cast<std::size_t> (N) - w);
        std::copy_n (e, untilEnd, channel.envelopeRing + w);
        std::copy_n (e + untilEnd, n - untilEnd, channel.envelopeRing);
        channel.writeIndex = static_cast<std::int32_t> (w + n < N ? w + n : w + n - N);
    }
};
} // namespace Zorv
