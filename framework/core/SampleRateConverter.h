#pragma once

#include "core/ComponentBase.h"
#include "core/Sample.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace Zorv::Src
{
// Runs a stereo component at 2, 4 or 8 times the host rate: a polyphase FIR
// interpolator in front of it and the same FIR as decimator behind it. Both run
// from rings stored twice, so every filter sum reads contiguous memory.
//
// Everything here belongs to the audio thread, reset() included: it allocates
// nothing, so the framework may reconfigure at a block boundary.
class SampleRateConverter
{
public:
    static constexpr std::size_t capacity = 192; // taps and ring positions: 8 x 24

    // component is driven once per sub-sample; it must outlive the converter.
    explicit SampleRateConverter (ComponentBase<Stereo<float>>* component) noexcept;
    SampleRateConverter (const SampleRateConverter&) = delete;
    SampleRateConverter& operator= (const SampleRateConverter&) = delete;

    // Configures for oversamplingChoice at this host rate and starts the rings
    // from silence. The caller resets the component at oversampledRate after it.
    void reset (float newHostRate) noexcept;

    // One host sample through interpolator, component and decimator; only
    // meaningful while bypassed is false. The input must be finite.
    Stereo<float> process (Stereo<float> in) noexcept;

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
    ComponentBase<Stereo<float>>* const component;
    std::uint64_t inputIndex = 0;
    std::uint64_t outputIndex = 0;
    std::array<Stereo<float>, 2 * capacity> inputRing{};
    std::array<Stereo<float>, 2 * capacity> outputRing{};
    std::array<float, capacity> coefficients{};
};
} // namespace Zorv::Src
