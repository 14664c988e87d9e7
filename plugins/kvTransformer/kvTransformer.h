#pragma once

#include "Transformer.h"

#include "core/Plugin.h"
#include "dsp/Biquad.h"

#include <cmath>

// Transformer saturation: a fixed 40 Hz second-order high-pass, then the drive
// gain into the saturation stage and the inverse gain after it, so that the
// drive sets how hard the stage saturates but not the level of signals below
// its clip. Referred to the output the clip lies at +-1 / driveGain.
class kvTransformer : public Zorv::Plugin
{
public:
    kvTransformer()
    {
        preFilter.settings.shape = Zorv::Biquad::Shape::HighPass;
        preFilter.settings.freq = 40.0f;
        preFilter.settings.gainDb = 0.0f;
        preFilter.settings.q = 1.1f;

        // The blank records hold cells, so that "Drive" stands in the middle.
        knobs = {
            {nullptr, "", "", 0.0f, 1.0f},
            {&drive, "Drive", " dB", -24.0f, 24.0f},
            {nullptr, "", "", 0.0f, 1.0f},
        };
        toggles = {
            {&bypass, "Bypass"},
        };
        finaliseSpecs();
    }

    Zorv::Stereo<float> process (Zorv::Stereo<float> in) override
    {
        updatePeakLevel (0, in);
        if (bypass)
            return updatePeakLevel (1, in);
        // Near the float limit the filter's output or the drive overflows; an
        // infinity handed to the stage would stay in its low-pass for good,
        // clipped to silence, so the stage takes it as the non-finite input it is.
        const auto driven = preFilter.process (in) * driveGain;
        const Zorv::Stereo<float> y{Zorv::finiteOrZero (driven.left), Zorv::finiteOrZero (driven.right)};
        const auto z = stage.process (y);
        return updatePeakLevel (1, {z.left / driveGain, z.right / driveGain});
    }

    void update() override
    {
        driveGain = std::exp (drive * 0.05f * std::log (10.0f));
        stage.update();
        preFilter.update();
    }

    void reset (float newSampleRate) override
    {
        sampleRate = newSampleRate;
        stage.reset (newSampleRate);
        preFilter.reset (newSampleRate);
        update();
    }

    Zorv::Biquad::EqBandStereo preFilter;
    Zorv::Transformer stage;
    float drive = -10.0f; // dB
    float driveGain = 0.3f;
    bool bypass = false;
};
