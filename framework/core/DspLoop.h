#pragma once

#include "basics/CpuFeatures.h"
#include "basics/Sample.h"
#include "core/BypassLine.h"
#include "core/DspBlock.h"
#include "core/Plugin.h"
#include "core/SampleRateConverter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <utility>

namespace Zorv
{
static_assert (DspBlock::maxSamples ==
                   static_cast<int> (Src::SampleRateConverter::maxFactor * Src::SampleRateConverter::chunk),
               "a block of sub-samples fills at most one DspBlock");

namespace detail
{
template <typename Dsp, typename = void>
struct ProcessesBlocks : std::false_type
{
};
template <typename Dsp>
struct ProcessesBlocks<
    Dsp, std::void_t<decltype (std::declval<Dsp&>().processBlock (std::declval<const DspBlock&>()))>>
    : std::true_type
{
};

// Whether Dsp reads the side chain: `static constexpr bool takesSideChain = true`.
template <typename Dsp, typename = void>
struct TakesSideChain : std::false_type
{
};
template <typename Dsp>
struct TakesSideChain<Dsp, std::void_t<decltype (Dsp::takesSideChain)>>
    : std::bool_constant<Dsp::takesSideChain>
{
};

// The block loop for a DSP class with processBlock(): the host's block in
// pieces of at most DspBlock::maxSamples, or the converter's sub-sample blocks.
template <typename Dsp>
[[gnu::always_inline]] inline void runDspBlocks (Dsp& dsp, Src::SampleRateConverter& converter,
                                                 const DspBlock& block)
{
    // Always inlined, like every step of the loop below, so that each build
    // holds its own copy of the DSP class's work.
    const auto run = [&dsp](float* left, float* right, const float* sideChain, std::size_t n)
        __attribute__ ((always_inline))
    {
        dsp.Dsp::processBlock (DspBlock{left, right, sideChain, static_cast<int> (n)});
        if (sideChain != nullptr && n > 0)
            dsp.sideChainSample = sideChain[n - 1];
    };
    constexpr auto maxSamples = static_cast<std::size_t> (DspBlock::maxSamples);
    const auto n = static_cast<std::size_t> (block.numSamples);
    float sideChain[maxSamples];
    for (std::size_t start = 0; start < n; start += maxSamples)
    {
        const std::size_t length = std::min (maxSamples, n - start);
        const float* cleanSideChain = nullptr;
        if (block.sideChain != nullptr)
        {
            for (std::size_t i = 0; i < length; ++i)
                sideChain[i] = finiteOrZero (block.sideChain[start + i]);
            cleanSideChain = sideChain;
        }
        float* left = block.left + start;
        if (!converter.bypassed)
        {
            const float* inRight = block.right != nullptr ? block.right + start : left;
            float* outRight = block.right != nullptr ? block.right + start : nullptr;
            converter.processBlocks (run, left, inRight, left, outRight, length, cleanSideChain);
            continue;
        }
        // Mono: left feeds both inputs and only the left output is kept.
        float monoRight[maxSamples];
        float* right = block.right != nullptr ? block.right + start : monoRight;
        if (block.right == nullptr)
            std::copy_n (left, length, monoRight);
        run (left, right, cleanSideChain, length);
    }
}

// The loop with the DSP class known, so that its process() is called directly
// and can be inlined: once per host sample, or once per sub-sample inside the
// converter.
template <typename Dsp>
[[gnu::always_inline]] inline void runDspSamples (Dsp& dsp, Src::SampleRateConverter& converter,
                                                  const DspBlock& block)
{
    const auto run = [&dsp](Stereo<float> x) __attribute__ ((always_inline))
    {
        return dsp.Dsp::process (x);
    };
    const float* sideChain = block.sideChain;
    const auto beforeSample = [&dsp, sideChain ](std::size_t i) __attribute__ ((always_inline))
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

// Only a DSP class that declares takesSideChain is handed the side chain: for
// the others it would be cleaned every block for nothing.
template <typename Dsp>
[[gnu::always_inline]] inline void runDsp (Dsp& dsp, Src::SampleRateConverter& converter,
                                           const DspBlock& block)
{
    DspBlock own = block;
    if constexpr (!TakesSideChain<Dsp>::value)
        own.sideChain = nullptr;
    if constexpr (ProcessesBlocks<Dsp>::value)
        runDspBlocks (dsp, converter, own);
    else
        runDspSamples (dsp, converter, own);
}

// The stages around the DSP object, each over the whole block so that they
// vectorise: the input cleaned (and, given a bypass line, recorded in the
// same pass) and metered, the DSP object, the output cleaned and metered.
template <typename Dsp>
[[gnu::always_inline]] inline void runStages (Dsp& dsp, Src::SampleRateConverter& converter,
                                              const DspBlock& block, BypassLine* inputLine)
{
    const auto n = static_cast<std::size_t> (block.numSamples);
    const auto clean = [&block, n]
    {
        for (auto* x : {block.left, block.right})
            if (x != nullptr)
                for (std::size_t i = 0; i < n; ++i)
                    x[i] = finiteOrZero (x[i]);
    };
    Plugin& plugin = dsp;
    const auto meter = [&plugin, &block] (std::size_t index)
    {
        if (plugin.meters.size() >= 2 && plugin.meters[index].showRms)
            plugin.rmsSensors[index].addBlock (block.left, block.right != nullptr ? block.right : block.left,
                                               block.numSamples);
    };
    if (inputLine != nullptr)
        inputLine->cleanAndWrite (block.left, block.right, block.numSamples);
    else
        clean();
    meter (0);
    runDsp (dsp, converter, block);
    clean();
    if (inputLine != nullptr)
        inputLine->playIfBypassed (block.left, block.right, block.numSamples);
    meter (1);
}

// The same loop built twice. std::fma is exact, so a fused multiply-add
// instruction and the library's fmaf give the same bits: the second build
// only runs faster, on x86-64 CPUs that have the instruction. It also takes
// AVX2, which such CPUs but the first few have, so that the integer steps of
// the vectorised log2 and exp2 run as wide as their float steps; integer
// operations are exact, so the bits stay the same. Everything the loop calls
// is inlined into each build, so the whole per-sample path takes its build's
// instructions. AArch64 always fuses std::fma and needs one build.
template <typename Dsp>
[[gnu::flatten]] void runDspBaseline (Dsp& dsp, Src::SampleRateConverter& converter, const DspBlock& block,
                                      BypassLine* inputLine = nullptr)
{
    runStages (dsp, converter, block, inputLine);
}

#if defined(__x86_64__)
#define ZORV_DSP_FMA_BUILD 1
template <typename Dsp>
[[gnu::flatten, gnu::target ("avx2,fma")]] void runDspFma (Dsp& dsp, Src::SampleRateConverter& converter,
                                                           const DspBlock& block,
                                                           BypassLine* inputLine = nullptr)
{
    runStages (dsp, converter, block, inputLine);
}
#endif
} // namespace detail

// Runs the block through the build the CPU can take, chosen once at load;
// given a bypass line, the cleaned input is recorded in it.
template <typename Dsp>
void runDspBlock (Dsp& dsp, Src::SampleRateConverter& converter, const DspBlock& block,
                  BypassLine* inputLine = nullptr)
{
#if defined(ZORV_DSP_FMA_BUILD)
    if (cpuHasAvx2Fma())
    {
        detail::runDspFma (dsp, converter, block, inputLine);
        return;
    }
#endif
    detail::runDspBaseline (dsp, converter, block, inputLine);
}
} // namespace Zorv
