#include "dsp/FirstOrder.h"

#include "BenchSignal.h"

// Arithmetic per channel and sample: LowPass 1 subtraction, 1 multiplication and
// 1 fused multiply-add; LowPassAveraged one addition and one multiplication more;
// HighPass 1 addition, 1 subtraction and 1 multiplication; all in double on a
// float input and output.

namespace
{
using namespace Zorv;

template <FirstOrder::Shape S>
void runFilter (benchmark::State& state)
{
    FirstOrder::StereoFilter<S> filter;
    filter.cutoff = 1000.0f;
    filter.reset (Bench::benchRate);
    filter.update();
    Bench::runStereo (state, filter);
}

void FirstOrder_LowPass (benchmark::State& state)
{
    runFilter<FirstOrder::Shape::LowPass> (state);
}
ZORV_DSP_BENCHMARK (FirstOrder_LowPass);

void FirstOrder_LowPassAveraged (benchmark::State& state)
{
    runFilter<FirstOrder::Shape::LowPassAveraged> (state);
}
ZORV_DSP_BENCHMARK (FirstOrder_LowPassAveraged);

void FirstOrder_HighPass (benchmark::State& state)
{
    runFilter<FirstOrder::Shape::HighPass> (state);
}
ZORV_DSP_BENCHMARK (FirstOrder_HighPass);
} // namespace
