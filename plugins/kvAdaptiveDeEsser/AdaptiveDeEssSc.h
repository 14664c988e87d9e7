#pragma once

#include "basics/ComponentBase.h"
#include "basics/Math.h"
#include "basics/Sample.h"
#include "dsp/Biquad.h"
#include "dsp/CompSideChain.h"
#include "dsp/PeakSensors.h"

#include <algorithm>
#include <cmath>

namespace Zorv
{
// The adaptive de-esser's detector. After a fixed 50 Hz high-pass the signal
// splits at `frequency` into a low-pass and a high-pass band (both Q 0.508).
// Their peak levels are compared, e = envHi / (envLo + 1e-8) x 10^(-thresholdDb / 20),
// so the reduction follows how far the sibilance rises above the rest of the
// voice, not its absolute level. e drives the linear gain computer of
// `sideChain` (knee 3 dB, threshold 1): no reduction below 1 / knee, the
// constant ratioFactor / knee up to 1, ratioFactor x e above; the smoothed
// reduction s gives the gain 1 / (1 + s), linked to the smaller channel when
// the side chain's link is set.
//
// process() returns that gain pair, or with scListen the high band itself;
// `highBand` always holds the latest high band, so an owner can delay it.
class AdaptiveDeEssSc : public ComponentBase<Stereo<float>>
{
public:
    AdaptiveDeEssSc()
    {
        lowSplit.settings = {Biquad::Shape::LowPass, 1000.0f, 0.0f, splitQ};
        highSplit.settings = {Biquad::Shape::HighPass, 1000.0f, 0.0f, splitQ};
        preFilter.settings = {Biquad::Shape::HighPass, 50.0f, 0.0f, 0.707f};
        lowSensor.envelopeReleaseMs = 20.0f;
        lowSensor.envelopeHoldMs = 10.0f;
    }

    Biquad::EqBandStereo lowSplit;
    Biquad::EqBandStereo highSplit;
    Biquad::EqBandStereo preFilter;
    PeakHoldSensorStereo<15360> lowSensor;
    Comp::SideChain<PeakHoldSensorStereo<15360>, true> sideChain;
    float frequency = 2000.0f;
    float thresholdDb = 0.0f;
    float thresholdFactor = 1.0f;
    bool scListen = false;
    Stereo<float> highBand;

    Stereo<float> process (Stereo<float> x) override
    {
        // A filter's float output can overflow where its double history does
        // not; handed on, the infinity would stay in the split filters for good,
        // unheard behind the sensors, which read it as silence.
        const auto pre = preFilter.process (x);
        const Stereo<float> p{finiteOrZero (pre.left), finiteOrZero (pre.right)};
        const auto lo = lowSplit.process (p);
        highBand = highSplit.process (p);
        const auto envLo = lowSensor.process (lo);
        const auto envHi = sideChain.sensor.process (highBand);
        const float gainLeft =
            gain (envHi.left / (envLo.left + 1e-8f) * thresholdFactor, sideChain.stateLeft);
        const float gainRight =
            gain (envHi.right / (envLo.right + 1e-8f) * thresholdFactor, sideChain.stateRight);
        if (scListen)
            return highBand;
        if (!sideChain.settings.link)
            return {gainLeft, gainRight};
        const float linked = std::fabs (gainLeft) < std::fabs (gainRight) ? gainLeft : gainRight;
        return {linked, linked};
    }

    void update() override
    {
        thresholdFactor = static_cast<float> (Math::exp (-0.05 * thresholdDb * std::log (10.0)));
        lowSplit.settings.freq = frequency;
        highSplit.settings.freq = frequency;
        lowSplit.update();
        highSplit.update();
        preFilter.update();
        lowSensor.update();
        sideChain.update();
        kneeStart = sideChain.thresholdLin / sideChain.kneeLin;
        kneeReduction = sideChain.ratioFactor / sideChain.kneeLin;
        slope = sideChain.ratioFactor / sideChain.thresholdLin;
    }

    // Filter histories and sensor envelopes start afresh; the hold rings and
    // the smoothing states carry over.
    void reset (float newSampleRate) override
    {
        sampleRate = newSampleRate;
        lowSplit.reset (newSampleRate);
        highSplit.reset (newSampleRate);
        preFilter.reset (newSampleRate);
        lowSensor.reset (newSampleRate);
        sideChain.reset (newSampleRate);
        update();
    }

    static constexpr float splitQ = 0.508f;

private:
    // The side chain's linear computer and smoothing on a level ratio. The
    // offset low envelope keeps e finite for every high band below 1e30; the
    // reduction is bounded like the side chain's own, 120 dB, so that a higher
    // band cannot leave an infinite state that never releases. The state thus
    // stays finite, and the side chain's own finiteness tests are left out.
    float gain (float e, float& state) const
    {
        const float r = std::min (
            e < kneeStart ? 0.0f : (e < sideChain.thresholdLin ? kneeReduction : e * slope), maxReduction);
        const float c = r > state ? sideChain.attackCoef : sideChain.releaseCoef;
        state = std::fma (state, c, (1.0f - c) * r);
        return 1.0f / (1.0f + state);
    }

    static constexpr float maxReduction = 1e6f; // a gain of 1 / (1 + 10^6), -120 dB
    float kneeStart = 1.0f;                     // thresholdLin / kneeLin
    float kneeReduction = 0.0f;                 // ratioFactor / kneeLin, the reduction inside the knee
    float slope = 0.0f;                         // ratioFactor / thresholdLin
};
} // namespace Zorv
