#pragma once

#include "core/DspBlock.h"
#include "core/Plugin.h"
#include "dsp/AllFinite.h"

#include <algorithm>
#include <cstddef>
#include <tuple>

namespace Zorv
{
// The block form of a plug-in whose filters start afresh where their output
// overflows: runStages (left, right, n) runs each stage over the whole block
// in place, and the meters see the block's input and output. A block whose
// output passes filterOutputCeiling anywhere runs again from the state it
// started in, sample by sample with perSample (a stereo sample in, one out),
// which starts the filters afresh at the sample where it happens. state are
// the parts the stages change, copied before the block and put back for the
// retry.
template <typename RunStages, typename PerSample, typename... State>
[[gnu::always_inline]] inline void runRecoveringBlock (Plugin& plugin, const DspBlock& block,
                                                       RunStages&& runStages, PerSample&& perSample,
                                                       State&... state)
{
    const auto n = static_cast<std::size_t> (block.numSamples);
    float* const left = block.left;
    float* const right = block.right;
    float inLeft[DspBlock::maxSamples], inRight[DspBlock::maxSamples];
    std::copy_n (left, n, inLeft);
    std::copy_n (right, n, inRight);
    const std::tuple<State...> before{state...};

    runStages (left, right, n);
    if (allSumsWithin (left, right, n, filterOutputCeiling))
    {
        plugin.updatePeakLevels (0, inLeft, inRight, n);
        plugin.updatePeakLevels (1, left, right, n);
        return;
    }
    std::tie (state...) = before;
    for (std::size_t i = 0; i < n; ++i)
    {
        const auto y = perSample (Stereo<float>{inLeft[i], inRight[i]});
        left[i] = y.left;
        right[i] = y.right;
    }
}
} // namespace Zorv
