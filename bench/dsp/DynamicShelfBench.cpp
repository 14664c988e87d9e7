#include "dsp/DynamicShelf.h"

#include "BenchSignal.h"

#include <cmath>

// Arithmetic per stereo sample: the moving half of the coefficients once (one
// square root and about 8 operations; the fixed-zeros shelf adds 2 divisions and
// the check that keeps its poles inside the unit circle), then EqBand6Stereo: per
// channel 1 multiplication, 4 fused multiply-adds and 1 division. The gain's own
// terms are floats, the coefficients and the filter doubles. The gain moves every
// sample, as a side chain drives it.

namespace
{
using namespace Zorv;

template <typename Shelf>
void runShelf (benchmark::State& state)
{
    Shelf shelf;
    shelf.shelfFreq = 4000.0f;
    shelf.reset (Bench::benchRate);
    Bench::runStereoCalls (state,
                           [&shelf] (Stereo<float> x)
                           {
                               shelf.shelfGain = 0.5f + 0.5f * std::fabs (x.left);
                               return shelf.process (x);
                           });
}

void ShelfFixedPoles (benchmark::State& state)
{
    runShelf<DynamicFilter::ShelfFixedPoles> (state);
}
ZORV_DSP_BENCHMARK (ShelfFixedPoles);

void ShelfFixedZeros (benchmark::State& state)
{
    runShelf<DynamicFilter::ShelfFixedZeros> (state);
}
ZORV_DSP_BENCHMARK (ShelfFixedZeros);
} // namespace
