#include "core/SampleRateConverter.h"

#include "core/WindowMethod.h"

#include <algorithm>

namespace Zorv::Src
{
namespace
{
constexpr float passBandHz = 22000.0f;
constexpr float fullBandRate = 44100.0f;

// The filter's pass band at a host rate: 22 kHz where the design can hold it.
// The design works in bins of hostRate / 24 for every factor, so the band is
// really a count of bins. Below 44.1 kHz the band shrinks with the rate and
// the filter stays the one 44.1 kHz uses: 22 kHz would reach past the host's
// Nyquist frequency and let the images of the upsampling through, which
// raises the gain. Above 352.8 kHz it stays at 1.5 bins: under one bin only
// DC is left in the pass band, and the window then halves the gain.
float passBandAt (float rate)
{
    return std::max (std::min (passBandHz, rate * (passBandHz / fullBandRate)), rate / 16.0f);
}
} // namespace

SampleRateConverter::SampleRateConverter (ComponentBase<Stereo<float>>* componentToDrive) noexcept
    : component (componentToDrive)
{
}

void SampleRateConverter::reset (float newHostRate) noexcept
{
    hostRate = newHostRate;
    for (auto& channel : history)
        channel.fill (0.0f);
    for (auto& channel : pending)
        channel.fill (0.0f);
    coefficients.fill (0.0f);
    decimatorTaps.fill (0.0f);

    if (oversamplingChoice >= 2 && oversamplingChoice <= 4)
    {
        oversamplingFactor = std::uint64_t{1} << (oversamplingChoice - 1);
        tapsPerPhase = phaseTaps;
        totalTaps = oversamplingFactor * tapsPerPhase;
        bypassed = false;
        oversampledRate = hostRate * static_cast<float> (oversamplingFactor);
        windowMethodInto (passBandAt (hostRate), totalTaps, oversampledRate, coefficients.data());

        const std::uint64_t factor = oversamplingFactor;
        for (std::uint64_t j = 0; j < factor; ++j)
            for (std::uint64_t d = 0; d < phaseTaps; ++d)
                decimatorTaps[j * phaseTaps + d] = coefficients[factor * (phaseTaps - 1 - d) + j];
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
    switch (oversamplingFactor)
    {
        case 2:
            return processAt<2> (in);
        case 4:
            return processAt<4> (in);
        case 8:
            return processAt<8> (in);
        default:
            return component->process (in);
    }
}

template <std::size_t factor>
Stereo<float> SampleRateConverter::processAt (Stereo<float> in) noexcept
{
    history[0][past] = in.left;
    history[1][past] = in.right;

    // Phase j sums c[j + k f] x input[n - k] over k, the newest input first;
    // the f phases run side by side.
    std::array<float, factor> left{};
    std::array<float, factor> right{};
#pragma GCC unroll 24
    for (std::size_t k = 0; k < phaseTaps; ++k)
    {
        const float x = history[0][past - k];
        const float y = history[1][past - k];
        const float* c = &coefficients[k * factor];
        for (std::size_t j = 0; j < factor; ++j)
        {
            left[j] += c[j] * x;
            right[j] += c[j] * y;
        }
    }
    for (auto& channel : history)
        std::copy_n (channel.begin() + 1, past, channel.begin());
    return runAndDecimate<factor> (left.data(), right.data(), 1);
}

void SampleRateConverter::interpolate (const float* left, const float* right, std::size_t length) noexcept
{
    std::copy_n (left, length, history[0].begin() + past);
    std::copy_n (right, length, history[1].begin() + past);
    switch (oversamplingFactor)
    {
        case 2:
            interpolateAt<2> (length);
            break;
        case 4:
            interpolateAt<4> (length);
            break;
        case 8:
            interpolateAt<8> (length);
            break;
        default:
            break;
    }
    for (auto& channel : history)
        std::copy_n (channel.begin() + static_cast<std::ptrdiff_t> (length), past, channel.begin());
}

// The same sums as processAt() forms, for eight host samples side by side.
// Runs of fewer than eight compute a few lanes more from older history and
// leave them unused.
template <std::size_t factor>
void SampleRateConverter::interpolateAt (std::size_t length) noexcept
{
    constexpr std::size_t lanes = 8;
    for (std::size_t channel = 0; channel < 2; ++channel)
    {
        const float* x = &history[channel][past];
        for (std::size_t j = 0; j < factor; ++j)
            for (std::size_t start = 0; start < length; start += lanes)
            {
                std::array<float, lanes> acc{};
#pragma GCC unroll 24
                for (std::size_t k = 0; k < phaseTaps; ++k)
                {
                    const float c = coefficients[j + k * factor];
                    const float* older = x + start - k;
                    for (std::size_t i = 0; i < lanes; ++i)
                        acc[i] += c * older[i];
                }
                std::copy (acc.begin(), acc.end(), &subSamples[channel][j * chunk + start]);
            }
    }
}

Stereo<float> SampleRateConverter::runInterpolated (std::size_t i) noexcept
{
    switch (oversamplingFactor)
    {
        case 2:
            return runAndDecimate<2> (&subSamples[0][i], &subSamples[1][i], chunk);
        case 4:
            return runAndDecimate<4> (&subSamples[0][i], &subSamples[1][i], chunk);
        case 8:
            return runAndDecimate<8> (&subSamples[0][i], &subSamples[1][i], chunk);
        default:
            return {};
    }
}

// left[j x stride] and right[j x stride] hold the interpolator's phase j. The
// gain f makes up for the zeros the upsampling inserts. Each output of the
// component joins the 24 decimator sums it belongs to, which so take their
// products oldest first, c[0] to c[24 f - 1]. Sum 0 is then complete; the
// others move one host sample closer and a new one starts from zero.
template <std::size_t factor>
Stereo<float> SampleRateConverter::runAndDecimate (const float* left, const float* right,
                                                   std::size_t stride) noexcept
{
    const auto gain = static_cast<float> (factor);
    std::array<float, factor> outLeft;
    std::array<float, factor> outRight;
    for (std::size_t j = 0; j < factor; ++j)
    {
        const auto y = component->process ({left[j * stride] * gain, right[j * stride] * gain});
        outLeft[j] = y.left;
        outRight[j] = y.right;
    }

    std::array<float, phaseTaps> sumLeft;
    std::array<float, phaseTaps> sumRight;
    for (std::size_t d = 0; d < phaseTaps; ++d)
    {
        float l = pending[0][d];
        float r = pending[1][d];
        for (std::size_t j = 0; j < factor; ++j)
        {
            l += decimatorTaps[j * phaseTaps + d] * outLeft[j];
            r += decimatorTaps[j * phaseTaps + d] * outRight[j];
        }
        sumLeft[d] = l;
        sumRight[d] = r;
    }
    std::copy (sumLeft.begin() + 1, sumLeft.end(), pending[0].begin());
    std::copy (sumRight.begin() + 1, sumRight.end(), pending[1].begin());
    pending[0].back() = 0.0f;
    pending[1].back() = 0.0f;
    return {sumLeft[0], sumRight[0]};
}
} // namespace Zorv::Src
