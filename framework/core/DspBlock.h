#pragma once

namespace Zorv
{
// One block of the DSP object's work, in place: the host's cleaned samples in,
// the DSP object's output back. In mono, right is null: left feeds both
// inputs and only the left output is kept.
//
// A DSP class may also define processBlock(const DspBlock&), which the loop
// then calls instead of process() per sample. There left and right are both
// given and hold what process() would be given: the cleaned samples at the
// host rate, or with oversampling the interpolator's sub-samples, which are
// finite too (one that overflows comes as 0). numSamples is at most
// maxSamples, and sideChain, given to a class that declares takesSideChain,
// holds the finite value sideChainSample would have for each sample (without
// it, sideChainSample keeps its value). The outputs, peaks and state must be
// those numSamples calls of process() would leave; the loop sets
// sideChainSample to the last value after the block.
struct DspBlock
{
    static constexpr int maxSamples = 512; // the converter's largest block of sub-samples

    float* left = nullptr;
    float* right = nullptr;
    const float* sideChain = nullptr; // null without a side chain
    int numSamples = 0;
};
} // namespace Zorv
