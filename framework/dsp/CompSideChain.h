#pragma once

#include "basics/ComponentBase.h"
#include "basics/Db.h"
#include "basics/Math.h"
#include "basics/Sample.h"
#include "dsp/AllFinite.h"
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
        const Curve c = curve();
        const float gainLeft = gainOf (smooth (stateLeft, c.reduction (e.left)));
        const float gainRight = gainOf (smooth (stateRight, c.reduction (e.right)));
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
        processSensedBlock (gainLeft, gainRight, n);
    }

    // processBlock() after the sensor, for an owner that runs the sensor in a
    // loop of its own: the levels it gave in gainLeft and gainRight become the gains.
    void processSensedBlock (float* gainLeft, float* gainRight, std::size_t n)
    {
        const Curve c = curve();
        for (std::size_t i = 0; i < n; ++i)
        {
            gainLeft[i] = c.reduction (gainLeft[i]);
            gainRight[i] = c.reduction (gainRight[i]);
        }
        smoothBlock (gainLeft, gainRight, n);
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

    // The static curve's numbers, copied out of the object so that a block
    // loop keeps them in registers.
    struct Curve
    {
        float thresholdDb, ratio, kneeDb, thresholdLin, kneeLin, kneeStart, ratioFactor;

        // The reduction the curve asks for at a sensor level: in dB for the dB
        // computer, 10^6 at most for the linear one. Every branch is worked out
        // and one chosen, so that a loop of calls vectorises. Always inlined:
        // each of the DSP loop's builds needs its own copy.
        [[gnu::always_inline]] float reduction (float level) const
        {
            if constexpr (linearDomain)
            {
                const float above = level / thresholdLin * ratioFactor;
                const float knee = thresholdLin * (level / thresholdLin * ratioFactor) / (kneeLin * level);
                const float r = level < kneeStart ? 0.0f : level < thresholdLin ? knee : above;
                // Beyond 120 dB of reduction nothing is heard either way; a burst of
                // absurd level (a float far above full scale) would otherwise leave a
                // reduction that takes seconds to release after it.
                return std::min (r, maxReduction);
            }
            else
            {
                const float xdb = db (level);
                const float d = xdb - thresholdDb;
                const float h = 0.5f * kneeDb;
                const float above = thresholdDb + d / ratio;
                const float knee = xdb + (1.0f / ratio - 1.0f) * ((d + h) * (d + h)) / (2.0f * kneeDb);
                const float y = d > h ? above : d < -h ? xdb : knee;
                return xdb - y;
            }
        }
    };

    Curve curve() const
    {
        return {settings.thresholdDb, settings.ratio, settings.kneeDb, thresholdLin, kneeLin, kneeStart,
                ratioFactor};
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

    // smooth() over both channels' reductions in place. A step from a finite
    // state takes the attack's or the release's product (1 - c) x reduction,
    // worked out beforehand, and both candidate states are formed so that the
    // choice between them is a select rather than a branch the noise would
    // mispredict. The state is checked once per sample, after the step: a
    // state the next step would restart (NaN or infinite) restarts from 0.
    // Each chunk runs first without that check, which keeps it off the
    // states' chains and changes nothing while the states stay finite; a
    // chunk where one did not runs again from its starting states with it.
    void smoothBlock (float* left, float* right, std::size_t n)
    {
        constexpr std::size_t chunk = 256;
        const float a = attackCoef, r = releaseCoef, attackRest = 1.0f - a, releaseRest = 1.0f - r;
        float l = std::isfinite (stateLeft) ? stateLeft : 0.0f;
        float rt = std::isfinite (stateRight) ? stateRight : 0.0f;
        const auto stepUnchecked = [a, r] (float st, float reduction, float attackPart, float releasePart)
        {
            const float viaAttack = std::fma (st, a, attackPart);
            const float viaRelease = std::fma (st, r, releasePart);
            return reduction > st ? viaAttack : viaRelease;
        };
        const auto step = [stepUnchecked] (float& st, float reduction, float attackPart, float releasePart)
        {
            const float s = stepUnchecked (st, reduction, attackPart, releasePart);
            st = std::isfinite (s) ? s : 0.0f;
            return s;
        };
        for (std::size_t start = 0; start < n; start += chunk)
        {
            const std::size_t length = std::min (chunk, n - start);
            float* const x = left + start;
            float* const y = right + start;
            float parts[4][chunk];
            for (std::size_t i = 0; i < length; ++i)
            {
                parts[0][i] = attackRest * x[i];
                parts[1][i] = releaseRest * x[i];
                parts[2][i] = attackRest * y[i];
                parts[3][i] = releaseRest * y[i];
            }
            float smoothed[2][chunk];
            float sl = l, sr = rt;
            for (std::size_t i = 0; i < length; ++i)
            {
                smoothed[0][i] = sl = stepUnchecked (sl, x[i], parts[0][i], parts[1][i]);
                smoothed[1][i] = sr = stepUnchecked (sr, y[i], parts[2][i], parts[3][i]);
            }
            if (allFinite (smoothed[0], length) && allFinite (smoothed[1], length))
            {
                std::copy_n (smoothed[0], length, x);
                std::copy_n (smoothed[1], length, y);
                l = sl;
                rt = sr;
                continue;
            }
            for (std::size_t i = 0; i < length; ++i)
            {
                x[i] = step (l, x[i], parts[0][i], parts[1][i]);
                y[i] = step (rt, y[i], parts[2][i], parts[3][i]);
            }
        }
        if (n == 0)
            return;
        stateLeft = std::isnan (left[n - 1]) ? 0.0f : left[n - 1];
        stateRight = std::isnan (right[n - 1]) ? 0.0f : right[n - 1];
    }

    float gainOf (float smoothed) const
    {
        float g;
        if constexpr (linearDomain)
            g = 1.0f / (1.0f + smoothed);
        else
            g = dbToGain (-smoothed);
        return std::isnan (smoothed) ? 1.0f : g;
    }
};
} // namespace Zorv::Comp
