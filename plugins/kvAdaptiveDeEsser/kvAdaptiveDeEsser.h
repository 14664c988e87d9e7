#pragma once

#include "AdaptiveDeEssSc.h"

#include "core/DspBlock.h"
#include "core/Plugin.h"
#include "dsp/DelayLines.h"
#include "dsp/DynamicShelf.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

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

        const float limited = limitedGain (s.left, s.right, depth, floorGain);
        shelf.shelfGain = limited;
        const auto out = shelf.process (delayed);
        updatePeakLevel (2, {limited, limited});
        return updatePeakLevel (1, out);
    }

    // The block form of process(): the lines, the detector, the meters and
    // the shelf a block at a time.
    [[gnu::always_inline]] void processBlock (const Zorv::DspBlock& block)
    {
        const auto n = static_cast<std::size_t> (block.numSamples);
        if (n == 0)
            return;
        float* const left = block.left;
        float* const right = block.right;
        lookahead.processBlock (left, right, delayedBlock[0], delayedBlock[1], n);
        updatePeakLevels (0, left, right, n);
        if (bypass)
        {
            std::fill_n (highBlock[0], n, 0.0f);
            std::fill_n (highBlock[1], n, 0.0f);
            listenDelay.processBlock (highBlock[0], highBlock[1], heardBlock[0], heardBlock[1], n);
            std::copy_n (delayedBlock[0], n, left);
            std::copy_n (delayedBlock[1], n, right);
            updatePeakLevels (1, left, right, n);
            return;
        }

        detector.processBlock (left, right, gainBlock[0], gainBlock[1], highBlock[0], highBlock[1], n);
        listenDelay.processBlock (highBlock[0], highBlock[1], heardBlock[0], heardBlock[1], n);
        if (detector.scListen)
        {
            std::copy_n (heardBlock[0], n, left);
            std::copy_n (heardBlock[1], n, right);
            updatePeakLevels (1, left, right, n);
            return;
        }

        float* const limited = gainBlock[0];
        const float d = depth, lowest = floorGain;
        for (std::size_t i = 0; i < n; ++i)
            limited[i] = limitedGain (gainBlock[0][i], gainBlock[1][i], d, lowest);
        shelf.processBlock (limited, delayedBlock[0], delayedBlock[1], left, right, n);
        updatePeakLevels (2, limited, limited, n);
        updatePeakLevels (1, left, right, n);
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

    // The block form's working arrays.
    alignas (64) float delayedBlock[2][Zorv::DspBlock::maxSamples];
    alignas (64) float gainBlock[2][Zorv::DspBlock::maxSamples]; // the detector's, then the limited one
    alignas (64) float highBlock[2][Zorv::DspBlock::maxSamples];
    alignas (64) float heardBlock[2][Zorv::DspBlock::maxSamples];

private:
    // The shelf's gain from the detector's pair: 1 + depth (g - 1) rises with
    // g and stays positive, so the smaller of the two detector gains gives
    // the smaller scaled one, held at the floor.
    [[gnu::always_inline]] static float limitedGain (float left, float right, float depth, float floor)
    {
        const float smaller = std::fabs (left) < std::fabs (right) ? left : right;
        const float g = 1.0f + depth * (smaller - 1.0f);
        return floor > g ? floor : g;
    }
};
