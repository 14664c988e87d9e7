#pragma once

#include "GateSideChain.h"

#include "core/DspBlock.h"
#include "core/Plugin.h"
#include "dsp/Biquad.h"
#include "dsp/CompSideChain.h"
#include "dsp/DelayLines.h"
#include "dsp/DynamicShelf.h"
#include "dsp/PeakSensors.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

// Stereo noise gate: threshold, range, attack, hold and release; side-chain
// high-pass and low-pass; lookahead; keyed by the input, by the external side
// chain, or by the input ducked wherever the external side chain is loud
// ("Ignore"); and a dual-band mode whose band above the crossover closes on
// its own, shorter hold and release through a dynamic high shelf.
//
// Everything the host hears is delayed by the lookahead, which is reported as
// latency: the gated audio, the side-chain listen path and the bypass.
class kvGate : public Zorv::Plugin
{
public:
    static constexpr bool takesSideChain = true; // its external key

    kvGate()
    {
        gateSc.attackMs = 0.1f;
        ignoreSideChain.settings = {0.0f, 20.0f, 3.0f, 0.1f, 20.0f, 10.0f, 20.0f, 10.0f, false};
        scHighPass.settings.freq = 20.0f;
        scLowPass.settings.freq = 20000.0f;

        knobs = {
            {&gateSc.thresholdDb, "Threshold", " dB", -60.0f, 0.0f},
            {&gateSc.rangeDb, "Range", " dB", -60.0f, -0.0f},
            {&gateSc.attackMs, "Attack", " ms", 0.01f, 100.0f, 10.0f},
            {&gateSc.holdMs, "Hold", " ms", 0.01f, 1000.0f, 100.0f},
            {&gateSc.releaseMs, "Release", " ms", 10.0f, 1000.0f, 100.0f},
        };
        smallKnobs = {
            {&scHighPass.settings.freq, "SC HPF", " Hz", 20.0f, 20000.0f, 0.0f, true},
            {&scLowPass.settings.freq, "SC LPF", " Hz", 20.0f, 20000.0f, 0.0f, true},
            {&hfShelf.shelfFreq, "Xover", " Hz", 200.0f, 20000.0f, 0.0f, true, false},
            {&hfHoldMs, "HF Hold", " ms", 0.1f, 1000.0f, 100.0f, false, false},
            {&hfReleaseMs, "HF Release", " ms", 0.1f, 1000.0f, 100.0f, false, false},
            {&ignoreSideChain.settings.thresholdDb, "Ignore Sens", " dB", -80.0f, 0.0f, 0.0f, false, false},
            {&lookahead.delayMs, "Lookahead", " ms", 0.0f, 10.0f},
        };
        toggles = {
            {&scListen, "SC Listen"},
            {&dualBand, "Dual Band"},
            {&bypass, "Bypass"},
        };
        radioButtonSets = {
            {&sideChainMode, "Side Chain", {"Internal", "External", "Ignore"}},
        };
        meters.push_back ({"GR", 0.0f, -36.0f, true, false, 0.25f, 2.0f, false});
        meters.push_back ({"HF GR", 0.0f, -36.0f, true, true, 0.25f, 2.0f, false});
        finaliseSpecs();
    }

    Zorv::Stereo<float> process (Zorv::Stereo<float> in) override
    {
        // The line runs whatever the switches say, so that switching never
        // replays audio from before the switch.
        const auto delayed = lookahead.process (in);
        updatePeakLevel (0, in);
        if (bypass)
        {
            // The side chain rests while bypassed; its listen line hears
            // silence, so listening afterwards replays nothing from before.
            listenDelay.process ({});
            updatePeakLevel (1, delayed);
            updatePeakLevel (2, {1.0f, 1.0f});
            return delayed;
        }

        const auto detector = filterSideChain (detectorSource (in));
        const auto heard = listenDelay.process (detector);
        if (scListen)
            return updatePeakLevel (1, heard);

        const float f = gateSc.process (detector).left;
        const auto audio = lookaheadActive ? delayed : in;
        if (!dualBand)
        {
            updatePeakLevel (2, {f, f});
            updatePeakLevel (3, {f, f});
            return updatePeakLevel (1, audio * f);
        }

        // Both channels of a gate side chain are equal: the shelf takes the
        // high band's gain relative to the broadband one, which f then restores.
        const float h = hfGateSc.process (detector).left;
        hfShelf.shelfGain = h / f;
        const auto out = shelve (audio) * f;
        updatePeakLevel (2, {f, f});
        updatePeakLevel (3, {h, h});
        return updatePeakLevel (1, out);
    }

