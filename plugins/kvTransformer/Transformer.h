#pragma once

// Transformer-style saturation: the lows are boosted, soft clipped and cut again.
//   emphasis  E(s) = (s + 2 pi lowFreq) / (s + 2 pi cornerFreq), as x + (lowFreq / cornerFreq - 1) LP(x)
//             with LP the one-pole low-pass at cornerFreq
//   clip      y = 1.875 (g - 2/3 g^3 + 1/5 g^5), g = e / 1.875, held at +-1 beyond |g| = 1
//   high-pass HP(s) = s / (s + 2 pi lowFreq), the one-pole high-pass at lowFreq
// Below the clip E HP is close to s / (s + 2 pi cornerFreq); large lows reach the
// clip first and saturate harder than the rest of the spectrum.

#include "basics/ComponentBase.h"
#include "basics/Sample.h"
#include "dsp/FirstOrder.h"

#include <cmath>

namespace Zorv
{
class Transformer : public ComponentBase<Stereo<float>>
{
public:
    float lowFreq = 250.0f;   // Hz, never below 20 after update()
    float cornerFreq = 20.0f; // Hz, taken at reset()
    float emphasis = 0.0f;
    FirstOrder::StereoFilter<FirstOrder::Shape::LowPass> lowPass;
    FirstOrder::StereoFilter<FirstOrder::Shape::HighPass> highPass;

    Stereo<float> process (Stereo<float> x) override
    {
        const auto lp = lowPass.process (x);
        return highPass.process (
            {clip (std::fma (emphasis, lp.left, x.left)), clip (std::fma (emphasis, lp.right, x.right))});
    }

    void update() override
    {
        if (lowFreq < 20.0f)
            lowFreq = 20.0f;
        highPass.cutoff = lowFreq;
        emphasis = lowFreq / cornerFreq - 1.0f;
        lowPass.update();
        highPass.update();
    }

    void reset (float newSampleRate) override
    {
        sampleRate = newSampleRate;
        lowPass.cutoff = cornerFreq;
        lowPass.reset (newSampleRate);
        highPass.reset (newSampleRate);
        update();
    }

    // Odd and rising, slope 1 at 0 and joining +-1 with slope 0 at e = +-1.875.
    // Not a number stays not a number.
    static float clip (float e)
    {
        const float g = e / 1.875f;
        if (g > 1.0f)
            return 1.0f;
        if (g < -1.0f)
            return -1.0f;
        const float g3 = (g * g) * g;
        const float g5 = (g * g3) * g;
        return std::fma (g5, 0.375f, std::fma (g3, -1.25f, e));
    }
};
} // namespace Zorv
