#include "dsp/LongRmsSensor.h"

#include "BenchSignal.h"

namespace
{
using namespace Zorv;

void LongRmsSensorStereo_250x192 (benchmark::State& state)
{
    Bench::Heap<LongRmsSensorStereo<250, 192>> sensor;
    sensor->reset (Bench::benchRate);
    const auto& input = Bench::testSignal();
    for (auto _ : state)
    {
        Stereo<float> sum{};
        for (const auto& x : input)
            sum += sensor->process (x);
        benchmark::DoNotOptimize (sum);
    }
    Bench::countStereoSamples (state);
}
BENCHMARK (LongRmsSensorStereo_250x192);
} // namespace
