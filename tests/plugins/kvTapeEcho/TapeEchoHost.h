#pragma once

#include "BundleHost.h"

#include <algorithm>
#include <cmath>
#include <string>

// The built kvTapeEcho bundle through the shared bundle helpers, and what its
// tests share: clicks, the settings under which the echo path is a plain
// delay, and the places where echoes begin.
namespace TapeEchoHost
{
using namespace BundleHost;

inline Rendered render (const Zorv::Host::Audio& input, const Options& options)
{
    return BundleHost::render (KVTAPEECHO_BUNDLE, input, options);
}

// After this long a delay time has glided from 0 to within a sample of any
// setting and come to rest on it.
constexpr double settleSeconds = 1.5;

inline int settleSamples (double rate)
{
    return static_cast<int> (settleSeconds * rate);
}

// Silence with one sample of the given height per channel (0 leaves the channel silent).
inline Zorv::Host::Audio click (int length, double rate, int at, float left, float right)
{
    return makeAudio (2, length, rate,
                      [=] (int c, int i) { return i == at ? (c == 0 ? left : right) : 0.0f; });
}

// The echo path as a plain delay: no modulation, no soft clip, filters wide
// open, and everything that follows the time settings.
inline Settings openPath (Settings more = {})
{
    Settings s{{"Mod", 0.0}, {"Softclip", 0.0}, {"HPF", 20.0}, {"LPF", 20000.0}};
    s.insert (s.end(), more.begin(), more.end());
    return s;
}

// The read distance of a settled glided line: int(ms x 0.001 x rate); the
// line delays by one sample less.
inline long readDistance (float ms, double rate)
{
    return static_cast<long> (static_cast<double> (ms) * 0.001 * rate);
}

// True when ms lands clearly between two whole samples, so that the rounding
// of a knob value cannot move the echo by one.
inline bool clearOfWholeSamples (double ms, double rate)
{
    const double samples = ms * 0.001 * rate;
    const double fraction = samples - std::floor (samples);
    return fraction > 0.05 && fraction < 0.95;
}

// The first sample in [from, to) whose magnitude reaches fraction of the
// largest there: where a click's echo begins.
inline int onset (const Zorv::Host::Audio& audio, int channel, int from, int to, double fraction = 0.05)
{
    from = std::max (from, 0);
    to = std::min (to, audio.samples.getNumSamples());
    const float peak = audio.samples.getMagnitude (channel, from, to - from);
    for (int i = from; i < to; ++i)
        if (std::fabs (audio.samples.getSample (channel, i)) >= fraction * peak)
            return i;
    return -1;
}

inline int peakIndex (const Zorv::Host::Audio& audio, int channel, int from, int to)
{
    int best = from;
    for (int i = from; i < to; ++i)
        if (std::fabs (audio.samples.getSample (channel, i)) >
            std::fabs (audio.samples.getSample (channel, best)))
            best = i;
    return best;
}

inline double energy (const Zorv::Host::Audio& audio, int channel, int from, int count)
{
    double sum = 0.0;
    for (int i = from; i < from + count; ++i)
        sum += std::pow (audio.samples.getSample (channel, i), 2.0);
    return sum;
}
} // namespace TapeEchoHost
