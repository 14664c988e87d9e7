#pragma once

#include "basics/ComponentBase.h"
#include "basics/Math.h"
#include "basics/Sample.h"
#include "core/DspBlock.h"
#include "dsp/Biquad.h"
#include "dsp/CompSideChain.h"
#include "dsp/PeakSensors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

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

    // process() for samples 0 .. n - 1, n at most DspBlock::maxSamples: what
    // it returns into outLeft and outRight, the high band into highLeft and
    // highRight. Each stage runs over the block, both channels in one loop:
    // the filters, each sensor, the level ratios and reductions (no state, so
    // they vectorise), the smoothing and the gains.
    [[gnu::always_inline]] void processBlock (const float* inLeft, const float* inRight, float* outLeft,
                                              float* outRight, float* highLeft, float* highRight,
                                              std::size_t n)
    {
        if (n == 0)
            return;
        filterBlock (inLeft, inRight, highLeft, highRight, n);
        float* const envLoLeft = work[1][0];
        float* const envLoRight = work[1][1];
        float* const envHiLeft = work[2][0];
        float* const envHiRight = work[2][1];
        lowSensor.processBlock (work[0][0], work[0][1], envLoLeft, envLoRight, n);
        sideChain.sensor.processBlock (highLeft, highRight, envHiLeft, envHiRight, n);
        const Curve curve = this->curve();
        const float factor = thresholdFactor;
        for (std::size_t i = 0; i < n; ++i)
        {
            envLoLeft[i] = curve.reduction (envHiLeft[i] / (envLoLeft[i] + 1e-8f) * factor);
            envLoRight[i] = curve.reduction (envHiRight[i] / (envLoRight[i] + 1e-8f) * factor);
        }
        smoothBlock (envLoLeft, envLoRight, n);
        highBand = {highLeft[n - 1], highRight[n - 1]};
        if (scListen)
        {
            std::copy_n (highLeft, n, outLeft);
            std::copy_n (highRight, n, outRight);
            return;
        }
        const bool link = sideChain.settings.link;
        for (std::size_t i = 0; i < n; ++i)
        {
            const float l = 1.0f / (1.0f + envLoLeft[i]);
            const float r = 1.0f / (1.0f + envLoRight[i]);
            const float linked = std::fabs (l) < std::fabs (r) ? l : r;
            outLeft[i] = link ? linked : l;
            outRight[i] = link ? linked : r;
        }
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
    // The side chain's linear computer on a level ratio. The offset low
    // envelope keeps e finite for every high band below 1e30; the reduction
    // is bounded like the side chain's own, 120 dB, so that a higher band
    // cannot leave an infinite state that never releases. The state thus
    // stays finite, and the side chain's own finiteness tests are left out.
    // Copied out of the object, so that a block loop keeps it in registers.
    struct Curve
    {
        float kneeStart, thresholdLin, kneeReduction, slope;

        [[gnu::always_inline]] float reduction (float e) const
        {
            return std::min (e < kneeStart ? 0.0f : (e < thresholdLin ? kneeReduction : e * slope),
                             maxReduction);
        }
    };

    Curve curve() const { return {kneeStart, sideChain.thresholdLin, kneeReduction, slope}; }

    // The computer with the side chain's smoothing.
    float gain (float e, float& state) const
    {
        const float r = curve().reduction (e);
        const float c = r > state ? sideChain.attackCoef : sideChain.releaseCoef;
        state = std::fma (state, c, (1.0f - c) * r);
        return 1.0f / (1.0f + state);
    }

    // The prefilter and the split filters over the block: the prefiltered
    // signal, then the low band, into work[0], the high band into highLeft
    // and highRight. Each section's feed-forward part is worked out for a
    // stretch first, in a pass that vectorises; the recurrences then carry
    // only the outputs, both channels (and both splits) in one loop.
    [[gnu::always_inline]] void filterBlock (const float* inLeft, const float* inRight, float* highLeft,
                                             float* highRight, std::size_t n)
    {
        float* const left = work[0][0];
        float* const right = work[0][1];
        for (std::size_t start = 0; start < n; start += stretch)
        {
            const std::size_t length = std::min (stretch, n - start);
            double feed[4][stretch];
            feedForward (preFilter.coeffs, preFilter.leftState, inLeft + start, feed[0], length);
            feedForward (preFilter.coeffs, preFilter.rightState, inRight + start, feed[1], length);
            {
                Recurrence l (preFilter.coeffs, preFilter.leftState),
                    r (preFilter.coeffs, preFilter.rightState);
                for (std::size_t i = 0; i < length; ++i)
                {
                    left[start + i] = finiteOrZero (l.step (feed[0][i]));
                    right[start + i] = finiteOrZero (r.step (feed[1][i]));
                }
                l.store (preFilter.leftState);
                r.store (preFilter.rightState);
            }
            feedForward (lowSplit.coeffs, lowSplit.leftState, left + start, feed[0], length);
            feedForward (lowSplit.coeffs, lowSplit.rightState, right + start, feed[1], length);
            feedForward (highSplit.coeffs, highSplit.leftState, left + start, feed[2], length);
            feedForward (highSplit.coeffs, highSplit.rightState, right + start, feed[3], length);
            Recurrence lowLeft (lowSplit.coeffs, lowSplit.leftState),
                lowRight (lowSplit.coeffs, lowSplit.rightState),
                highLeftBand (highSplit.coeffs, highSplit.leftState),
                highRightBand (highSplit.coeffs, highSplit.rightState);
            for (std::size_t i = 0; i < length; ++i)
            {
                left[start + i] = lowLeft.step (feed[0][i]);
                right[start + i] = lowRight.step (feed[1][i]);
                highLeft[start + i] = highLeftBand.step (feed[2][i]);
                highRight[start + i] = highRightBand.step (feed[3][i]);
            }
            lowLeft.store (lowSplit.leftState);
            lowRight.store (lowSplit.rightState);
            highLeftBand.store (highSplit.leftState);
            highRightBand.store (highSplit.rightState);
        }
    }

    // A section's feed-forward part b1 x1 + b0 x + b2 x2, in the order and
    // with the roundings of Biquad::directForm1(), for samples 0 .. n - 1
    // (n at most stretch), then its inputs into the state's x1 and x2.
    [[gnu::always_inline]] static void feedForward (const std::array<double, 5>& c, std::array<double, 4>& s,
                                                    const float* in, double* feed, std::size_t n)
    {
        double x[stretch + 2];
        x[0] = s[1];
        x[1] = s[0];
        for (std::size_t i = 0; i < n; ++i)
            x[i + 2] = in[i];
        const double b0 = c[0], b1 = c[1], b2 = c[2];
        for (std::size_t i = 0; i < n; ++i)
            feed[i] = std::fma (b2, x[i], std::fma (b0, x[i + 2], b1 * x[i + 1]));
        s[0] = x[n + 1];
        s[1] = x[n];
    }

    // The rest of directForm1() after the feed-forward part, with the
    // outputs y1 and y2 in locals, for a loop that keeps them in registers.
    struct Recurrence
    {
        double na1, na2, y1, y2;

        Recurrence (const std::array<double, 5>& c, const std::array<double, 4>& s)
            : na1 (-c[3]), na2 (-c[4]), y1 (s[2]), y2 (s[3])
        {
        }

        [[gnu::always_inline]] float step (double feed)
        {
            const double y = std::fma (na2, y2, std::fma (na1, y1, feed));
            y2 = y1;
            y1 = y;
            return static_cast<float> (y);
        }

        void store (std::array<double, 4>& s) const
        {
            s[2] = y1;
            s[3] = y2;
        }
    };

    static constexpr std::size_t stretch = 128;

    // The smoothing of gain() over both channels' reductions in place, which
    // become the states. (1 - c) r is worked out for both coefficients, so
    // that the choice between the two steps is a select.
    [[gnu::always_inline]] void smoothBlock (float* left, float* right, std::size_t n)
    {
        const float a = sideChain.attackCoef, r = sideChain.releaseCoef, attackRest = 1.0f - a,
                    releaseRest = 1.0f - r;
        float sl = sideChain.stateLeft, sr = sideChain.stateRight;
        for (std::size_t i = 0; i < n; ++i)
        {
            const float xl = left[i], xr = right[i];
            const float viaAttackLeft = std::fma (sl, a, attackRest * xl);
            const float viaReleaseLeft = std::fma (sl, r, releaseRest * xl);
            const float viaAttackRight = std::fma (sr, a, attackRest * xr);
            const float viaReleaseRight = std::fma (sr, r, releaseRest * xr);
            left[i] = sl = xl > sl ? viaAttackLeft : viaReleaseLeft;
            right[i] = sr = xr > sr ? viaAttackRight : viaReleaseRight;
        }
        sideChain.stateLeft = sl;
        sideChain.stateRight = sr;
    }

    static constexpr float maxReduction = 1e6f; // a gain of 1 / (1 + 10^6), -120 dB
    float kneeStart = 1.0f;                     // thresholdLin / kneeLin
    float kneeReduction = 0.0f;                 // ratioFactor / kneeLin, the reduction inside the knee
    float slope = 0.0f;                         // ratioFactor / thresholdLin
    // The block form's working arrays: the low band, the low envelope and
    // then the reductions and states, the high envelope.
    alignas (64) float work[3][2][DspBlock::maxSamples];
};
} // namespace Zorv
