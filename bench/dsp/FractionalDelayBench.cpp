#include "dsp/FractionalDelay.h"

#include "BenchSignal.h"

// Arithmetic per channel and sample: ShortFract 2 stores and 4 fused multiply-adds
// over 4 contiguous taps. Mod adds, once its glides have arrived, three
// comparisons for them, the LFO clock in double precision (an addition and a
// product and comparison for the end of the period), the phasor's turn (two
// fused multiply-adds and two products) and the right channel's offset (one
// of each) and, per channel, the delay in samples and the weights of the line
// (about 15 operations).

namespace
{
using namespace Zorv;
using Bench::Heap;

// The fixed fractional delay, one line per channel.
void ShortFract_TwoChannels (benchmark::State& state)
{
    Heap<Delay::ShortFract<138240, float, 4>> left, right;
    for (auto* line : {&left, &right})
    {
        (*line)->delayMs = 7.3f;
        (*line)->reset (Bench::benchRate);
    }
    Bench::runStereoCalls (state,
                           [&] (Stereo<float> x) {
                               return Stereo<float>{left->process (x.left), right->process (x.right)};
                           });
}
ZORV_DSP_BENCHMARK (ShortFract_TwoChannels);

// The chorus: 1 Hz, 50 %, 90 degrees.
void Mod (benchmark::State& state)
{
    Heap<Delay::Mod> mod;
    mod->reset (Bench::benchRate);
    mod->lfoFreq = 1.0f;
    mod->depthPercent = 50.0f;
    mod->update();
    Bench::runStereo (state, *mod);
}
ZORV_DSP_BENCHMARK (Mod);
} // namespace
