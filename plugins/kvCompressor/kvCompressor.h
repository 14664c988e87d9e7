#pragma once

#include "basics/Math.h"
#include "core/DspBlock.h"
#include "core/Plugin.h"
#include "dsp/AllFinite.h"
#include "dsp/Biquad.h"
#include "dsp/CompSideChain.h"
#include "dsp/DelayLines.h"
#include "dsp/PeakSensors.h"
#include "dsp/ShortRmsSensor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

// Stereo feed-forward compressor: peak-hold or sliding-RMS detection, a dB or a
// linear gain computer, lookahead, side-chain high-pass and boost, internal,
// feedback or external detection, make-up, soft clip and mix.
//
// Everything the host hears is delayed by the lookahead, which is reported as
// latency: the compressed path, the side-chain listen path and the bypass.
//
// An input or key sample beyond +300 dBFS counts as the non-finite sample it
// nearly is and becomes silence: the side-chain high-pass would ring from it
// through every level for a second, and the reduction that leaves would take
// seconds more to release.
class kvCompressor : public Zorv::Plugin
{
public:
    static constexpr bool takesSideChain = true; // its external key

    kvCompressor()
    {
        scHighPass.settings.shape = Zorv::Biquad::Shape::HighPass;
        scHighPass.settings.freq = 20.0f;
        scBoost.settings.freq = 3000.0f;

        knobs = {
            {&compSettings.thresholdDb, "Threshold", " dB", -60.0f, 0.0f},
            {&compSettings.ratio, "Ratio", "", 1.0f, 20.0f, 2.0f},
            {&compSettings.attackMs, "Attack", " ms", 0.1f, 50.0f, 10.0f},
            {&compSettings.releaseMs, "Release", " ms", 10.0f, 1000.0f, 100.0f},
            {&makeupDb, "Makeup", " dB", 0.0f, 24.0f},
        };
        smallKnobs = {
            {&compSettings.kneeDb, "Knee", " dB", 0.0f, 24.0f},
            {&lookahead.delayMs, "Lookahead", " ms", 0.0f, 10.0f},
            {&compSettings.peakHoldMs, "Peak Hold", " ms", 0.0f, 10.0f},
            {&compSettings.rmsTimeMs, "RMS Time", " ms", 1.0f, 40.0f},
            {&scHighPass.settings.freq, "SC HPF", " hz", 20.0f, 2000.0f, 200.0f},
            {&scBoost.settings.gainDb, "SC_Boost_Gain", " dB", 0.0f, 24.0f},
            {&scBoost.settings.freq, "SC_Boost_Freq", " Hz", 20.0f, 20000.0f, 2000.0f},
            {&mixPercent, "Mix", " %", 0.0f, 100.0f},
        };
        toggles = {
            {&compSettings.link, "Link"},
            {&scListen, "SC Listen"},
            {&softClip, "Softclip"},
            {&bypass, "Bypass"},
        };
        radioButtonSets = {
            {&domain, "Domain", {"dB", "Linear"}},
            {&sensorType, "Sensor", {"Peak", "RMS"}},
            {&sideChainSource, "Side Chain", {"Normal", "Feedback", "External"}},
        };
        meters.push_back ({"GR", 0.0f, -36.0f, true, true, 0.25f, 2.0f, false});
        finaliseSpecs();
    }

    Zorv::Stereo<float> process (Zorv::Stereo<float> in) override
    {
        updatePeakLevel (0, in);
        const Zorv::Stereo<float> x{Zorv::withinCeilingOrZero (in.left),
                                    Zorv::withinCeilingOrZero (in.right)};
        feedbackSample = {Zorv::finiteOrZero (feedbackSample.left),
                          Zorv::finiteOrZero (feedbackSample.right)};

        // The lines run whatever the switches say, so that switching never
        // replays audio from before the switch.
        const auto dry = lookahead.process (x);
        const auto sc = filterSideChain (detectorSource (x));
        const auto heard = listenDelay.process (sc);
        if (bypass)
            return updatePeakLevel (1, dry);

        auto g = updatePeakLevel (2, computeGain (sc));
        g = {finiteOrOne (g.left), finiteOrOne (g.right)};
        feedbackSample = x * g;

        auto wet = (dry * g) * makeupGain;
        if (softClip)
            wet = {clip (wet.left), clip (wet.right)};
        const Zorv::Stereo<float> out{std::fma (wet.left, mixFraction, dry.left * (1.0f - mixFraction)),
                                      std::fma (wet.right, mixFraction, dry.right * (1.0f - mixFraction))};
        updatePeakLevel (1, out);
        return scListen ? heard : out;
    }

