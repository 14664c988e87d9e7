#pragma once

#include "core/Plugin.h"

#include <cmath>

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

    void update() override { levelGain = std::pow (10.0f, levelDb * 0.05f); }

    void reset (float newSampleRate) override
    {
        sampleRate = newSampleRate;
        update();
    }

    float levelDb = 0.0f;
    float levelGain = 1.0f;
};
