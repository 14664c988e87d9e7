#include "core/SampleRateConverter.h"

#include "core/WindowMethod.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

constexpr std::size_t phaseTaps = SampleRateConverter::phaseTaps;
constexpr std::size_t chunk = SampleRateConverter::chunk;

// Phase j of the interpolator for the newest input, at x[0] with older ones
// before it: the sum of c[j + k f] x x[-k] from k = 0, the f phases side by side.
template <std::size_t factor>
[[gnu::always_inline]] inline void interpolatePhases (const float* c, const float* newestLeft,
                                                      const float* newestRight, float* left, float* right)
{
    std::array<float, factor> l{};
    std::array<float, factor> r{};
#pragma GCC unroll 24
    for (std::size_t k = 0; k < phaseTaps; ++k)
    {
        const float x = newestLeft[-static_cast<std::ptrdiff_t> (k)];
        const float y = newestRight[-static_cast<std::ptrdiff_t> (k)];
        for (std::size_t j = 0; j < factor; ++j)
        {
            l[j] += c[k * factor + j] * x;
            r[j] += c[k * factor + j] * y;
        }
    }
    std::copy (l.begin(), l.end(), left);
    std::copy (r.begin(), r.end(), right);
}

// The same sums for the inputs x[0 .. length - 1] of one channel, eight host
// samples side by side; phase j of sample i goes to out[j x chunk + i]. Runs
// of fewer than eight compute a few lanes more from older inputs, unused.
template <std::size_t factor>
[[gnu::always_inline]] inline void interpolateRun (const float* c, const float* x, std::size_t length,
                                                   float* out)
{
    constexpr std::size_t lanes = 8;
    for (std::size_t j = 0; j < factor; ++j)
        for (std::size_t start = 0; start < length; start += lanes)
        {
            std::array<float, lanes> acc{};
#pragma GCC unroll 24
            for (std::size_t k = 0; k < phaseTaps; ++k)
            {
                const float tap = c[j + k * factor];
                const float* older = x + start - k;
                for (std::size_t i = 0; i < lanes; ++i)
                    acc[i] += tap * older[i];
            }
            std::copy (acc.begin(), acc.end(), out + j * chunk + start);
        }
}

// Adds the f sub-sample outputs y to the 24 running decimator sums they belong
// to, each sum so taking its products oldest first, c[0] to c[24 f - 1]. Sum 0
// is then complete and returned; the others move one host sample closer and
// a new one starts from zero.
template <std::size_t factor>
[[gnu::always_inline]] inline Stereo<float>
decimate (const float* taps, const float* yLeft, const float* yRight, float* pendingLeft, float* pendingRight)
{
    std::array<float, phaseTaps> sumLeft;
    std::array<float, phaseTaps> sumRight;
    for (std::size_t d = 0; d < phaseTaps; ++d)
    {
        float l = pendingLeft[d];
        float r = pendingRight[d];
        for (std::size_t j = 0; j < factor; ++j)
        {
            l += taps[j * phaseTaps + d] * yLeft[j];
            r += taps[j * phaseTaps + d] * yRight[j];
        }
        sumLeft[d] = l;
        sumRight[d] = r;
    }
    std::copy (sumLeft.begin() + 1, sumLeft.end(), pendingLeft);
    std::copy (sumRight.begin() + 1, sumRight.end(), pendingRight);
    pendingLeft[phaseTaps - 1] = 0.0f;
    pendingRight[phaseTaps - 1] = 0.0f;
    return {sumLeft[0], sumRight[0]};
}

// x86-64 builds for its SSE2 baseline; on CPUs with AVX2 these loops run in
// eight-lane registers instead, chosen once at load. Every lane does the
// same multiplications and additions either way (AVX2 brings no fused
// multiply-add), so both give the same bits.
// Sanitizer builds take the baseline alone: the clones' resolver runs while
// the program is loaded, before a sanitizer's runtime is ready for it.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define ZORV_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
#define ZORV_SANITIZED_BUILD 1
#endif
#endif

#if defined(__x86_64__) && defined(__ELF__) && !defined(ZORV_SANITIZED_BUILD)
#define ZORV_WIDE_VECTOR_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
#define ZORV_WIDE_VECTOR_CLONES
#endif

