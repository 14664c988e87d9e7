#pragma once

#include "basics/ComponentBase.h"
#include "basics/Math.h"
#include "basics/Sample.h"
#include "dsp/Glide.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <type_traits>
#include <vector>

namespace Zorv::Delay
{
namespace detail
{
// The highest DSP rate: 192 kHz with 8x oversampling. Fixed rings are sized for
// it, and the rate-sized buffers never grow beyond it.
inline constexpr double maxSampleRate = 1536000.0;

// The ring position d frames behind writeIndex, for 0 <= writeIndex < size and
// 0 <= d <= size: one conditional add where a modulo would divide every sample.
inline std::int32_t ringPosition (std::int32_t writeIndex, std::int32_t d, std::int32_t size)
{
    const std::int32_t p = writeIndex - d;
    return p < 0 ? p + size : p;
}

inline void advance (std::int32_t& writeIndex, std::int32_t size)
{
    if (++writeIndex >= size)
        writeIndex = 0;
}

// A fixed line's step: reads the frame written d frames ago, then stores x,
// which delays by exactly d (d = 0 passes x).
template <typename T>
T readThenWrite (T* ring, std::int32_t size, std::int32_t& writeIndex, std::int32_t d, T x)
{
    const T y = d == 0 ? x : ring[ringPosition (writeIndex, d, size)];
    ring[writeIndex] = x;
    advance (writeIndex, size);
    return y;
}

// A glided line's step: stores x, then reads d frames behind the next write,
// which delays by d - 1 (d = 0 and d = 1 pass x).
template <typename T>
T writeThenRead (T* ring, std::int32_t size, std::int32_t& writeIndex, std::int32_t d, T x)
{
    ring[writeIndex] = x;
    advance (writeIndex, size);
    return d == 0 ? x : ring[ringPosition (writeIndex, d, size)];
}

// readThenWrite() for frames 0 .. n - 1 of planar stereo samples, in stretches
// where neither position wraps and no read reaches a frame the stretch writes:
// there the reads and the writes are plain copies. out must not overlap in.
inline void readThenWriteBlock (Stereo<float>* ring, std::int32_t size, std::int32_t& writeIndex,
                                std::int32_t d, const float* inLeft, const float* inRight, float* outLeft,
                                float* outRight, std::size_t n)
{
    for (std::size_t start = 0; start < n;)
    {
        const std::int32_t w = writeIndex;
        const std::int32_t r = ringPosition (w, d, size);
        std::int32_t length = std::min<std::int32_t> (static_cast<std::int32_t> (n - start), size - w);
        if (d > 0)
            length = std::min ({length, size - r, d});
        const auto count = static_cast<std::size_t> (length);
        if (d == 0)
            for (std::size_t i = 0; i < count; ++i)
            {
                outLeft[start + i] = inLeft[start + i];
                outRight[start + i] = inRight[start + i];
            }
        else
            for (std::size_t i = 0; i < count; ++i)
            {
                outLeft[start + i] = ring[r + static_cast<std::int32_t> (i)].left;
                outRight[start + i] = ring[r + static_cast<std::int32_t> (i)].right;
            }
        for (std::size_t i = 0; i < count; ++i)
            ring[w + static_cast<std::int32_t> (i)] = {inLeft[start + i], inRight[start + i]};
        writeIndex = w + length >= size ? 0 : w + length;
        start += count;
    }
}

// Frames p, p + 1, ... of a ring of size frames, n of them, wrapping at most
// once (0 <= p < size, n <= size).
template <typename T>
[[gnu::always_inline]] inline void readAround (const T* ring, std::int32_t size, std::int32_t p, T* out,
                                               std::size_t n)
{
    const auto first = std::min (n, static_cast<std::size_t> (size - p));
    std::copy_n (ring + p, first, out);
    std::copy_n (ring, n - first, out + first);
}

template <typename T>
[[gnu::always_inline]] inline void writeAround (T* ring, std::int32_t size, std::int32_t p, const T* in,
                                                std::size_t n)
{
    const auto first = std::min (n, static_cast<std::size_t> (size - p));
    std::copy_n (in, first, ring + p);
    std::copy_n (in + first, n - first, ring);
}

// A delay in samples, truncated towards zero and kept within 0 .. capacity.
inline std::int32_t delayInSamples (double samples, std::int32_t capacity)
{
    return std::clamp<std::int32_t> (Math::saturatingCast<std::int32_t> (samples), 0, capacity);
}

inline std::int32_t fixedDelaySamples (float delayMs, float sampleRate, std::int32_t capacity)
{
    const double d = Math::floor (static_cast<double> (delayMs) * 0.001 * static_cast<double> (sampleRate));
    return delayInSamples (d, capacity);
}

// Frames in capacityMs at rate, rounded up, at least one and at most the frames
// the capacity takes at the highest rate.
template <int capacityMs>
std::int32_t bufferSize (float sampleRate)
{
    constexpr double seconds = capacityMs / 1000.0;
    const double frames = Math::ceil (static_cast<double> (sampleRate) * seconds);
    return std::clamp<std::int32_t> (Math::saturatingCast<std::int32_t> (frames), 1,
                                     static_cast<std::int32_t> (seconds * maxSampleRate));
}

// Moves currentMs one sample towards delayMs and gives the read distance d:
// 0 means the undelayed input, otherwise the sample written d - 1 before the
// newest one. A non-finite target makes the state non-finite; it restarts from
// 0 (the undelayed input) so that the line glides back once the target is finite.
inline std::int32_t glide (float& currentMs, float delayMs, float glideCoef, float sampleRate,
                           std::int32_t capacity)
{
    currentMs = glideStep (currentMs, delayMs, glideCoef);
    if (!std::isfinite (currentMs))
        currentMs = 0.0f;
    return delayInSamples (static_cast<double> (currentMs) * 0.001 * static_cast<double> (sampleRate),
                           capacity);
}
// The read distance of a glided line, which glides only while its time
// moves: once currentMs rests on delayMs, the distance found for it holds
// until either changes or the line's update() clears it for a new rate.
class SettledGlide
{
public:
    std::int32_t distance (float& currentMs, float delayMs, float glideCoef, float sampleRate,
                           std::int32_t capacity)
    {
        if (currentMs != delayMs || currentMs != settledMs)
        {
            settledDistance = glide (currentMs, delayMs, glideCoef, sampleRate, capacity);
            settledMs = currentMs;
        }
        return settledDistance;
    }

