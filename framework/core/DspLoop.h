#pragma once

#include "core/Sample.h"
#include "core/SampleRateConverter.h"

#include <cmath>
#include <cstddef>

namespace Zorv
{
// One block of the DSP object's work, in place: the host's cleaned samples in,
// the DSP object's output back. In mono, right is null: left feeds both
// inputs and only the left output is kept.
struct DspBlock
{
    float* left = nullptr;
    float* right = nullptr;
    const float* sideChain = nullptr; // null without a side chain
    int numSamples = 0;
};

namespace detail
{
inline float finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}

// The loop with the DSP class known, so that its process() is called directly
// and can be inlined: once per host sample, or once per sub-sample inside the
// converter.
template <typename Dsp>
[[gnu::always_inline]] inline void runDsp (Dsp& dsp, Src::SampleRateConverter& converter,
                                           const DspBlock& block)
{
    const auto run = [&dsp] (Stereo<float> x) { return dsp.Dsp::process (x); };
    const float* sideChain = block.sideChain;
    const auto beforeSample = [&dsp, sideChain] (std::size_t i)
    {
        if (sideChain != nullptr)
            dsp.sideChainSample = finiteOrZero (sideChain[i]);
    };
    const float* inRight = block.right != nullptr ? block.right : block.left;
    const auto n = static_cast<std::size_t> (block.numSamples);
    if (!converter.bypassed)
    {
        converter.process (run, block.left, inRight, block.left, block.right, n, beforeSample);
        return;
    }
    for (std::size_t i = 0; i < n; ++i)
    {
        beforeSample (i);
        const auto y = run (Stereo<float>{block.left[i], inRight[i]});
        block.left[i] = y.left;
        if (block.right != nullptr)
            block.right[i] = y.right;
    }
}

// The same loop built twice. std::fma is exact, so a fused multiply-add
// instruction and the library's fmaf give the same bits: the second build
// only runs faster, on x86-64 CPUs that have the instruction. Everything the
// loop calls is inlined into each build, so the whole per-sample path takes
// its build's instructions. AArch64 always fuses std::fma and needs one build.
template <typename Dsp>
[[gnu::flatten]] void runDspBaseline (Dsp& dsp, Src::SampleRateConverter& converter, const DspBlock& block)
{
    runDsp (dsp, converter, block);
}

#if defined(__x86_64__)
#define ZORV_DSP_FMA_BUILD 1
template <typename Dsp>
[[gnu::flatten, gnu::target ("fma")]] void runDspFma (Dsp& dsp, Src::SampleRateConverter& converter,
                                                      const DspBlock& block)
{
    runDsp (dsp, converter, block);
}

inline bool cpuHasFma() noexcept
{
    static const bool has = __builtin_cpu_supports ("avx") && __builtin_cpu_supports ("fma");
    return has;
}
#endif
} // namespace detail

// Runs the block through the build the CPU can take, chosen once at load.
template <typename Dsp>
void runDspBlock (Dsp& dsp, Src::SampleRateConverter& converter, const DspBlock& block)
{
#if defined(ZORV_DSP_FMA_BUILD)
    if (detail::cpuHasFma())
    {
        detail::runDspFma (dsp, converter, block);
        return;
    }
#endif
    detail::runDspBaseline (dsp, converter, block);
}
} // namespace Zorv
