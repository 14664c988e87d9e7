/*
 * Per-sample value types for mono and stereo signals, with channel-wise stereo arithmetic.
 */
#pragma once

namespace Zorv
{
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

// Multiplies channel by channel, so {2, 3} times {4, 5} gives {8, 15}.
template <typename T>
constexpr Stereo<T> operator* (Stereo<T> a, Stereo<T> b)
{
    return {a.left * b.left, a.right * b.right};
}

// T is deduced from both operands, so the gain must have the sample type: a double literal times
// Stereo<float> finds no match.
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
