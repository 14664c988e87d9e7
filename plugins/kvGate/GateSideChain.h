#pragma once

#include "basics/ComponentBase.h"
#include "basics/Db.h"
#include "basics/Math.h"
#include "basics/Sample.h"
#include "dsp/PeakSensors.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace Zorv::Gate
{
// Turns a stereo detector signal into one linear gate gain for both channels.
//
// A 1 ms peak sensor follows the louder channel. Above the threshold the target
// gain is open (practically 0 dB) and the hold is re-armed; below it the target
// stays open for the hold time, then falls by 20 dB per release time down to
// the range. The gain follows the target through a one-pole smoother in dB
// whose coefficient exp(-2200 / (fs attackMs)) makes attackMs the 10 to 90
// percent time of every change, the opening as well as the release steps.
// The owner calls update() after changing any setting.
class Sc : public ComponentBase<Stereo<float>>
{
public:
    PeakSensorMono sensor;
    float thresholdDb = 0.0f;
    float rangeDb = 0.0f; // 0 or negative
    float attackMs = 0.01f;
    float holdMs = 50.0f;
    float releaseMs = 200.0f; // time for the target to fall by 20 dB
    float releaseStepDb = 0.0f;
    float attackCoef = 0.0f;
    float smoothedGainDb = 0.0f;
    float targetGainDb = 0.0f;
    std::int32_t holdSamples = 0;
    std::int32_t holdCounter = 0;

    // Just below 0 dB, so that a target at the open value never counts as
    // below an open gate's wish.
    static constexpr float openDb = -1e-20f;

    Stereo<float> process (Stereo<float> detector) override
    {
        // The louder channel; a NaN left channel yields the right one, a NaN
        // right channel NaN, which the sensor turns into 0.
        const float l = std::fabs (detector.left), r = std::fabs (detector.right);
        const float envelope = sensor.process (l > r ? l : r);

        float wanted = rangeDb;
        if (envelope >= openingLevel) // db (envelope) > thresholdDb
        {
            holdCounter = holdSamples;
            wanted = openDb;
        }

        if (targetGainDb >= wanted)
        {
            if (holdCounter <= 0)
                targetGainDb -= releaseStepDb;
            else
                --holdCounter;
        }
        else
        {
            targetGainDb = wanted;
        }

        const float s = std::isfinite (smoothedGainDb) ? smoothedGainDb : 0.0f;
        smoothedGainDb = std::fma (attackCoef, s, (1.0f - attackCoef) * targetGainDb);
        // A settled gate repeats its gain: the exponential only when it moves,
        // and then the inlined one rather than a call into the library.
        if (smoothedGainDb != gainDbOfGain)
        {
            gainDbOfGain = smoothedGainDb;
            gain = dbToGain (smoothedGainDb);
        }
        return {gain, gain};
    }

    // process() for samples 0 .. n - 1 of a detector, the gains into
    // gain[i]: the state in a local copy, which the loop keeps in registers.
    void processBlock (const float* left, const float* right, float* gain, std::size_t n)
    {
        Sc run = *this;
        for (std::size_t i = 0; i < n; ++i)
            gain[i] = run.Sc::process ({left[i], right[i]}).left;
        *this = run;
    }

    void update() override
    {
        attackCoef = Math::exp (-2200.0f / (sampleRate * attackMs));
        // rangeDb in both terms makes a 0 dB range a step of 0 rather than 20 / 0.
        const float stepNumerator = rangeDb * 20.0f;
        const float stepDenominator = rangeDb * releaseMs * 0.001f * sampleRate;
        releaseStepDb = static_cast<float> (static_cast<double> (stepNumerator) /
                                            (static_cast<double> (stepDenominator) + 1e-20));
        holdSamples = Math::saturatingCast<std::int32_t> (
            std::round (static_cast<double> (holdMs) * 0.001 * static_cast<double> (sampleRate)));
        openingLevel = lowestLevelAbove (thresholdDb);
        sensor.update();
    }

    // Starts closed, at -100 dB; the hold counter carries over.
    void reset (float newSampleRate) override
    {
        sampleRate = newSampleRate;
        sensor.envelopeReleaseMs = 1.0f;
        sensor.reset (newSampleRate);
        smoothedGainDb = -100.0f;
        targetGainDb = -100.0f;
        update();
    }

private:
    // The smallest level whose dB value lies above thresholdDb, found once
    // here so that process() compares levels instead of taking a logarithm
    // per sample; infinity when no level does (a NaN threshold, or one above
    // the loudest float).
    static float lowestLevelAbove (float thresholdDb)
    {
        constexpr float loudest = std::numeric_limits<float>::max();
        if (!(db (loudest) > thresholdDb))
            return std::numeric_limits<float>::infinity();
        // db() is minus infinity below epsilon, so no smaller level can qualify.
        float x = std::clamp (Math::pow (10.0f, thresholdDb / 20.0f), std::numeric_limits<float>::epsilon(),
                              loudest);
        while (x > std::numeric_limits<float>::epsilon() && db (std::nextafter (x, 0.0f)) > thresholdDb)
            x = std::nextafter (x, 0.0f);
        while (!(db (x) > thresholdDb))
            x = std::nextafter (x, loudest);
        return x;
    }

    float openingLevel = std::numeric_limits<float>::infinity();
    float gainDbOfGain = std::numeric_limits<float>::quiet_NaN(); // the dB value gain was computed from
    float gain = 0.0f;
};
} // namespace Zorv::Gate
