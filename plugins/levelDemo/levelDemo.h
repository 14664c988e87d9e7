/*
 * Scales both channels by one gain set in dB. process() does this for a single sample and
 * processBlock() does it in place for a whole block, each metering the input on meter 0 and the
 * output on meter 1. levelGain is derived from levelDb only by update(), which reset() also calls,
 * so a new levelDb has no effect until update() runs.
 */
#pragma once

#include "core/DspBlock.h"
#include "core/Plugin.h"

#include <cmath>
#include <cstddef>

// The smallest plug-in of the family: one level control and the two standard meters.
class levelDemo : public Zorv::Plugin
{
public:
    levelDemo()
    {
        knobs.push_back ({&levelDb, "Gain", " dB", -24.0f, 24.0f});
        finaliseSpecs();
    }

    Zorv::Stereo<float> process (Zorv::Stereo<float> x) override
    {
        updatePeakLevel (0, x);
        return updatePeakLevel (1, x * levelGain);
    }

    void processBlock (const Zorv::DspBlock& block)
    {
        const auto n = static_cast<std::size_t> (block.numSamples);
        updatePeakLevels (0, block.left, block.right, n);
        for (std::size_t i = 0; i < n; ++i)
        {
            block.left[i] *= levelGain;
            block.right[i] *= levelGain;
        }
        updatePeakLevels (1, block.left, block.right, n);
    }

    // The gain is 10^(dB / 20), so 6 dB gives about 1.995 and -24 dB about 0.063.
    void update() override { levelGain = std::pow (10.0f, levelDb * 0.05f); }

    void reset (float newSampleRate) override
    {
        sampleRate = newSampleRate;
        update();
    }

    float levelDb = 0.0f;
    float levelGain = 1.0f;
};
