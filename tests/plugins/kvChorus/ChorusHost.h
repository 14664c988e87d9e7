#pragma once

#include "BundleHost.h"

#include <cmath>
#include <vector>

// The built kvChorus bundle through the shared bundle helpers, and the delay
// measurement its tests share.
namespace ChorusHost
{
using namespace BundleHost;

inline Rendered render (const Zorv::Host::Audio& input, const Options& options)
{
    return BundleHost::render (KVCHORUS_BUNDLE, input, options);
}

// The wet path alone with its filters wide open; the base delay and the LFO
// settings as given.
inline Settings wetOnly (Settings more = {})
{
    Settings s{{"Dry_Mix", 100.0}, {"HPF", 20.0}, {"LPF", 20000.0}};
    s.insert (s.end(), more.begin(), more.end());
    return s;
}

// After this long the base delay, the LFO rate and its depth have glided to
// within 1e-6 of their settings (100 ms time constants).
constexpr double settleSeconds = 1.5;

// Clicks of alternating sign every clickSpacing samples: the high-pass's
// tails of neighbouring clicks cancel instead of piling up.
constexpr int clickSpacing = 128;

inline Zorv::Host::Audio clickTrain (int length, double rate)
{
    return makeAudio (2, length, rate,
                      [] (int, int i) {
                          return i % clickSpacing == 0 ? ((i / clickSpacing) % 2 == 0 ? 1.0f : -1.0f) : 0.0f;
                      });
}

struct DelayTrack
{
    std::vector<double> time;  // s, when the click came out
    std::vector<double> delay; // samples
};

// The delay of each click of clickTrain through channel c, from the start:
// the centroid of the output's correlation with the click within halfWidth
// samples of where the previous delay puts it. A 4-point Lagrange read spreads
// a click over weights whose centroid is the fractional delay itself, and the
// converter's linear-phase filters move it by exactly their latency; latency,
// with any fixed delay ahead of the modulation, is subtracted. The delay starts at one sample, since the
// depth glides up from 0.
inline DelayTrack trackDelay (const Zorv::Host::Audio& out, int c, double latency, int halfWidth)
{
    DelayTrack track;
    double previous = 1.0;
    const int length = out.samples.getNumSamples();
    for (int at = 0; at + clickSpacing < length; at += clickSpacing)
    {
        const double sign = (at / clickSpacing) % 2 == 0 ? 1.0 : -1.0;
        const int centre = at + static_cast<int> (std::lround (latency + previous));
        if (centre + halfWidth >= length)
            break;
        double mass = 0.0, moment = 0.0;
        for (int i = std::max (0, centre - halfWidth); i <= centre + halfWidth; ++i)
        {
            const double v = sign * out.samples.getSample (c, i);
            mass += v;
            moment += v * i;
        }
        previous = moment / mass - at - latency;
        track.time.push_back ((at + latency + previous) / out.sampleRate);
        track.delay.push_back (previous);
    }
    return track;
}
} // namespace ChorusHost
