#include "kvGate/kvGate.h"
#include "kvRmsMeter/kvRmsMeter.h"

#include "BenchSignal.h"

#include <algorithm>
#include <vector>

// The gate's and the RMS meter's block forms against their per-sample forms
// (argument 0 per sample, 1 the block form), in the host's 512-sample blocks
// over the test signal, so that the two figures of each side by side give
// the block form's gain. Both forms give the same output bits. The gate has
// the peer benchmark's settings (bench/peers/kvGate.txt).

namespace
{
using namespace Zorv;
using Bench::Heap;

constexpr std::size_t hostBlock = 512;

template <typename Dsp>
void runForms (benchmark::State& state, Dsp& dsp)
{
    std::vector<float> left, right;
    for (const auto& x : Bench::testSignal())
    {
        left.push_back (x.left);
        right.push_back (x.right);
    }
    const std::size_t n = left.size();
    std::vector<float> outLeft (n), outRight (n);
    const bool blockForm = state.range (0) != 0;
    const auto pass = [&]
    {
        std::copy (left.begin(), left.end(), outLeft.begin());
        std::copy (right.begin(), right.end(), outRight.begin());
        for (std::size_t start = 0; start < n; start += hostBlock)
        {
            const std::size_t length = std::min (hostBlock, n - start);
            if (blockForm)
            {
                dsp.processBlock (
                    DspBlock{&outLeft[start], &outRight[start], nullptr, static_cast<int> (length)});
                continue;
            }
            for (std::size_t i = start; i < start + length; ++i)
            {
                const auto y = dsp.Dsp::process ({outLeft[i], outRight[i]});
                outLeft[i] = y.left;
                outRight[i] = y.right;
            }
        }
    };
    pass();
    Bench::OutputBits bits;
    bits.addFrames (outLeft, outRight);
    for (std::size_t m = 0; m < dsp.meters.size(); ++m)
    {
        bits.add (dsp.blockPeaks[m].left);
        bits.add (dsp.blockPeaks[m].right);
    }
    Bench::reportOutputBits (state, bits);
    for (auto _ : state)
    {
        pass();
        benchmark::DoNotOptimize (outLeft.data());
        benchmark::DoNotOptimize (outRight.data());
    }
    Bench::countStereoSamples (state);
}

void Gate_Forms (benchmark::State& state)
{
    Heap<kvGate> gate;
    gate->gateSc.thresholdDb = -30.0f;
    gate->gateSc.rangeDb = -40.0f;
    gate->gateSc.attackMs = 1.0f;
    gate->gateSc.holdMs = 50.0f;
    gate->gateSc.releaseMs = 100.0f;
    gate->reset (Bench::benchRate);
    runForms (state, *gate);
}
ZORV_DSP_BENCHMARK_ARGS (Gate_Forms, 0, 1);

void RmsMeter_Forms (benchmark::State& state)
{
    Heap<kvRmsMeter> meter;
    meter->reset (Bench::benchRate);
    runForms (state, *meter);
}
ZORV_DSP_BENCHMARK_ARGS (RmsMeter_Forms, 0, 1);
} // namespace
