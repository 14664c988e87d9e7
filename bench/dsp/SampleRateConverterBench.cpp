#include "core/SampleRateConverter.h"

#include "BenchSignal.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

// The oversampling converter around a component that passes its input on, at
// 2x, 4x and 8x (the argument), one host sample per call and in blocks of 512.
// Per stereo host sample: 24 f multiply-adds per channel in the interpolator,
// as many in the decimator (96 f in all), and f calls of the component.
// per_multiply_add divides the whole cost, calls included, by those 96 f.
// The filters are compiled with the converter, in clones of their own, so the
// baseline and FMA builds here differ only in the code around them.

namespace
{
using namespace Zorv;

class PassOn : public ComponentBase<Stereo<float>>
{
public:
    Stereo<float> process (Stereo<float> x) override { return x; }
};

// The converter holds its filters inline: keep it on the heap.
std::unique_ptr<Src::SampleRateConverter> makeConverter (PassOn& component, std::int64_t factor)
{
    auto converter = std::make_unique<Src::SampleRateConverter> (&component);
    converter->oversamplingChoice = factor == 2 ? 2 : factor == 4 ? 3 : 4;
    converter->reset (Bench::benchRate);
    return converter;
}

void countMultiplyAdds (benchmark::State& state)
{
    state.counters["per_multiply_add"] = benchmark::Counter (
        static_cast<double> (Bench::blockFrames) * 96.0 * static_cast<double> (state.range (0)),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void SampleRateConverter_PerSample (benchmark::State& state)
{
    PassOn component;
    const auto converter = makeConverter (component, state.range (0));

    Bench::runStereoCalls (state, [&converter] (Stereo<float> x) { return converter->process (x); });
    countMultiplyAdds (state);
}
ZORV_DSP_BENCHMARK_ARGS (SampleRateConverter_PerSample, 2, 4, 8);

void SampleRateConverter_Blocks (benchmark::State& state)
{
    PassOn component;
    const auto converter = makeConverter (component, state.range (0));

    const auto& input = Bench::testSignal();
    std::vector<float> left, right;
    for (const auto& x : input)
    {
        left.push_back (x.left);
        right.push_back (x.right);
    }
    std::vector<float> outLeft (left.size()), outRight (right.size());
    const auto run = [&]
    {
        constexpr std::size_t block = 512;
        for (std::size_t start = 0; start < left.size(); start += block)
        {
            const std::size_t length = std::min (block, left.size() - start);
            converter->process (&left[start], &right[start], &outLeft[start], &outRight[start], length,
                                [] (std::size_t) {});
        }
    };
    run();
    Bench::OutputBits bits;
    bits.addFrames (outLeft, outRight);
    Bench::reportOutputBits (state, bits);

    for (auto _ : state)
    {
        run();
        benchmark::DoNotOptimize (outLeft.data());
        benchmark::DoNotOptimize (outRight.data());
        benchmark::ClobberMemory();
    }
    Bench::countStereoSamples (state);
    countMultiplyAdds (state);
}
ZORV_DSP_BENCHMARK_ARGS (SampleRateConverter_Blocks, 2, 4, 8);
} // namespace
