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
    Bench::countStereoSamples (state);
    state.counters["per_multiply_add"] = benchmark::Counter (
        static_cast<double> (Bench::blockFrames) * 96.0 * static_cast<double> (state.range (0)),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void SampleRateConverter_PerSample (benchmark::State& state)
{
    PassOn component;
    const auto converter = makeConverter (component, state.range (0));

    const auto& input = Bench::testSignal();
    for (auto _ : state)
    {
        Stereo<float> sum{};
        for (const auto& x : input)
            sum += converter->process (x);
        benchmark::DoNotOptimize (sum);
    }
    countMultiplyAdds (state);
}
BENCHMARK (SampleRateConverter_PerSample)->Arg (2)->Arg (4)->Arg (8);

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
    constexpr std::size_t block = 512;
    for (auto _ : state)
    {
        for (std::size_t start = 0; start < left.size(); start += block)
        {
            const std::size_t length = std::min (block, left.size() - start);
            converter->process (&left[start], &right[start], &outLeft[start], &outRight[start], length,
                                [] (std::size_t) {});
        }
        benchmark::DoNotOptimize (outLeft.data());
        benchmark::DoNotOptimize (outRight.data());
        benchmark::ClobberMemory();
    }
    countMultiplyAdds (state);
}
BENCHMARK (SampleRateConverter_Blocks)->Arg (2)->Arg (4)->Arg (8);
} // namespace