    // process() for the block's samples in stages over the block. Feedback
    // detection needs the previous output sample, so it runs sample by sample.
    void processBlock (const Zorv::DspBlock& block)
    {
        const auto n = static_cast<std::size_t> (block.numSamples);
        float* const left = block.left;
        float* const right = block.right;
        if (sideChainSource == 1)
        {
            Zorv::processEachSample (*this, left, right, n);
            return;
        }
        if (n == 0)
            return;
        updatePeakLevels (0, left, right, n);
        for (std::size_t i = 0; i < n; ++i)
        {
            left[i] = Zorv::withinCeilingOrZero (left[i]);
            right[i] = Zorv::withinCeilingOrZero (right[i]);
        }
        feedbackSample = {Zorv::finiteOrZero (feedbackSample.left),
                          Zorv::finiteOrZero (feedbackSample.right)};
        lookahead.processBlock (left, right, dry[0], dry[1], n);

        const float* sourceLeft = left;
        const float* sourceRight = right;
        if (sideChainSource == 2)
        {
            if (block.sideChain == nullptr)
                std::fill_n (detector[0], n, Zorv::withinCeilingOrZero (sideChainSample));
            else
                std::transform (block.sideChain, block.sideChain + n, detector[0], Zorv::withinCeilingOrZero);
            sourceLeft = sourceRight = detector[0];
        }
        // A peak sensor without a hold runs in the filters' loop, where its
        // chain overlaps theirs; the gain computer then starts from its levels.
        auto& peakSensor = domain == 1 ? peakLinSideChain.sensor : peakDbSideChain.sensor;
        const bool sensedWithFilters = !bypass && sensorType != 1 && peakSensor.left.holdSamples == 0 &&
                                       peakSensor.right.holdSamples == 0;
        if (sensedWithFilters)
            Zorv::Biquad::processInSeriesClearingNonFinite (
                scHighPass, scBoost, sourceLeft, sourceRight, detector[0], detector[1], n,
                PeakSensor::FilterFollower{peakSensor, gain[0], gain[1]});
        else
            Zorv::Biquad::processInSeriesClearingNonFinite (scHighPass, scBoost, sourceLeft, sourceRight,
                                                            detector[0], detector[1], n);
        listenDelay.processBlock (detector[0], detector[1], heard[0], heard[1], n);
        if (bypass)
        {
            std::copy_n (dry[0], n, left);
            std::copy_n (dry[1], n, right);
            updatePeakLevels (1, left, right, n);
            return;
        }

        if (!sensedWithFilters)
            computeGains (n);
        else if (domain == 1)
            peakLinSideChain.processSensedBlock (gain[0], gain[1], n);
        else
            peakDbSideChain.processSensedBlock (gain[0], gain[1], n);
        updatePeakLevels (2, gain[0], gain[1], n);
        for (std::size_t i = 0; i < n; ++i)
        {
            gain[0][i] = finiteOrOne (gain[0][i]);
            gain[1][i] = finiteOrOne (gain[1][i]);
        }
        feedbackSample = {left[n - 1] * gain[0][n - 1], right[n - 1] * gain[1][n - 1]};

        if (softClip)
            mixBlock<true> (left, right, n);
        else
            mixBlock<false> (left, right, n);
        updatePeakLevels (1, left, right, n);
        if (scListen)
        {
            std::copy_n (heard[0], n, left);
            std::copy_n (heard[1], n, right);
        }
    }

    void update() override
    {
        for (auto* settings : {&peakDbSideChain.settings, &peakLinSideChain.settings,
                               &rmsDbSideChain.settings, &rmsLinSideChain.settings})
            *settings = compSettings;
        if (sensorType == 1)
        {
            activateParameter ("RMS Time");
            deactivateParameter ("Peak Hold");
        }
        else
        {
            deactivateParameter ("RMS Time");
            activateParameter ("Peak Hold");
        }
        scHighPass.update();
        scBoost.update();
        peakDbSideChain.update();
        peakLinSideChain.update();
        rmsDbSideChain.update();
        rmsLinSideChain.update();
        lookahead.update();
        // Whole host samples: with oversampling the host is told the delay
        // divided by the factor, so a remainder would shift the audio against it.
        lookahead.delaySamples -= lookahead.delaySamples % std::max (oversamplingFactor, 1);
        listenDelay.delaySamples = lookahead.delaySamples; // both lines have the same size
        latencySamples = lookahead.delaySamples;
        makeupGain = Zorv::Math::pow (10.0f, 0.05f * makeupDb);
        mixFraction = mixPercent / 100.0f;
    }

    // The lines' buffers are sized with assign(), which keeps their capacity:
    // once the processor has reset at the highest rate, later resets do not
    // allocate.
    void reset (float newSampleRate) override
    {
        sampleRate = newSampleRate;
        feedbackSample = {};
        peakDbSideChain.reset (newSampleRate);
        peakLinSideChain.reset (newSampleRate);
        rmsDbSideChain.reset (newSampleRate);
        rmsLinSideChain.reset (newSampleRate);
        scHighPass.reset (newSampleRate);
        scBoost.reset (newSampleRate);
        lookahead.reset (newSampleRate);
        listenDelay.reset (newSampleRate);
        update();
    }

    // Holds of up to 10 ms at the highest internal rate, 1.536 MHz.
    using PeakSensor = Zorv::PeakHoldSensorStereo<15360>;

