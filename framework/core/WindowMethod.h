#pragma once

// FIR low-pass design by the window method, with the radix-2 FFT it runs on.
// The design works on fixed-size storage so that it can run on the audio
// thread: at most windowMethodMaxTaps taps, FFTs of at most windowMethodMaxFft.

#include "basics/Math.h"

#include <algorithm>
#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Zorv
{
inline constexpr std::size_t windowMethodMaxTaps = 192;
// The smallest power of two not below 2 x 192 - 1, for Bluestein's algorithm.
inline constexpr std::size_t windowMethodMaxFft = 512;

namespace detail
{
constexpr bool isPowerOfTwo (std::size_t n)
{
    return n != 0 && (n & (n - 1)) == 0;
}

// e^(-2 pi i j / n) in the precision of T.
template <typename T>
std::complex<T> unitRoot (std::size_t j, std::size_t n)
{
    const T angle = T (-2) * static_cast<T> (Math::pi) * static_cast<T> (j) / static_cast<T> (n);
    return {Math::cos (angle), Math::sin (angle)};
}

// w^(m^2 / 2) with w = e^(-2 pi i / count). The exponent is reduced modulo
// 2 count in integers first, so large m cost no accuracy in the angle.
template <typename T>
std::complex<T> chirp (std::size_t m, std::size_t count)
{
    return unitRoot<T> ((m * m) % (2 * count), 2 * count);
}

// First bin index at or above x, clamped to the bins 0..count that exist
// (NaN counts as 0).
template <typename T>
std::size_t binIndex (T x, std::size_t count)
{
    const auto index = Math::saturatingCast<std::int64_t> (Math::ceil (x));
    return static_cast<std::size_t> (std::clamp<std::int64_t> (index, 0, static_cast<std::int64_t> (count)));
}
} // namespace detail

// Forward DFT of n complex values in place, without scaling. n must be a power
// of two; any other n leaves the data unchanged.
template <typename T>
void fft_radix2 (std::complex<T>* data, std::size_t n)
{
    if (!detail::isPowerOfTwo (n))
        return;

    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        std::size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (data[i], data[j]);
    }

    // Each twiddle factor is made once per stage and used for every block of it.
    for (std::size_t half = 1; half < n; half *= 2)
        for (std::size_t k = 0; k < half; ++k)
        {
            const auto twiddle = detail::unitRoot<T> (k * (n / (2 * half)), n);
            for (std::size_t s = 0; s < n; s += 2 * half)
            {
                const auto t = twiddle * data[s + k + half];
                data[s + k + half] = data[s + k] - t;
                data[s + k] = data[s + k] + t;
            }
        }
}

namespace detail
{
// Forward DFT of count <= windowMethodMaxTaps values in place: one radix-2 FFT
// for a power of two, Bluestein's chirp-z algorithm otherwise.
template <typename T>
void dft (std::complex<T>* x, std::size_t count)
{
    if (isPowerOfTwo (count))
    {
        fft_radix2 (x, count);
        return;
    }

    std::size_t m = 1;
    while (m < 2 * count - 1)
        m *= 2;

    std::array<std::complex<T>, windowMethodMaxFft> a{};
    std::array<std::complex<T>, windowMethodMaxFft> d{};
    for (std::size_t l = 0; l < count; ++l)
        a[l] = x[l] * chirp<T> (l, count);
    for (std::size_t l = 0; l < 2 * count - 1; ++l)
        d[l] = std::conj (chirp<T> (l < count - 1 ? count - 1 - l : l - (count - 1), count));

    fft_radix2 (a.data(), m);
    fft_radix2 (d.data(), m);
    for (std::size_t l = 0; l < m; ++l)
        a[l] *= d[l];
    // Inverse transform: forward again, scaled by 1/m, entries 1..m-1 reversed.
    fft_radix2 (a.data(), m);
    for (std::size_t t = 0; t < count; ++t)
        x[t] = chirp<T> (t, count) * (a[(m - (t + count - 1)) % m] / static_cast<T> (m));
}
} // namespace detail

// Writes the linear-phase low-pass of `count` taps passing up to cutoffHz at
// sampleRate into out[0 .. count - 1] and returns count. count is clamped to
// windowMethodMaxTaps. Allocates nothing.
template <typename T>
std::size_t windowMethodInto (T cutoffHz, std::size_t count, T sampleRate, T* out)
{
    count = std::min (count, windowMethodMaxTaps);
    if (count <= 1)
    {
        std::fill_n (out, count, T (1));
        return count;
    }

    // The ideal brick-wall response, pass band mirrored at the top of the bins.
    const T binWidth = sampleRate / static_cast<T> (count);
    const std::size_t lowEnd = detail::binIndex (cutoffHz / binWidth, count);
    const std::size_t highStart = detail::binIndex ((sampleRate - cutoffHz) / binWidth, count);
    std::array<std::complex<T>, windowMethodMaxTaps> spectrum{};
    for (std::size_t k = 0; k < count; ++k)
        spectrum[k] = (k < lowEnd || k >= highStart) ? T (1) : T (0);

    detail::dft (spectrum.data(), count);

    // Rotated by half its length to centre the impulse, then a periodic Hann window.
    const std::size_t halfCount = count / 2;
    for (std::size_t i = 0; i < count; ++i)
    {
        const T h = spectrum[(i + halfCount) % count].real() / static_cast<T> (count);
        const auto angle = static_cast<double> (2 * Math::pi * static_cast<Math::Quad> (i) /
                                                static_cast<Math::Quad> (count));
        out[i] = h * static_cast<T> (0.5 - 0.5 * Math::cos (angle));
    }
    return count;
}

// The same design returned as a vector.
template <typename T>
std::vector<T> windowMethod (T cutoffHz, std::size_t count, T sampleRate)
{
    std::vector<T> result (std::min (count, windowMethodMaxTaps));
    windowMethodInto (cutoffHz, count, sampleRate, result.data());
    return result;
}
} // namespace Zorv
