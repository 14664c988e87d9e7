#include "dsp/FractionalDelay.h"

#include "BenchSignal.h"

// Arithmetic per channel and sample: ShortFract 2 stores and 4 fused multiply-adds
// over 4 contiguous taps. Mod adds 3 glide fused multiply-adds, the LFO clock in
// double precision (an angle of two products, one addition and a product and
// comparison for the end of the period), two single-precision sines and, per
// channel, the weights of the line (about 15 operations and a double-precision
// product).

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