    // The distance distance() keeps giving while currentMs rests on delayMs,
    // and 0 while the time still moves.
    std::int32_t restingDistance (float currentMs, float delayMs) const
    {
        return currentMs == delayMs && currentMs == settledMs ? settledDistance : 0;
    }

private:
    float settledMs = std::numeric_limits<float>::quiet_NaN();
    std::int32_t settledDistance = 0;
};
} // namespace detail

// Fixed lookahead delay of exactly delaySamples, in a buffer sized for the current rate.
template <int capacityMs, typename T>
class Long : public ComponentBase<T>
{
public:
    std::int32_t size = 1;
    std::vector<T> buffer = std::vector<T> (1); // size frames, also before the first reset
    float delayMs = 0.0f;
    std::int32_t delaySamples = 0; // 0 .. size
    std::int32_t writeIndex = 0;

    T process (T x) override
    {
        return detail::readThenWrite (buffer.data(), size, writeIndex, delaySamples, x);
    }

    // process() for frames 0 .. n - 1 of a stereo line's planar samples; out
    // must not overlap in.
    void processBlock (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                       std::size_t n)
    {
        static_assert (std::is_same_v<T, Stereo<float>>);
        detail::readThenWriteBlock (buffer.data(), size, writeIndex, delaySamples, inLeft, inRight, outLeft,
                                    outRight, n);
    }

    void update() override { delaySamples = detail::fixedDelaySamples (delayMs, this->sampleRate, size); }

    // assign() keeps the capacity, so once a reset at the highest rate has sized
    // the buffer, later resets do not allocate.
    void reset (float newSampleRate) override
    {
        this->sampleRate = newSampleRate;
        size = detail::bufferSize<capacityMs> (newSampleRate);
        buffer.assign (static_cast<std::size_t> (size), T{});
        writeIndex = 0;
        update();
    }
};

// Fixed lookahead delay of exactly delaySamples, in a ring sized for the highest rate.
template <int capacityMs, typename T>
class Short : public ComponentBase<T>
{
public:
    static constexpr std::int32_t capacity = capacityMs * 1536;

