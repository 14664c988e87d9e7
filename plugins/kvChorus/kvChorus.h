#pragma once

#include "basics/Math.h"
#include "core/Plugin.h"
#include "dsp/DelayLines.h"
#include "dsp/FirstOrder.h"
#include "dsp/FractionalDelay.h"

#include <cmath>

// Stereo chorus: the wet path is a sine-modulated fractional delay whose right
// channel's LFO runs at a phase offset, a base delay gliding to its setting,
// and a one-pole high-pass and low-pass. The wet share "Dry Mix" sets an
// equal-power mix with the undelayed input: dry sqrt(1 - m), wet sqrt(m).
// The modulation depth is divided by the rate, so the pitch swing depends on
// "Depth" alone; at 100 % and 0.1 Hz the delay swings over 0 to 90 ms.
class kvChorus : public Zorv::Plugin
{
public:
    kvChorus()
    {
        modDelay.lfoFreq = 0.25f;
        modDelay.freqCurrent = 0.25f;
        modDelay.depthPercent = 25.0f;
        modDelay.phaseDegrees = 90.0f;
        baseDelay.delayMs = 10.0f;
        baseDelay.currentMs = 10.0f;
        highPass.cutoff = 200.0f;
        lowPass.cutoff = 4000.0f;

        knobs = {
            {&modDelay.lfoFreq, "Rate", " Hz", 0.1f, 10.0f, 1.0f},
            {&modDelay.depthPercent, "Depth", " %", 0.0f, 100.0f},
            {&baseDelay.delayMs, "Delay", " ms", 0.0f, 100.0f},
        };
        smallKnobs = {
            {&modDelay.phaseDegrees, "Mod phase", " deg", 0.0f, 180.0f},
            {&highPass.cutoff, "HPF", " Hz", 20.0f, 20000.0f, 2000.0f},
            {&lowPass.cutoff, "LPF", " Hz", 20.0f, 20000.0f, 2000.0f},
            {&mix, "Dry Mix", " %", 0.0f, 100.0f},
        };
        toggles = {
            {&bypass, "Bypass"},
        };
        finaliseSpecs();
    }

    // While bypassed nothing runs, so the LFO, the lines and the filters go on
    // from where they were when the bypass ends.
    Zorv::Stereo<float> process (Zorv::Stereo<float> in) override
    {
        updatePeakLevel (0, in);
        if (bypass)
            return updatePeakLevel (1, in);
        auto w = lowPass.process (highPass.process (baseDelay.process (modDelay.process (in))));
        // Near the float limit the interpolation overflows; the infinity would
        // stay in the filters' histories for good. The lines let it out after
        // their delay, so the filters alone start afresh, each time one arrives.
        if (!std::isfinite (w.left + w.right))
        {
            highPass.clearHistory();
            lowPass.clearHistory();
            w = {};
        }
        return updatePeakLevel (1, {std::fma (wetGain, w.left, dryGain * in.left),
                                    std::fma (wetGain, w.right, dryGain * in.right)});
    }

    void update() override
    {
        modDelay.update();
        baseDelay.update();
        const double share = static_cast<double> (mix) / 100.0;
        dryGain = static_cast<float> (std::sqrt (1.0 - share));
        wetGain = static_cast<float> (std::sqrt (share));
        highPass.update();
        lowPass.update();
    }

    void reset (float newSampleRate) override
    {
        sampleRate = newSampleRate;
        modDelay.reset (newSampleRate);
        baseDelay.reset (newSampleRate);
        highPass.reset (newSampleRate);
        lowPass.reset (newSampleRate);
        update();
    }

    Zorv::Delay::Mod modDelay;
    Zorv::Delay::ShortGlided<100, Zorv::Stereo<float>> baseDelay;
    Zorv::FirstOrder::StereoFilter<Zorv::FirstOrder::Shape::HighPass> highPass;
    Zorv::FirstOrder::StereoFilter<Zorv::FirstOrder::Shape::LowPass> lowPass;
    float mix = 50.0f; // wet share, %
    float dryGain = 0.0f;
    float wetGain = 1.0f;
    bool bypass = false;
};
