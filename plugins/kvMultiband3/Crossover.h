#pragma once

#include "basics/Sample.h"
#include "dsp/FirstOrder.h"

// A one-pole low-pass and high-pass pair at one cut-off. The two share their
// pole, so lowPass + highPass of one input gives that input back:
//   lowPass   H(z) = c / (1 - (1 - c) z^-1)
//   highPass  H(z) = a (1 - z^-1) / (1 - a z^-1),  a = 1 - c = 1 / (w + 1)
struct Crossover
{
    Zorv::FirstOrder::StereoFilter<Zorv::FirstOrder::Shape::LowPass> lowPass;
    Zorv::FirstOrder::StereoFilter<Zorv::FirstOrder::Shape::HighPass> highPass;

    void setCutoff (float hz)
    {
        lowPass.cutoff = hz;
        highPass.cutoff = hz;
        lowPass.update();
        highPass.update();
    }

    // Clears both histories at the new rate.
    void reset (float sampleRate)
    {
        lowPass.reset (sampleRate);
        highPass.reset (sampleRate);
    }
};