    // The block form of process(): the lines, the side-chain filters, the
    // meters and the broadband gain a block at a time; "Ignore" and the
    // dual-band shelf go sample by sample within it.
    void processBlock (const Zorv::DspBlock& block)
    {
        const auto n = static_cast<std::size_t> (block.numSamples);
        if (n == 0)
            return;
        float* const left = block.left;
        float* const right = block.right;
        lookahead.processBlock (left, right, delayed[0], delayed[1], n);
        updatePeakLevels (0, left, right, n);
        if (bypass)
        {
            std::fill_n (detector[0], n, 0.0f);
            std::fill_n (detector[1], n, 0.0f);
            listenDelay.processBlock (detector[0], detector[1], heard[0], heard[1], n);
            std::copy_n (delayed[0], n, left);
            std::copy_n (delayed[1], n, right);
            updatePeakLevels (1, left, right, n);
            updatePeakLevel (2, {1.0f, 1.0f});
            return;
        }

        detectorSourceBlock (block);
        Zorv::Biquad::processInSeriesClearingNonFinite (scHighPass, scLowPass, detector[0], detector[1],
                                                        detector[0], detector[1], n);
        listenDelay.processBlock (detector[0], detector[1], heard[0], heard[1], n);
        if (scListen)
        {
            std::copy_n (heard[0], n, left);
            std::copy_n (heard[1], n, right);
            updatePeakLevels (1, left, right, n);
            return;
        }

        const float* audioLeft = lookaheadActive ? delayed[0] : left;
        const float* audioRight = lookaheadActive ? delayed[1] : right;
        if (dualBand)
        {
            for (std::size_t i = 0; i < n; ++i)
            {
                const Zorv::Stereo<float> d{detector[0][i], detector[1][i]};
                const float f = gateSc.process (d).left;
                const float h = hfGateSc.process (d).left;
                hfShelf.shelfGain = h / f;
                const auto out = shelve ({audioLeft[i], audioRight[i]}) * f;
                updatePeakLevel (2, {f, f});
                updatePeakLevel (3, {h, h});
                left[i] = out.left;
                right[i] = out.right;
            }
            updatePeakLevels (1, left, right, n);
            return;
        }

        gateSc.processBlock (detector[0], detector[1], gain, n);
        updatePeakLevels (2, gain, gain, n);
        updatePeakLevels (3, gain, gain, n);
        for (std::size_t i = 0; i < n; ++i)
        {
            left[i] = audioLeft[i] * gain[i];
            right[i] = audioRight[i] * gain[i];
        }
        updatePeakLevels (1, left, right, n);
    }

    void update() override
    {
        for (const char* name : {"Xover", "HF Hold", "HF Release"})
            dualBand ? activateParameter (name) : deactivateParameter (name);
        sideChainMode == ignoreMode ? activateParameter ("Ignore Sens") : deactivateParameter ("Ignore Sens");

        lookaheadActive = lookahead.delayMs > 0.0f;
        lookahead.update();
        // Whole host samples: with oversampling the host is told the delay
        // divided by the factor, so a remainder would shift the audio against it.
        lookahead.delaySamples -= lookahead.delaySamples % std::max (oversamplingFactor, 1);
        listenDelay.delaySamples = lookahead.delaySamples; // both lines have the same size
        latencySamples = reportLatency ? lookahead.delaySamples : 0;

        hfShelf.poleQ = 0.6f;
        hfShelf.zeroQ = 0.6f;
        hfShelf.update();
        scLowPass.update();
        scHighPass.update();
        gateSc.update();
        ignoreSideChain.update();

        // The high band shares threshold, range and attack and never holds or
        // releases longer than the broadband gate. The limits go into the side
        // chain only, so the knobs, the host and the saved state keep what the
        // user set.
        hfGateSc.thresholdDb = gateSc.thresholdDb;
        hfGateSc.rangeDb = gateSc.rangeDb;
        hfGateSc.attackMs = gateSc.attackMs;
        hfGateSc.holdMs = hfHoldMs > gateSc.holdMs ? gateSc.holdMs : hfHoldMs;
        hfGateSc.releaseMs = hfReleaseMs > gateSc.releaseMs ? gateSc.releaseMs : hfReleaseMs;
        hfGateSc.update();
    }

    // The lines' buffers are sized with assign(), which keeps their capacity:
    // once the processor has reset at the highest rate, later resets do not
    // allocate.
    void reset (float newSampleRate) override
    {
        sampleRate = newSampleRate;
        lookahead.reset (newSampleRate);
        listenDelay.reset (newSampleRate);
        gateSc.reset (newSampleRate);
        hfGateSc.reset (newSampleRate);
        scHighPass.settings.shape = Zorv::Biquad::Shape::HighPass;
        scLowPass.settings.shape = Zorv::Biquad::Shape::LowPass;
        scHighPass.reset (newSampleRate);
        scLowPass.reset (newSampleRate);
        hfShelf.reset (newSampleRate);
        ignoreSideChain.reset (newSampleRate);
        update();
    }

