/*
 * Benchmarks LongRmsSensorStereo<250, 192>, held on the heap and reset to the bench rate, through
 * the shared stereo runner.
 */
#include "dsp/LongRmsSensor.h"

#include "BenchSignal.h"

namespace
{
using namespace Zorv;

void LongRmsSensorStereo_250x192 (benchmark::State& state)
{
    Bench::Heap<LongRmsSensorStereo<250, 192>> sensor;
    sensor->reset (Bench::benchRate);
    Bench::runStereo (state, *sensor);
}
ZORV_DSP_BENCHMARK (LongRmsSensorStereo_250x192);
} // namespace
