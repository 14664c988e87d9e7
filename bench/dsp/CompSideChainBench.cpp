#include "dsp/CompSideChain.h"

#include "BenchSignal.h"

#include <cmath>

// Arithmetic the side chain states, per channel and sample (so twice per stereo sample):
//   peak-hold sensor step: |x|, 1 - c, multiply, fma, compare/select, finiteness test,
//       ring store, index step, compare with the held peak, counter step: about 10 simple operations
//   dB computer: one db (log10f), one 10^x (powf), plus about 14 simple operations
//       (subtract, halve, 2 compares, divide by the ratio, knee branch, subtract, compare, 1 - c, multiply,
//       fma, NaN test)
//   linear computer: 2 compares, 2 divisions (e / threshold, 1 / (1 + s)), multiply, 1 - c,
//       multiply, fma, NaN test, add: about 10 simple operations
//   RMS sensor step (instead of the peak sensor): square, NaN test, subtract, add, store, add,
//       index step, 2 x sum / length (multiply, divide), sqrtf with its edge tests
// The Reference_* benchmarks run only the stated costly operations of each computer
// (db and 10^x; the two divisions) in a bare loop, so that each side chain can be
// compared with its sensor's benchmark plus that reference.

namespace
{
using namespace Zorv;
using Bench::Heap;

template <typename Chain>
void runChain (benchmark::State& state)
{
    Heap<Chain> chain;
    chain->settings.thresholdDb = -30.0f;
    chain->settings.ratio = 4.0f;
    chain->settings.attackMs = 1.0f;
    chain->settings.releaseMs = 100.0f;
    chain->settings.peakHoldMs = 5.0f;
    chain->reset (Bench::benchRate);
    Bench::runStereo (state, *chain);
}

void SideChain_PeakHold_Db (benchmark::State& state)
{
    runChain<Comp::SideChain<PeakHoldSensorStereo<15360>, false>> (state);
}
ZORV_DSP_BENCHMARK (SideChain_PeakHold_Db);

void SideChain_PeakHold_Linear (benchmark::State& state)
{
    runChain<Comp::SideChain<PeakHoldSensorStereo<15360>, true>> (state);
}
ZORV_DSP_BENCHMARK (SideChain_PeakHold_Linear);

void SideChain_ShortRms_Db (benchmark::State& state)
{
    runChain<Comp::SideChain<ShortRmsSensorStereo<40>, false>> (state);
}
ZORV_DSP_BENCHMARK (SideChain_ShortRms_Db);

void SideChain_ShortRms_Linear (benchmark::State& state)
{
    runChain<Comp::SideChain<ShortRmsSensorStereo<40>, true>> (state);
}
ZORV_DSP_BENCHMARK (SideChain_ShortRms_Linear);

// One db and one 10^x per channel and nothing else, one sample at a time as the
// side chain runs: the least the dB computer can cost.
void Reference_DbComputerTranscendentals (benchmark::State& state)
{
    const auto& input = Bench::testSignal();
    for (auto _ : state)
    {
        for (const auto& x : input)
        {
            Stereo<float> g{Math::pow (10.0f, -0.05f * db (x.left)),
                            Math::pow (10.0f, -0.05f * db (x.right))};
            benchmark::DoNotOptimize (g);
        }
    }
    Bench::countStereoSamples (state);
}
ZORV_DSP_BENCHMARK (Reference_DbComputerTranscendentals);

// The linear computer's two divisions per channel and nothing else, one sample at a time.
void Reference_LinearComputerDivisions (benchmark::State& state)
{
    const auto& input = Bench::testSignal();
    const float threshold = 0.03f;
    for (auto _ : state)
    {
        for (const auto& x : input)
        {
            Stereo<float> g{1.0f / (1.0f + x.left / threshold), 1.0f / (1.0f + x.right / threshold)};
            benchmark::DoNotOptimize (g);
        }
    }
    Bench::countStereoSamples (state);
}
ZORV_DSP_BENCHMARK (Reference_LinearComputerDivisions);
} // namespace
