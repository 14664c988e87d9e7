#pragma once

#include "core/ComponentBase.h"
#include "core/Db.h"
#include "core/Sample.h"
#include "dsp/Math.h"
#include "dsp/PeakSensors.h"
#include "dsp/ShortRmsSensor.h"

#include <algorithm>
#include <cmath>

namespace Zorv::Comp
{
// The side-chain settings an owner copies into a SideChain before update().
struct Settings
{
    float thresholdDb = 0.0f;
    float ratio = 2.0f;
    float kneeDb = 12.0f;
    float attackMs = 0.1f;
    float releaseMs = 100.0f;
    float rmsTimeMs = 10.0f;       // RMS sensor only
    float sensorReleaseMs = 20.0f; // peak sensor only
    float peakHoldMs = 0.0f;       // peak sensor only
    bool link = false;
};

namespace detail
{
// The sensor settings a side chain passes on, per kind of sensor.
template <int N>
void configureSensor (const Settings& settings, PeakHoldSensorStereo<N>& sensor)
{
    sensor.envelopeReleaseMs = settings.sensorReleaseMs;
    sensor.envelopeHoldMs = settings.peakHoldMs;
    sensor.update();
}

template <int capacityMs>
void configureSensor (const Settings& settings, ShortRmsSensorStereo<capacityMs>& sensor)
{
    sensor.left.windowMs = settings.rmsTimeMs;
    sensor.right.windowMs = settings.rmsTimeMs;
    sensor.update();
}
} // namespace detail

// Turns a stereo detector signal into a stereo gain: a level sensor, a static
// curve with threshold, ratio and knee, and attack/release smoothing of the
// reduction. The dB-domain computer has a quadratic soft knee and the gain
// 10^(-state/20); the linear-domain one gives the gain 1 / (1 + state).
template <typename Sensor, bool linearDomain>
class SideChain : public ComponentBase<Stereo<float>>
{
public:
    Sensor sensor;
    Settings settings;
    float thresholdLin = 1.0f;
    float ratioFactor = 1.0f;
    float kneeLin = 1.0f;
    float attackCoef = 0.0f;
    float releaseCoef = 0.0f;
    float stateLeft = 0.0f;
    float stateRight = 0.0f;

    virtual ~SideChain() = default;

    Stereo<float> process (Stereo<float> x) override
    {
        const Stereo<float> e = sensor.process (x);
        if (!std::isfinite (stateLeft))
            stateLeft = 0.0f;
        if (!std::isfinite (stateRight))
            stateRight = 0.0f;
        const float gainLeft = gain (e.left, stateLeft);
        const float gainRight = gain (e.right, stateRight);
        if (!settings.link)
            return {gainLeft, gainRight};
        const float linked = std::fabs (gainLeft) < std::fabs (gainRight) ? gainLeft : gainRight;
        return {linked, linked};
    }

    void update() override
    {
        attackCoef = Math::exp (-2200.0f / (sampleRate * settings.attackMs));
        const float r = Math::exp (-2200.0f / (sampleRate * settings.releaseMs));
        releaseCoef = r >= attackCoef ? r : attackCoef; // never faster than the attack
        thresholdLin = Math::pow (10.0f, 0.05f * settings.thresholdDb);
        kneeLin = Math::pow (10.0f, 0.05f * settings.kneeDb);
        kneeStart = thresholdLin / kneeLin;
        // 0.70710677 is 1/sqrt(2) in single precision.
        const float u = 0.70710677f - (settings.ratio - 3.0f) / 18.0f;
        ratioFactor = (1.0f - 1.0f / settings.ratio) * (0.70710677f - u * u * u * u * u);
        detail::configureSensor (settings, sensor);
    }

    // The smoothing states carry over a reset.
    void reset (float newSampleRate) override
    {
        sensor.reset (newSampleRate);
        sampleRate = newSampleRate;
        update();
    }

private:
    static constexpr float maxReduction = 1e6f; // a gain of 1 / (1 + 10^6), -120 dB
    float kneeStart = 1.0f; // thresholdLin / kneeLin, where the linear computer's knee band begins

    float smooth (float state, float reduction) const
    {
        const float c = reduction > state ? attackCoef : releaseCoef;
        return std::fma (state, c, (1.0f - c) * reduction);
    }

    float gain (float level, float& state) const
    {
        if constexpr (linearDomain)
            return linearGain (level, state);
        else
            return dbGain (level, state);
    }

    float dbGain (float level, float& state) const
    {
        const float xdb = db (level);
        const float d = xdb - settings.thresholdDb;
        const float h = 0.5f * settings.kneeDb;
        float y;
        if (d > h)
            y = settings.thresholdDb + d / settings.ratio;
        else if (d < -h)
            y = xdb;
        else
            y = xdb + (1.0f / settings.ratio - 1.0f) * ((d + h) * (d + h)) / (2.0f * settings.kneeDb);
        // Silence (both levels minus infinity) or a 0 dB knee exactly at the
        // threshold (0 / 0) restart the smoothing from no reduction.
        const float s = smooth (state, xdb - y);
        if (std::isnan (s))
        {
            state = 0.0f;
            return 1.0f;
        }
        state = s;
        return dbToGain (-s);
    }

    float linearGain (float level, float& state) const
    {
        float r;
        if (level < kneeStart)
            r = 0.0f;
        else if (level < thresholdLin)
            r = thresholdLin * (level / thresholdLin * ratioFactor) / (kneeLin * level);
        else
            r = level / thresholdLin * ratioFactor;
        // Beyond 120 dB of reduction nothing is heard either way; a burst of
        // absurd level (a float far above full scale) would otherwise leave a
        // reduction that takes seconds to release after it.
        r = std::min (r, maxReduction);
        // Only settings no control can reach (non-finite ones) make the state NaN;
        // like the dB computer, restart from no reduction rather than hand the
        // owner a NaN gain.
        const float s = smooth (state, r);
        if (std::isnan (s))
        {
            state = 0.0f;
            return 1.0f;
        }
        state = s;
        return 1.0f / (1.0f + s);
    }
};
} // namespace Zorv::Comp