    Zorv::Delay::Long<10, Zorv::Stereo<float>> lookahead;
    Zorv::Comp::Settings compSettings;
    Zorv::Comp::SideChain<PeakSensor, false> peakDbSideChain;
    Zorv::Comp::SideChain<PeakSensor, true> peakLinSideChain;
    Zorv::Comp::SideChain<Zorv::ShortRmsSensorStereo<40>, false> rmsDbSideChain;
    Zorv::Comp::SideChain<Zorv::ShortRmsSensorStereo<40>, true> rmsLinSideChain;
    Zorv::Biquad::EqBandStereo scHighPass;
    Zorv::Biquad::EqBandStereo scBoost;
    float makeupDb = 0.0f;
    float mixPercent = 100.0f;
    int domain = 0;          // 0 dB, 1 linear
    int sensorType = 0;      // 0 peak, 1 RMS
    int sideChainSource = 0; // 0 normal, 1 feedback, 2 external
    bool scListen = false;
    bool softClip = true;
    bool bypass = false;
    float mixFraction = 1.0f;
    float makeupGain = 1.0f;
    Zorv::Stereo<float> feedbackSample;
    // The filtered detector signal, delayed like the audio for SC Listen.
    Zorv::Delay::Long<10, Zorv::Stereo<float>> listenDelay;

private:
    // The block form's stages, one sample per element.
    alignas (64) float dry[2][Zorv::DspBlock::maxSamples];
    alignas (64) float detector[2][Zorv::DspBlock::maxSamples]; // the source, then the filtered signal
    alignas (64) float heard[2][Zorv::DspBlock::maxSamples];
    alignas (64) float gain[2][Zorv::DspBlock::maxSamples];

    static float finiteOrOne (float v) { return std::isfinite (v) ? v : 1.0f; }

    // Quintic soft clip: slope 1 at 0, reaching +-1 with slope 0 at +-1.875.
    // Rounding can lift the curve a step above 1 just below the knee, so it is
    // held to full scale.
    // The curve is worked out for every sample and the knee chosen after, so
    // that a loop of calls vectorises.
    static float clip (float wet)
    {
        const float v = wet / 1.875f;
        const float v3 = v * v * v;
        const float v5 = (v3 * v) * v;
        const float curve = std::clamp (std::fma (0.375f, v5, std::fma (-1.25f, v3, wet)), -1.0f, 1.0f);
        const bool over = v > 1.0f, under = v < -1.0f;
        return over ? 1.0f : under ? -1.0f : curve;
    }

    // Make-up, soft clip and mix of the block's compressed samples into left
    // and right; the loop vectorises.
    template <bool clipped>
    void mixBlock (float* left, float* right, std::size_t n) const
    {
        const float makeup = makeupGain, wetPart = mixFraction, dryPart = 1.0f - mixFraction;
        const auto mixed = [=] (float d, float g)
        {
            float wet = (d * g) * makeup;
            if constexpr (clipped)
                wet = clip (wet);
            return std::fma (wet, wetPart, d * dryPart);
        };
        for (std::size_t i = 0; i < n; ++i)
        {
            left[i] = mixed (dry[0][i], gain[0][i]);
            right[i] = mixed (dry[1][i], gain[1][i]);
        }
    }

    Zorv::Stereo<float> detectorSource (Zorv::Stereo<float> x) const
    {
        switch (sideChainSource)
        {
            case 1:
                return feedbackSample;
            case 2:
            {
                const float s = Zorv::withinCeilingOrZero (sideChainSample);
                return {s, s};
            }
            default:
                return x;
        }
    }

    // The filters do not test their samples: a non-finite value, from the
    // external input or an overflow, would stay in their histories for good,
    // so it clears them instead.
    Zorv::Stereo<float> filterSideChain (Zorv::Stereo<float> s)
    {
        const auto sc = scBoost.process (scHighPass.process (s));
        if (std::isfinite (sc.left) && std::isfinite (sc.right))
            return sc;
        scHighPass.reset (scHighPass.sampleRate);
        scBoost.reset (scBoost.sampleRate);
        return {};
    }

    void computeGains (std::size_t n)
    {
        if (domain == 1)
        {
            if (sensorType == 1)
                rmsLinSideChain.processBlock (detector[0], detector[1], gain[0], gain[1], n);
            else
                peakLinSideChain.processBlock (detector[0], detector[1], gain[0], gain[1], n);
        }
        else if (sensorType == 1)
            rmsDbSideChain.processBlock (detector[0], detector[1], gain[0], gain[1], n);
        else
            peakDbSideChain.processBlock (detector[0], detector[1], gain[0], gain[1], n);
    }

    Zorv::Stereo<float> computeGain (Zorv::Stereo<float> sc)
    {
        if (domain == 1)
            return sensorType == 1 ? rmsLinSideChain.process (sc) : peakLinSideChain.process (sc);
        return sensorType == 1 ? rmsDbSideChain.process (sc) : peakDbSideChain.process (sc);
    }
};