    T ring[capacity] = {};
    float delayMs = 0.0f;
    std::int32_t delaySamples = 0; // 0 .. capacity
    std::int32_t writeIndex = 0;

    T process (T x) override { return detail::readThenWrite (ring, capacity, writeIndex, delaySamples, x); }

    // process() for frames 0 .. n - 1 of a stereo line's planar samples; out
    // must not overlap in.
    void processBlock (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                       std::size_t n)
    {
        static_assert (std::is_same_v<T, Stereo<float>>);
        detail::readThenWriteBlock (ring, capacity, writeIndex, delaySamples, inLeft, inRight, outLeft,
                                    outRight, n);
    }

    void update() override { delaySamples = detail::fixedDelaySamples (delayMs, this->sampleRate, capacity); }

    void reset (float newSampleRate) override
    {
        this->sampleRate = newSampleRate;
        std::fill (std::begin (ring), std::end (ring), T{});
        update();
    }
};

// Musical delay whose time glides towards delayMs, in a buffer sized for the current rate.
template <int capacityMs, typename T>
class LongGlided : public ComponentBase<T>
{
public:
    std::vector<T> buffer = std::vector<T> (1); // size frames, also before the first reset
    float delayMs = 0.0f;
    float currentMs = 0.0f;
    float glideCoef = 0.0f;
    std::int32_t size = 1;
    std::int32_t writeIndex = 0;

    T process (T x) override
    {
        return detail::writeThenRead (
            buffer.data(), size, writeIndex,
            settled.distance (currentMs, delayMs, glideCoef, this->sampleRate, size), x);
    }

    // How many of the next process() calls' outputs the buffer holds already:
    // while the time rests, each call returns the sample written distance - 1
    // before its own, so that many of them lie behind the next write. 0 while
    // the time glides.
    std::int32_t readAhead() const { return std::max (settled.restingDistance (currentMs, delayMs) - 1, 0); }

    // The outputs of the next n process() calls, n at most readAhead(); the
    // buffer stays as it is until writeAhead() stores the calls' inputs.
    [[gnu::always_inline]] void readAhead (T* out, std::size_t n) const
    {
        std::int32_t p = writeIndex + 1 - settled.restingDistance (currentMs, delayMs);
        if (p < 0)
            p += size;
        detail::readAround (buffer.data(), size, p, out, n);
    }

    // Stores the inputs of the n process() calls whose outputs readAhead()
    // gave, which leaves the line as those calls would.
    [[gnu::always_inline]] void writeAhead (const T* in, std::size_t n)
    {
        detail::writeAround (buffer.data(), size, writeIndex, in, n);
        writeIndex += static_cast<std::int32_t> (n);
        if (writeIndex >= size)
            writeIndex -= size;
    }

    void update() override
    {
        glideCoef = detail::glideCoefficient (this->sampleRate);
        settled = {};
    }

    // The glide continues from currentMs. assign() keeps the capacity, so once a
    // reset at the highest rate has sized the buffer, later resets do not allocate.
    void reset (float newSampleRate) override
    {
        this->sampleRate = newSampleRate;
        update();
        size = detail::bufferSize<capacityMs> (newSampleRate);
        buffer.assign (static_cast<std::size_t> (size), T{});
        writeIndex = 0;
    }

private:
    detail::SettledGlide settled;
};

// Musical delay whose time glides towards delayMs, in a ring sized for the highest rate.
template <int capacityMs, typename T>
class ShortGlided : public ComponentBase<T>
{
public:
    static constexpr std::int32_t capacity = capacityMs * 1536;

    T ring[capacity] = {};
    float delayMs = 0.0f;
    float currentMs = 0.0f;
    float glideCoef = 0.0f;
    std::int32_t writeIndex = 0;

    T process (T x) override
    {
        return detail::writeThenRead (
            ring, capacity, writeIndex,
            settled.distance (currentMs, delayMs, glideCoef, this->sampleRate, capacity), x);
    }

    void update() override
    {
        glideCoef = detail::glideCoefficient (this->sampleRate);
        settled = {};
    }

    // The glide continues from currentMs.
    void reset (float newSampleRate) override
    {
        this->sampleRate = newSampleRate;
        std::fill (std::begin (ring), std::end (ring), T{});
        update();
    }

private:
    detail::SettledGlide settled;
};
} // namespace Zorv::Delay
