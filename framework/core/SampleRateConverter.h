#pragma once

#include "basics/ComponentBase.h"
#include "basics/Sample.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace Zorv::Src
{
// Runs a stereo component at 2, 4 or 8 times the host rate: a polyphase FIR
// interpolator in front of it and the same FIR as decimator behind it.
//
// Each filter output is the plain sum of its products in the order a direct
// FIR forms it (interpolator: newest input first; decimator: oldest
// sub-sample first), so every CPU gives the same bits; only the layout lets
// the compiler vectorise. The interpolator forms its f phases side by side,
// or in the block form whole runs of host samples at once; the decimator keeps
// the 24 outputs each sub-sample contributes to as running sums, one lane each.
//
// Finite host samples near the float limit can make sub-samples that overflow
// once scaled by f; such a sub-sample reaches the component as 0, as a
// non-finite host sample would, so that no recursion in it is handed infinity.
//
// Everything here belongs to the audio thread, reset() included: it allocates
// nothing, so the framework may reconfigure at a block boundary.
class SampleRateConverter
{
public:
    static constexpr std::size_t maxFactor = 8;
    static constexpr std::size_t phaseTaps = 24;                   // taps per phase when oversampling
    static constexpr std::size_t capacity = maxFactor * phaseTaps; // taps of the longest filter
    static constexpr std::size_t chunk = 64; // host samples the block form interpolates at once

    // component is driven once per sub-sample; it must outlive the converter.
    explicit SampleRateConverter (ComponentBase<Stereo<float>>* component) noexcept;
    SampleRateConverter (const SampleRateConverter&) = delete;
    SampleRateConverter& operator= (const SampleRateConverter&) = delete;

    // Configures for oversamplingChoice at this host rate and starts the
    // filters from silence. The caller resets the component at
    // oversampledRate after it.
    void reset (float newHostRate) noexcept;

    // One host sample through interpolator, component and decimator. The input
    // must be finite. While bypassed it goes to the component unchanged.
    Stereo<float> process (Stereo<float> in) noexcept;

    // The same for count host samples, with the same output bits as count
    // calls of process(); the inputs must be finite. beforeHostSample(i) runs
    // before the component sees sample i, so that the caller can hand it
    // per-sample values such as a side-chain sample. The outputs may be the
    // input arrays (in place, and mono with inRight = inLeft); a null outRight
    // drops the right channel.
    template <typename BeforeHostSample>
    void process (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                  std::size_t count, BeforeHostSample&& beforeHostSample) noexcept
    {
        process ([this] (Stereo<float> x) { return component->process (x); }, inLeft, inRight, outLeft,
                 outRight, count, beforeHostSample);
    }

    // The block form with the component's work given as run(x), one call per
    // sub-sample: a caller that knows the component's type passes a direct
    // call, which the compiler can then inline into its own loop.
    template <typename Run, typename BeforeHostSample>
    [[gnu::always_inline]] void process (Run&& run, const float* inLeft, const float* inRight, float* outLeft,
                                         float* outRight, std::size_t count,
                                         BeforeHostSample&& beforeHostSample) noexcept
    {
        for (std::size_t start = 0; start < count; start += chunk)
        {
            const std::size_t length = std::min (chunk, count - start);
            if (!bypassed)
                interpolate (inLeft + start, inRight + start, length);
            for (std::size_t i = 0; i < length; ++i)
            {
                beforeHostSample (start + i);
                const auto out = bypassed ? run (Stereo<float>{inLeft[start + i], inRight[start + i]})
                                          : runAndDecimate (&subSamples[0][i], &subSamples[1][i], chunk, run);
                outLeft[start + i] = out.left;
                if (outRight != nullptr)
                    outRight[start + i] = out.right;
            }
        }
    }

    // The block form for a component that works on whole blocks: each run of
    // up to a chunk of host samples becomes one block of sub-samples in time
    // order, handed to runBlock(left, right, sideChain, length) in place, with
    // the same inputs, and so the same output bits, as the per-sample forms.
    // sideChain (null without one) holds one finite value per host sample; the
    // block gets it held over each host sample's sub-samples. The inputs must
    // be finite; in place and mono work as above.
    template <typename RunBlock>
    [[gnu::always_inline]] void processBlocks (RunBlock&& runBlock, const float* inLeft, const float* inRight,
                                               float* outLeft, float* outRight, std::size_t count,
                                               const float* sideChain) noexcept
    {
        const std::size_t factor = oversamplingFactor;
        for (std::size_t start = 0; start < count; start += chunk)
        {
            const std::size_t length = std::min (chunk, count - start);
            interpolate (inLeft + start, inRight + start, length);
            switch (factor)
            {
                case 2:
                    gatherSubBlock<2> (length);
                    break;
                case 4:
                    gatherSubBlock<4> (length);
                    break;
                default:
                    gatherSubBlock<8> (length);
                    break;
            }
            if (sideChain != nullptr)
                for (std::size_t i = 0; i < length; ++i)
                    std::fill_n (&subSideChain[i * factor], factor, sideChain[start + i]);
            runBlock (subBlock[0].data(), subBlock[1].data(),
                      sideChain != nullptr ? subSideChain.data() : nullptr, length * factor);
            for (std::size_t i = 0; i < length; ++i)
            {
                const auto out = decimate (&subBlock[0][i * factor], &subBlock[1][i * factor]);
                outLeft[start + i] = out.left;
                if (outRight != nullptr)
                    outRight[start + i] = out.right;
            }
        }
    }

    // The configuration of the last reset, written only by reset(). Until the
    // first reset the converter is in the "disable" configuration, so the
    // audio loop passes blocks straight to the component.
    bool bypassed = true;
    std::uint64_t oversamplingFactor = 1;
    std::uint64_t tapsPerPhase = 1;
    std::uint64_t totalTaps = 1;
    float oversampledRate = 48000.0f;

    // 1 "disable", 2 "FIR 2X HQ", 3 "FIR 4X HQ", 4 "FIR 8X HQ"; applied by reset().
    int oversamplingChoice = 1;
    float hostRate = 1.0f;

private:
    static constexpr std::size_t past = phaseTaps - 1;

    // Takes length <= chunk host samples into the history and forms all
    // their sub-sample inputs.
    void interpolate (const float* left, const float* right, std::size_t length) noexcept;
    // left[j x stride] and right[j x stride] hold the interpolator's phase j,
    // run through the component and then the decimator; the gain f makes up
    // for the zeros the upsampling inserts.
    template <typename Run>
    [[gnu::always_inline]] Stereo<float> runAndDecimate (const float* left, const float* right,
                                                         std::size_t stride, Run& run) noexcept
    {
        const std::uint64_t factor = oversamplingFactor;
        const auto gain = static_cast<float> (factor);
        std::array<float, maxFactor> outLeft;
        std::array<float, maxFactor> outRight;
        for (std::size_t j = 0; j < factor; ++j)
        {
            const auto y = run (Stereo<float>{left[j * stride] * gain, right[j * stride] * gain});
            outLeft[j] = y.left;
            outRight[j] = y.right;
        }
        return decimate (outLeft.data(), outRight.data());
    }
    // The interpolator's phases of length host samples into time order, with
    // the gain runAndDecimate applies.
    template <std::size_t factor>
    void gatherSubBlock (std::size_t length) noexcept
    {
        constexpr auto gain = static_cast<float> (factor);
        for (std::size_t channel = 0; channel < 2; ++channel)
            for (std::size_t i = 0; i < length; ++i)
                for (std::size_t j = 0; j < factor; ++j)
                    subBlock[channel][i * factor + j] = subSamples[channel][j * chunk + i] * gain;
    }
    // Adds the f sub-sample outputs to the decimator's running sums and
    // returns the one completed.
    Stereo<float> decimate (const float* outLeft, const float* outRight) noexcept;

    ComponentBase<Stereo<float>>* const component;

    // Per channel the 23 inputs before the current ones, oldest first, then
    // the current ones: one for process(in), up to a chunk for the block form.
    std::array<std::array<float, past + chunk>, 2> history{};

    // The block form's sub-sample inputs: phase j of host sample i at j x chunk + i.
    std::array<std::array<float, maxFactor * chunk>, 2> subSamples{};

    // The block form's sub-samples in time order, and the side chain held over them.
    std::array<std::array<float, maxFactor * chunk>, 2> subBlock{};
    std::array<float, maxFactor * chunk> subSideChain{};

    // Decimator sums under way: entry d becomes the output d host samples from now.
    std::array<std::array<float, phaseTaps>, 2> pending{};

    // The filter c of 24 f taps. The interpolator's phase j takes c[j + k f]
    // from input k samples back, so each k reads f taps in a row. Sub-sample j
    // adds c[f (23 - d) + j] x y to pending sum d; these are stored at
    // j x 24 + d, so that each sub-sample reads 24 taps in a row.
    std::array<float, capacity> coefficients{};
    std::array<float, capacity> decimatorTaps{};
};
} // namespace Zorv::Src
