#pragma once

#include <cmath>
#include <limits>

namespace Zorv
{
// A sample as it may enter a signal path: infinities and NaN become silence.
// Written as one comparison, which vectorises.
inline float finiteOrZero (float x) noexcept
{
    return std::fabs (x) <= std::numeric_limits<float>::max() ? x : 0.0f;
}

// One sample of a mono signal.
template <typename T>
struct Mono
{
    T value{};
};

// One sample of a stereo signal, passed by value.
template <typename T>
struct Stereo
{
    T left{};
    T right{};
};

template <typename T>
constexpr Stereo<T> operator+ (Stereo<T> a, Stereo<T> b)
{
    return {a.left + b.left, a.right + b.right};
}

template <typename T>
constexpr Stereo<T> operator- (Stereo<T> a, Stereo<T> b)
{
    return {a.left - b.left, a.right - b.right};
}

template <typename T>
constexpr Stereo<T> operator* (Stereo<T> a, Stereo<T> b)
{
    return {a.left * b.left, a.right * b.right};
}

template <typename T>
constexpr Stereo<T> operator* (Stereo<T> a, T gain)
{
    return {a.left * gain, a.right * gain};
}

template <typename T>
constexpr Stereo<T> operator* (T gain, Stereo<T> a)
{
    return a * gain;
}

template <typename T>
constexpr Stereo<T>& operator+= (Stereo<T>& a, Stereo<T> b)
{
    return a = a + b;
}
} // namespace Zorv
