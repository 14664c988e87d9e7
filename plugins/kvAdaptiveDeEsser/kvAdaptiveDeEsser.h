#pragma once

#include "AdaptiveDeEssSc.h"

#include "core/Plugin.h"
#include "dsp/DelayLines.h"
#include "dsp/DynamicShelf.h"

#include <algorithm>
#include <cmath>

// Adaptive de-esser: the detector compares the peak levels above and below the
// split frequency of the undelayed input, so the cut follows how far the
// sibilance stands out rather than how loud it is. Its gain, scaled by
// "Reduction" and limited to 24 dB, drives a high shelf at the split frequency
// on the input delayed by the attack time.
//
// Everything the host hears is delayed by that lookahead, which is reported as
// latency: the shelved audio, the side-chain listen path and the bypass.
class kvAdaptiveDeEsser : public Zorv::Plugin
{
public:
    kvAdaptiveDeEsser()
    {
        detector.sideChain.settings = {0.0f, 20.0f, 3.0f, 0.1f, 30.0f, 10.0f, 20.0f, 2.5f, true};
        detector.frequency = 2000.0f;
        detector.thresholdDb = 0.0f;
        shelf.poleQ = Zorv::AdaptiveDeEssSc::splitQ;
        shelf.zeroQ = Zorv::AdaptiveDeEssSc::splitQ;

        knobs = {
            {&detector.frequency, "Frequency", " Hz", 2000.0f, 20000.0f, 0.0f, true},
            {&detector.thresholdDb, "Threshold", " dB", 0.0f, 24.0f},
            {&reduction, "Reduction", " %", 0.0f, 100.0f},
        };
        smallKnobs = {
            {&detector.sideChain.settings.attackMs, "Attack", " ms", 0.0f, 10.0f, 1.0f},
            {&detector.sideChain.settings.releaseMs, "Release", " ms", 1.0f, 100.0f, 10.0f},
        };
        toggles = {
            {&bypass, "Bypass"},
            {&detector.scListen, "SC Listen"},
        };
        meters.push_back ({"GR", 0.0f, -36.0f, true, false, 0.25f, 2.0f, false});
        finaliseSpecs();
    }

    Zorv::Stereo<float> process (Zorv::Stereo<float> in) override
    {
        // The lines run whatever the switches say, so that switching never
        // replays audio from before the switch.
        const auto delayed = lookahead.process (in);
        updatePeakLevel (0, in);
        if (bypass)
        {
            listenDelay.process ({});
            return updatePeakLevel (1, delayed);
        }

        const auto s = detector.process (in);
        const auto heard = listenDelay.process (detector.highBand);
        if (detector.scListen)
            return updatePeakLevel (1, heard);

        // 1 + depth (g - 1) rises with g and stays positive, so the smaller
        // of the two detector gains gives the smaller scaled one.
        const float smaller = std::fabs (s.left) < std::fabs (s.right) ? s.left : s.right;
        const float g = 1.0f + depth * (smaller - 1.0f);
        const float limited = floorGain > g ? floorGain : g;
        shelf.shelfGain = limited;
        const auto out = shelf.process (delayed);
        updatePeakLevel (2, {limited, limited});
        return updatePeakLevel (1, out);
    }

    void update() override
    {
        auto& settings = detector.sideChain.settings;
        lookahead.delayMs = settings.attackMs;
        settings.peakHoldMs = settings.attackMs;
        floorGain = static_cast<float> (Zorv::Math::exp (-0.05 * maxReductionDb * std::log (10.0)));
        depth = std::sqrt (reduction / 100.0f);
        shelf.shelfFreq = detector.frequency;
        lookahead.update();
        // Whole host samples: with oversampling the host is told the delay
        // divided by the factor, so a remainder would shift the audio against it.
        lookahead.delaySamples -= lookahead.delaySamples % std::max (oversamplingFactor, 1);
        listenDelay.delaySamples = lookahead.delaySamples;
        latencySamples = lookahead.delaySamples;
        detector.update();
        shelf.update();
    }

    void reset (float newSampleRate) override
    {
        sampleRate = newSampleRate;
        lookahead.reset (newSampleRate);
        listenDelay.reset (newSampleRate);
        detector.reset (newSampleRate);
        shelf.reset (newSampleRate);
        update();
    }

    Zorv::Delay::Short<10, Zorv::Stereo<float>> lookahead;
    Zorv::AdaptiveDeEssSc detector;
    Zorv::DynamicFilter::ShelfFixedPoles shelf;
    float reduction = 100.0f;
    float depth = 1.0f;
    float maxReductionDb = 24.0f;
    float floorGain = 1.0f;
    bool bypass = false;
    // The detector's high band, delayed like the audio for SC Listen.
    Zorv::Delay::Short<10, Zorv::Stereo<float>> listenDelay;
};
