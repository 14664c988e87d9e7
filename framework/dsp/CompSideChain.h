#pragma once

#include "core/ComponentBase.h"
#include "core/Db.h"
#include "core/Sample.h"
#include "dsp/Math.h"
#include "dsp/PeakSensors.h"
#include "dsp/ShortRmsSensor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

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
        const float gainLeft = gainOf (smooth (stateLeft, reduction (e.left)));
        const float gainRight = gainOf (smooth (stateRight, reduction (e.right)));
        if (!settings.link)
            return {gainLeft, gainRight};
        const float linked = std::fabs (gainLeft) < std::fabs (gainRight) ? gainLeft : gainRight;
        return {linked, linked};
    }

    // process() for samples 0 .. n - 1 in stages: the sensor, the static
    // curve, the smoothing, the gains. The stages without state are loops
    // the compiler can vectorise; the recurrences run both channels in one loop.
    void processBlock (const float* inLeft, const float* inRight, float* gainLeft, float* gainRight,
                       std::size_t n)
    {
        sensor.processBlock (inLeft, inRight, gainLeft, gainRight, n);
        for (std::size_t i = 0; i < n; ++i)
        {
            gainLeft[i] = reduction (gainLeft[i]);
            gainRight[i] = reduction (gainRight[i]);
        }
        float l = stateLeft, r = stateRight;
        for (std::size_t i = 0; i < n; ++i)
        {
            gainLeft[i] = smooth (l, gainLeft[i]);
            gainRight[i] = smooth (r, gainRight[i]);
        }
        stateLeft = l;
        stateRight = r;
        for (std::size_t i = 0; i < n; ++i)
        {
            gainLeft[i] = gainOf (gainLeft[i]);
            gainRight[i] = gainOf (gainRight[i]);
        }
        if (!settings.link)
            return;
        for (std::size_t i = 0; i < n; ++i)
        {
            const float linked =
                std::fabs (gainLeft[i]) < std::fabs (gainRight[i]) ? gainLeft[i] : gainRight[i];
            gainLeft[i] = linked;
            gainRight[i] = linked;
        }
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

    // The reduction the static curve asks for at a sensor level: in dB for the
    // dB computer, 10^6 at most for the linear one.
    float reduction (float level) const
    {
        if constexpr (linearDomain)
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
            return std::min (r, maxReduction);
        }
        else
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
            return xdb - y;
        }
    }

    // One attack/release step of a channel's state towards the reduction; the
    // smoothed reduction, NaN when the state restarts from no reduction. A dB
    // state turns NaN on silence (both levels minus infinity) or a 0 dB knee
    // exactly at the threshold (0 / 0); either state on settings no control
    // can reach (non-finite ones). The owner is never handed a NaN gain.
    float smooth (float& state, float reduction) const
    {
        if (!std::isfinite (state))
            state = 0.0f;
        const float c = reduction > state ? attackCoef : releaseCoef;
        const float s = std::fma (state, c, (1.0f - c) * reduction);
        state = std::isnan (s) ? 0.0f : s;
        return s;
    }

    float gainOf (float smoothed) const
    {
        if (std::isnan (smoothed))
            return 1.0f;
        if constexpr (linearDomain)
            return 1.0f / (1.0f + smoothed);
        else
            return dbToGain (-smoothed);
    }
};
} // namespace Zorv::Comp
