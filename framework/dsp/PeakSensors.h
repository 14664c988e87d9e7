#pragma once

#include "core/ComponentBase.h"
#include "dsp/Math.h"
#include "dsp/StereoComponent.h"

#include <algorithm>
#include <cmath>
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
        const float a = std::fabs (x);
        float e = std::fma (releaseCoef, envelope, (1.0f - releaseCoef) * a);
        if (a > e)
            e = a;
        if (!std::isfinite (e))
            e = 0.0f;
        envelope = e;
        return e;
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
        const float e = PeakSensorMono::process (x);
        envelopeRing[writeIndex] = e;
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
        heldPeak = envelopeRing[Math::wrap (writeIndex - holdSamples - 1, N)];
        return heldPeak;
    }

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
};
} // namespace Zorv
