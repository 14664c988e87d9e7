#pragma once

#include "dsp/Biquad.h"

#include <array>
#include <cmath>
#include <cstddef>

// The block form of a set of stereo band filters that all filter the same
// input: every channel of every band is one lane of a loop over the samples,
// so that the lanes' recurrences overlap and the compiler can run them side
// by side in vector registers. Each lane takes the steps of Biquad::tick in
// its order, so the outputs and the states are those of the bands' process().
template <int numBands>
class ParallelBandPasses
{
public:
    static constexpr int lanes = 2 * numBands; // band k's left in lane 2k, its right in 2k + 1

    // Runs bands[0 .. numBands - 1] over samples 0 .. n - 1 of the input; lane
    // j's outputs go to out[j][0 .. n - 1].
    [[gnu::always_inline]] static void process (Zorv::Biquad::EqBandStereo* bands, const float* inLeft,
                                                const float* inRight, float* const* out, std::size_t n)
    {
        Lanes b0, b1, b2, negA1, negA2, x1, x2, y1, y2;
        for (int k = 0; k < numBands; ++k)
        {
            const auto& c = bands[k].coeffs;
            const std::array<double, 4>* states[2]{&bands[k].leftState, &bands[k].rightState};
            for (int channel = 0; channel < 2; ++channel)
            {
                const int j = 2 * k + channel;
                b0[j] = c[0];
                b1[j] = c[1];
                b2[j] = c[2];
                negA1[j] = -c[3];
                negA2[j] = -c[4];
                const auto& s = *states[channel];
                x1[j] = s[0];
                x2[j] = s[1];
                y1[j] = s[2];
                y2[j] = s[3];
            }
        }
        for (std::size_t i = 0; i < n; ++i)
        {
            const double left = inLeft[i], right = inRight[i];
            for (int j = 0; j < lanes; ++j)
            {
                const double x = j % 2 == 0 ? left : right;
                double t = b1[j] * x1[j];
                t = std::fma (b0[j], x, t);
                t = std::fma (b2[j], x2[j], t);
                t = std::fma (negA1[j], y1[j], t);
                const double y = std::fma (negA2[j], y2[j], t);
                x2[j] = x1[j];
                x1[j] = x;
                y2[j] = y1[j];
                y1[j] = y;
                out[j][i] = static_cast<float> (y);
            }
        }
        for (int k = 0; k < numBands; ++k)
        {
            bands[k].leftState = {x1[2 * k], x2[2 * k], y1[2 * k], y2[2 * k]};
            bands[k].rightState = {x1[2 * k + 1], x2[2 * k + 1], y1[2 * k + 1], y2[2 * k + 1]};
        }
    }

private:
    using Lanes = std::array<double, lanes>;
};