    static constexpr int internalMode = 0;
    static constexpr int externalMode = 1;
    static constexpr int ignoreMode = 2;

    Zorv::Gate::Sc gateSc;
    Zorv::Gate::Sc hfGateSc;
    Zorv::Comp::SideChain<Zorv::PeakHoldSensorStereo<15360>, true> ignoreSideChain;
    Zorv::DynamicFilter::ShelfFixedPoles hfShelf;
    Zorv::Biquad::EqBandStereo scHighPass;
    Zorv::Biquad::EqBandStereo scLowPass;
    Zorv::Delay::Long<10, Zorv::Stereo<float>> lookahead;
    int sideChainMode = internalMode;
    bool bypass = false;
    bool scListen = false;
    bool dualBand = false;
    bool lookaheadActive = true;
    bool reportLatency = true;
    // The knobs "HF Hold" and "HF Release"; update() passes them on to the
    // high-band side chain, limited to "Hold" and "Release".
    float hfHoldMs = 50.0f;
    float hfReleaseMs = 200.0f;
    // The filtered detector signal, delayed like the audio for SC Listen.
    Zorv::Delay::Long<10, Zorv::Stereo<float>> listenDelay;

    // The block form's working arrays.
    alignas (64) float delayed[2][Zorv::DspBlock::maxSamples];
    alignas (64) float detector[2][Zorv::DspBlock::maxSamples]; // the source, then the filtered signal
    alignas (64) float heard[2][Zorv::DspBlock::maxSamples];
    alignas (64) float gain[Zorv::DspBlock::maxSamples];

private:
    static float finiteOrZero (float v) { return std::isfinite (v) ? v : 0.0f; }

    // The detector's source for the block, its non-finite samples as 0, into
    // detector[]: what filterSideChain() takes sample by sample.
    void detectorSourceBlock (const Zorv::DspBlock& block)
    {
        const auto n = static_cast<std::size_t> (block.numSamples);
        const auto sideChainAt = [&block, this] (std::size_t i)
        { return block.sideChain != nullptr ? block.sideChain[i] : sideChainSample; };
        switch (sideChainMode)
        {
            case externalMode:
                for (std::size_t i = 0; i < n; ++i)
                    detector[0][i] = detector[1][i] = finiteOrZero (sideChainAt (i));
                return;
            case ignoreMode:
                for (std::size_t i = 0; i < n; ++i)
                {
                    const auto s = ignoreSideChain.process ({sideChainAt (i), sideChainAt (i)}) *
                                   Zorv::Stereo<float>{block.left[i], block.right[i]};
                    detector[0][i] = finiteOrZero (s.left);
                    detector[1][i] = finiteOrZero (s.right);
                }
                return;
            default:
                for (std::size_t i = 0; i < n; ++i)
                {
                    detector[0][i] = finiteOrZero (block.left[i]);
                    detector[1][i] = finiteOrZero (block.right[i]);
                }
        }
    }

    Zorv::Stereo<float> detectorSource (Zorv::Stereo<float> in)
    {
        switch (sideChainMode)
        {
            case externalMode:
                return {sideChainSample, sideChainSample};
            case ignoreMode:
                // A loud external signal lowers the detector, so material the
                // side chain also carries does not open the gate.
                return ignoreSideChain.process ({sideChainSample, sideChainSample}) * in;
            default:
                return in;
        }
    }

    // Like the side-chain filters, the shelf does not test its samples: an
    // overflow would silence the audio for good, so it clears its history.
    Zorv::Stereo<float> shelve (Zorv::Stereo<float> audio)
    {
        const auto y = hfShelf.process (audio);
        if (std::isfinite (y.left) && std::isfinite (y.right))
            return y;
        hfShelf.band.leftState = {};
        hfShelf.band.rightState = {};
        return {};
    }

    // The filters do not test their samples: a non-finite value, from an
    // overflow of a huge input, would stay in their histories for good and keep
    // the gate shut, so it clears them instead.
    Zorv::Stereo<float> filterSideChain (Zorv::Stereo<float> s)
    {
        const auto sc =
            scLowPass.process (scHighPass.process ({finiteOrZero (s.left), finiteOrZero (s.right)}));
        if (std::isfinite (sc.left) && std::isfinite (sc.right))
            return sc;
        scHighPass.reset (scHighPass.sampleRate);
        scLowPass.reset (scLowPass.sampleRate);
        return {};
    }
};
