/*
 * Benchmarks ShortRmsSensorStereo<40> with a 10 ms window on both channels. It is held on the
 * heap, and the window is set before the reset to the bench rate and the shared stereo runner.
 */
#include "dsp/ShortRmsSensor.h"

#include "BenchSignal.h"

namespace
{
using namespace Zorv;

void ShortRmsSensorStereo_40_10ms (benchmark::State& state)
{
    Bench::Heap<ShortRmsSensorStereo<40>> sensor;
    sensor->left.windowMs = 10.0f;
    sensor->right.windowMs = 10.0f;
    sensor->reset (Bench::benchRate);
    Bench::runStereo (state, *sensor);
}
ZORV_DSP_BENCHMARK (ShortRmsSensorStereo_40_10ms);
} // namespace
