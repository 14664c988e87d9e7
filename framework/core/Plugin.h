#pragma once

#include "basics/ComponentBase.h"
#include "basics/Sample.h"
#include "core/BlockPeaks.h"
#include "core/PeakSlot.h"
#include "core/Specs.h"
#include "dsp/LongRmsSensor.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Zorv
{
// Base of every plug-in DSP class: one stereo sample in, one out, plus the
// records that declare its controls and meters.
//
// The object belongs to the audio thread: the processor writes its variables,
// calls update() and reset() there, at block boundaries. What the editor reads
// while audio runs (peak slots, the UI-dirty flag, the knobs' active flags, the
// RMS sensors) is atomic.
class Plugin : public ComponentBase<Stereo<float>>
{
public:
    static constexpr std::size_t maxMeters = 8;

    Plugin();
    Plugin (const Plugin&) = delete; // the records point into the object
    Plugin& operator= (const Plugin&) = delete;
    virtual ~Plugin();

    virtual void onTempoChanged() {}

    // Raises the block's peak of a meter from x and returns x unchanged. A
    // level peak keeps the pair whose larger magnitude is larger; a
    // gain-reduction peak keeps the pair whose smaller gain is smaller. NaN
    // compares false. Plain audio-thread values: publishPeakLevels() hands them
    // to the editor once a block.
    Stereo<float> updatePeakLevel (std::size_t meterIndex, Stereo<float> x) noexcept
    {
        auto& held = blockPeaks[meterIndex];
        if (keeps (meters[meterIndex].gainReduction, held, x))
            held = x;
        return x;
    }

    // The same as updatePeakLevel for samples 0 .. n - 1 in turn, for a DSP
    // object that works on blocks.
    void updatePeakLevels (std::size_t meterIndex, const float* left, const float* right,
                           std::size_t n) noexcept
    {
        auto& held = blockPeaks[meterIndex];
        const std::size_t i =
            meters[meterIndex].gainReduction
                ? BlockPeaks::extremeIndex<true> (left, right, n, smaller (held))
                : BlockPeaks::extremeIndex<false> (left, right, n, std::fabs (bigger (held)));
        if (i < n)
            held = {left[i], right[i]};
    }

    // Raises the shared slots from this block's peaks and starts the next block
    // at rest; the processor calls it at the end of every block.
    void publishPeakLevels() noexcept;

    // Takes a meter's peak since the last call and leaves its resting value
    // (1 for a gain-reduction meter, 0 for a level meter).
    Stereo<float> takePeakLevel (std::size_t meterIndex) noexcept;

    void activateParameter (std::string_view name) noexcept;
    void deactivateParameter (std::string_view name) noexcept;

    // The closing pass of every DSP constructor: defaults from the bound
    // variables, logarithmic knob centres, and the ready flag last.
    void finaliseSpecs();

    using RmsSensor = LongRmsSensorStereo<250, 192>;
    RmsSensor rmsSensors[2]; // the input and output meters' RMS
    PeakSlot peakLevels[maxMeters];
    Stereo<float> blockPeaks[maxMeters];
    UiSpec uiSpec;
    std::vector<KnobGroupSpec> knobGroups;
    std::vector<KnobSpec> knobs;
    std::vector<KnobSpec> smallKnobs;
    std::vector<OptionsSpec> dropDowns;
    std::vector<ToggleSpec> toggles;
    std::vector<ToggleSetSpec> toggleSets;
    std::vector<OptionsSpec> radioButtonSets;
    std::vector<MeterSpec> meters;
    float tempo = 0.0f;
    // The side-chain input's sample, cleaned, set before each process() call
    // for a DSP class that declares `static constexpr bool takesSideChain =
    // true`; the loop leaves it alone for the others.
    float sideChainSample = 0.0f;
    std::atomic<bool> uiDirty{false};
    bool ready = false;
    std::int64_t latencySamples = 0;
    // The oversampling factor of the rate of the last reset (1, 2, 4 or 8),
    // set by the processor before it; a latency of whole host samples is a
    // multiple of it.
    int oversamplingFactor = 1;

private:
    // Whether x is a new peak over held.
    static bool keeps (bool gainReduction, Stereo<float> held, Stereo<float> x) noexcept
    {
        return gainReduction ? smaller (held) > smaller (x)
                             : std::fabs (bigger (held)) < std::fabs (bigger (x));
    }
    static Stereo<float> resting (bool gainReduction) noexcept
    {
        const float r = gainReduction ? 1.0f : 0.0f;
        return {r, r};
    }
    static float bigger (Stereo<float> v)
    {
        return std::fabs (v.left) > std::fabs (v.right) ? v.left : v.right;
    }
    static float smaller (Stereo<float> v)
    {
        return std::fabs (v.left) < std::fabs (v.right) ? v.left : v.right;
    }
    void setKnobActive (std::string_view name, bool active) noexcept;
};
} // namespace Zorv
