#pragma once

#include "core/Plugin.h"
#include "dsp/AllFinite.h"
#include "dsp/Biquad.h"
#include "dsp/CompSideChain.h"
#include "dsp/DelayLines.h"
#include "dsp/DynamicShelf.h"
#include "dsp/PeakSensors.h"

#include <algorithm>
#include <cmath>

// De-esser: a band-pass around "Frequency" picks the sibilance out of the
// undelayed input, a linear-domain compressor side chain turns it into a gain,
// and the gain acts on the input delayed by the lookahead, in one of three
// modes: "Wideband" scales the whole signal, "Shelf" lowers a high shelf
// at "Frequency", "Bell" subtracts part of a band-pass copy:
//   out = d - (1 - g) x bandPass(d).
//
// Everything the host hears is delayed by the lookahead, which is reported as
// latency: the de-essed audio, the side-chain listen path and the bypass.
class kvDeEsser : public Zorv::Plugin
{
public:
    static constexpr int wideband = 0;
    static constexpr int shelfMode = 1;
    static constexpr int bell = 2;

    kvDeEsser()
    {
        sideChain.settings = {0.0f, 2.0f, 3.0f, 0.1f, 30.0f, 10.0f, 20.0f, 0.0f, true};
        knobs = {
            {&frequency, "Frequency", " Hz", 20.0f, 20000.0f, 0.0f, true},
            {&sideChain.settings.thresholdDb, "Threshold", " dB", -60.0f, 0.0f},
            {&reduction, "Reduction", " %", 0.0f, 100.0f},
        };
        smallKnobs = {
            {&bandQ, "Q", "", 0.4f, 2.0f},
            {&lookahead.delayMs, "Lookahead", " ms", 0.0f, 10.0f, 1.0f},
            {&sideChain.settings.releaseMs, "Release", " ms", 1.0f, 100.0f, 10.0f},
        };
        radioButtonSets = {
            {&mode, "Mode", {"Wideband", "Shelf", "Bell"}},
        };
        toggles = {
            {&scListen, "SC Listen"},
            {&sideChain.settings.link, "Link"},
            {&bypass, "Bypass"},
        };
        meters.push_back ({"GR", 0.0f, -36.0f, true, false, 0.25f, 2.0f, false});

        sideChain.settings.kneeDb = 3.0f;
        sideChain.settings.link = true;
        sideChain.settings.releaseMs = 30.0f;
        lookahead.delayMs = 1.0f;
        detectionFilter.settings.shape = Zorv::Biquad::Shape::BandPass;
        bellFilter.settings.shape = Zorv::Biquad::Shape::BandPass;
        finaliseSpecs();
    }

    Zorv::Stereo<float> process (Zorv::Stereo<float> in) override
    {
        // A sample beyond +300 dBFS counts as the non-finite sample it nearly
        // is and becomes silence: the side chain would take a second to fall
        // from it and its reduction longer still to release, and a low
        // detection band would ring from it through every level meanwhile.
        const Zorv::Stereo<float> x{Zorv::withinCeilingOrZero (in.left),
                                    Zorv::withinCeilingOrZero (in.right)};
        // The lines run whatever the switches say, so that switching never
        // replays audio from before the switch.
        const auto d = lookahead.process (x);
        updatePeakLevel (0, in);
        if (bypass)
        {
            listenDelay.process ({});
            return updatePeakLevel (1, d);
        }

        const auto det = detectionFilter.process (x);
        const auto heard = listenDelay.process (det);
        const auto g = sideChain.process (det);
        Zorv::Stereo<float> out;
        switch (mode)
        {
            case wideband:
                out = {g.left * d.left, g.right * d.right};
                break;
            case shelfMode:
                shelf.shelfGain = std::fabs (g.left) < std::fabs (g.right) ? g.left : g.right;
                out = shelf.process (d);
                break;
            default:
            {
                const auto b = bellFilter.process (d);
                out = {std::fma (g.left - 1.0f, b.left, d.left), std::fma (g.right - 1.0f, b.right, d.right)};
                break;
            }
        }
        updatePeakLevel (1, out);
        updatePeakLevel (2, g);
        return scListen ? heard : out;
    }

    void update() override
    {
        auto& settings = sideChain.settings;
        settings.peakHoldMs = lookahead.delayMs;
        settings.attackMs = lookahead.delayMs > 0.1f ? lookahead.delayMs : 0.1f;
        // At 5 % the ratio reaches 1, no reduction; below, a ratio under 1
        // would raise the gain without bound, so it stays at 1.
        settings.ratio = std::max (reduction / 100.0f * 20.0f, 1.0f);
        sideChain.update();

        shelf.shelfFreq = frequency;
        shelf.update();
        for (auto* band : {&bellFilter, &detectionFilter})
        {
            band->settings.freq = frequency;
            band->settings.q = bandQ;
            band->update();
        }

        lookahead.update();
        // Whole host samples: with oversampling the host is told the delay
        // divided by the factor, so a remainder would shift the audio against it.
        lookahead.delaySamples -= lookahead.delaySamples % std::max (oversamplingFactor, 1);
        listenDelay.delaySamples = lookahead.delaySamples;
        latencySamples = lookahead.delaySamples;
    }

    void reset (float newSampleRate) override
    {
        sideChain.reset (newSampleRate);
        shelf.reset (newSampleRate);
        detectionFilter.reset (newSampleRate);
        bellFilter.reset (newSampleRate);
        lookahead.reset (newSampleRate);
        listenDelay.reset (newSampleRate);
        sampleRate = newSampleRate;
        update();
    }

    Zorv::Delay::Short<10, Zorv::Stereo<float>> lookahead;
    Zorv::Comp::SideChain<Zorv::PeakHoldSensorStereo<15360>, true> sideChain;
    Zorv::Biquad::EqBandStereo detectionFilter;
    Zorv::DynamicFilter::ShelfFixedZeros shelf;
    Zorv::Biquad::EqBandStereo bellFilter;
    float bandQ = 1.0f;
    float reduction = 100.0f;
    float frequency = 4000.0f;
    int mode = bell;
    bool bypass = false;
    bool scListen = false;
    // The detection signal, delayed like the audio for SC Listen.
    Zorv::Delay::Short<10, Zorv::Stereo<float>> listenDelay;
};
