#include "core/SampleRateConverter.h"

#include "core/WindowMethod.h"

namespace Zorv::Src
{
namespace
{
constexpr float passBandHz = 22000.0f;
constexpr std::uint64_t oversampledTapsPerPhase = 24;

std::uint64_t nextRingIndex (std::uint64_t index)
{
    return index + 1 == SampleRateConverter::capacity ? 0 : index + 1;
}
} // namespace

SampleRateConverter::SampleRateConverter (ComponentBase<Stereo<float>>* componentToDrive) noexcept
    : component (componentToDrive)
{
}

void SampleRateConverter::reset (float newHostRate) noexcept
{
    hostRate = newHostRate;
    inputIndex = 0;
    outputIndex = 0;
    inputRing.fill ({});
    outputRing.fill ({});
    coefficients.fill (0.0f);

    if (oversamplingChoice >= 2 && oversamplingChoice <= 4)
    {
        oversamplingFactor = std::uint64_t{1} << (oversamplingChoice - 1);
        tapsPerPhase = oversampledTapsPerPhase;
        totalTaps = oversamplingFactor * tapsPerPhase;
        bypassed = false;
        oversampledRate = hostRate * static_cast<float> (oversamplingFactor);
        windowMethodInto (passBandHz, totalTaps, oversampledRate, coefficients.data());
    }
    else
    {
        oversamplingFactor = 1;
        tapsPerPhase = 1;
        totalTaps = 1;
        bypassed = true;
        oversampledRate = hostRate;
    }
}

Stereo<float> SampleRateConverter::process (Stereo<float> in) noexcept
{
    const std::uint64_t factor = oversamplingFactor;
    const std::uint64_t n = inputIndex;
    inputRing[n] = inputRing[n + capacity] = in;
    inputIndex = nextRingIndex (n);

    // Phase j of the interpolator takes taps j, j + f, j + 2f, ... over the
    // newest inputs; the gain f makes up for the zeros the upsampling inserts.
    const auto gain = static_cast<float> (factor);
    for (std::uint64_t j = 0; j < factor; ++j)
    {
        Stereo<float> acc{};
        for (std::uint64_t k = 0; k < tapsPerPhase; ++k)
            acc += coefficients[j + k * factor] * inputRing[n + capacity - k];
        const auto o = outputIndex;
        outputRing[o] = outputRing[o + capacity] = component->process (acc * gain);
        outputIndex = nextRingIndex (o);
    }

    // The last coefficient weighs the newest sub-sample output.
    const Stereo<float>* oldest = &outputRing[outputIndex + capacity - totalTaps];
    Stereo<float> out{};
    for (std::uint64_t m = 0; m < totalTaps; ++m)
        out += coefficients[m] * oldest[m];
    return out;
}
} // namespace Zorv::Src