ZORV_WIDE_VECTOR_CLONES void interpolatePhasesAt (std::uint64_t factor, const float* c,
                                                  const float* newestLeft, const float* newestRight,
                                                  float* left, float* right)
{
    switch (factor)
    {
        case 2:
            interpolatePhases<2> (c, newestLeft, newestRight, left, right);
            break;
        case 4:
            interpolatePhases<4> (c, newestLeft, newestRight, left, right);
            break;
        case 8:
            interpolatePhases<8> (c, newestLeft, newestRight, left, right);
            break;
        default:
            break;
    }
}

ZORV_WIDE_VECTOR_CLONES void interpolateRunAt (std::uint64_t factor, const float* c, const float* x,
                                               std::size_t length, float* out)
{
    switch (factor)
    {
        case 2:
            interpolateRun<2> (c, x, length, out);
            break;
        case 4:
            interpolateRun<4> (c, x, length, out);
            break;
        case 8:
            interpolateRun<8> (c, x, length, out);
            break;
        default:
            break;
    }
}

ZORV_WIDE_VECTOR_CLONES Stereo<float> decimateAt (std::uint64_t factor, const float* taps, const float* yLeft,
                                                  const float* yRight, float* pendingLeft,
                                                  float* pendingRight)
{
    switch (factor)
    {
        case 2:
            return decimate<2> (taps, yLeft, yRight, pendingLeft, pendingRight);
        case 4:
            return decimate<4> (taps, yLeft, yRight, pendingLeft, pendingRight);
        case 8:
            return decimate<8> (taps, yLeft, yRight, pendingLeft, pendingRight);
        default:
            return {};
    }
}

// The sub-samples are handed on multiplied by the factor, a power of two, so
// x times it overflows exactly when |x| exceeds the float limit divided by it.
// A sub-sample that would is treated as the non-finite input it would become:
// it reaches the component as 0, since a recursion there would keep an
// infinity for good.
float overflowLimit (std::uint64_t factor)
{
    return std::numeric_limits<float>::max() / static_cast<float> (factor);
}

void zeroOverflowing (float* x, std::size_t n, float limit)
{
    for (std::size_t i = 0; i < n; ++i)
        x[i] = std::fabs (x[i]) <= limit ? x[i] : 0.0f;
}

// Whether a run of sub-samples formed from the inputs x[0 .. n - 1] may hold
// one that overflows. Each is f times a sum of 24 products whose taps add up,
// in magnitude, to a few at most: inputs within 10^30 keep it far below the
// float limit, so a run of them needs no check of its sub-samples, and this
// look at the far fewer inputs is all the usual signal costs.
bool mayOverflow (const float* x, std::size_t n)
{
    constexpr float safeInput = 1e30f;
    unsigned above = 0;
    for (std::size_t i = 0; i < n; ++i)
        above |= std::fabs (x[i]) > safeInput ? 1u : 0u;
    return above != 0;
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
    if (bypassed)
        return component->process (in);

    history[0][past] = in.left;
    history[1][past] = in.right;
    std::array<float, maxFactor> left;
    std::array<float, maxFactor> right;
    interpolatePhasesAt (oversamplingFactor, coefficients.data(), &history[0][past], &history[1][past],
                         left.data(), right.data());
    zeroOverflowing (left.data(), oversamplingFactor, overflowLimit (oversamplingFactor));
    zeroOverflowing (right.data(), oversamplingFactor, overflowLimit (oversamplingFactor));
    for (auto& channel : history)
        std::copy_n (channel.begin() + 1, past, channel.begin());
    const auto run = [this] (Stereo<float> x) { return component->process (x); };
    return runAndDecimate (left.data(), right.data(), 1, run);
}

void SampleRateConverter::interpolate (const float* left, const float* right, std::size_t length) noexcept
{
    std::copy_n (left, length, history[0].begin() + past);
    std::copy_n (right, length, history[1].begin() + past);
    const float limit = overflowLimit (oversamplingFactor);
    for (std::size_t channel = 0; channel < 2; ++channel)
    {
        interpolateRunAt (oversamplingFactor, coefficients.data(), &history[channel][past], length,
                          subSamples[channel].data());
        if (mayOverflow (history[channel].data(), past + length))
            for (std::size_t j = 0; j < oversamplingFactor; ++j)
                zeroOverflowing (&subSamples[channel][j * chunk], length, limit);
    }
    for (auto& channel : history)
        std::copy_n (channel.begin() + static_cast<std::ptrdiff_t> (length), past, channel.begin());
}

Stereo<float> SampleRateConverter::decimate (const float* outLeft, const float* outRight) noexcept
{
    return decimateAt (oversamplingFactor, decimatorTaps.data(), outLeft, outRight, pending[0].data(),
                       pending[1].data());
}
} // namespace Zorv::Src
