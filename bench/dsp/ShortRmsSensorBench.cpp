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
BENCHMARK (ShortRmsSensorStereo_40_10ms);
} // namespace
