#pragma once

#include "BundleHost.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

// The built kvDynamicEq bundle through the shared bundle helpers, with the
// parameter names of its bands and the test signals its checks share.
namespace DynamicEqHost
{
using namespace BundleHost;

inline const std::array<std::string, 4> bands{"Low", "Low_Mid", "High_Mid", "High"};

// "kg:<band>:<knob>", a knob of a band's group.
inline std::string knob (int band, const std::string& name)
{
    return "kg:" + bands[size_t (band)] + ":" + name;
}

// "tg:<set>:<band>", a band's member of the "Solo", "Bypass" or "Link" set.
inline std::string member (const std::string& set, int band)
{
    return "tg:" + set + ":" + bands[size_t (band)];
}

inline std::unique_ptr<Zorv::Host::HostedPlugin> load()
{
    return BundleHost::load (KVDYNAMICEQ_BUNDLE);
}

inline Rendered render (const Zorv::Host::Audio& input, const Options& options)
{
    return BundleHost::render (KVDYNAMICEQ_BUNDLE, input, options);
}

// A sine at a quarter of the rate, starting at 45 degrees: every sample has
// the magnitude `level` (left) or `rightLevel`, so a peak sensor reads it
// without ripple. A band-pass centred there with Q 0.5 is (x - x2) / 2, which
// passes the tone unchanged from its third sample on. From sample `stepAt`
// the magnitudes become `after` times as large.
inline Zorv::Host::Audio quarterRateTone (double rate, double level, double rightLevel, int length,
                                          int stepAt = -1, double after = 1.0)
{
    return makeAudio (2, length, rate,
                      [=] (int c, int i)
                      {
                          const double magnitude =
                              (c == 0 ? level : rightLevel) * (stepAt >= 0 && i >= stepAt ? after : 1.0);
                          return float (magnitude * std::sqrt (2.0) * std::sin (M_PI / 2.0 * i + M_PI / 4.0));
                      });
}

// Every other band out of the way: with ratio 1 a band never compresses and
// adds (1 x 1 - 1) y = 0.
inline void silenceOtherBands (Settings& settings, int band)
{
    for (int k = 0; k < 4; ++k)
        if (k != band)
            settings.push_back ({knob (k, "Ratio"), 1.0});
}

// The linear-domain side chain's slope factor for a ratio, from its definition
// in double precision (1/sqrt(2) as the single-precision value it uses).
inline double ratioFactor (double ratio)
{
    const double s = 0.70710677;
    const double u = s - (ratio - 3.0) / 18.0;
    return (1.0 - 1.0 / ratio) * (s - std::pow (u, 5.0));
}

// Steady-state gain in dB of a band whose band signal has the peak `level`:
// its weight times 1 / (1 + r), r the side chain's target (12 dB knee).
inline double steadyBandGainDb (double gainDb, double thresholdDb, double ratio, double level)
{
    const double threshold = std::pow (10.0, thresholdDb / 20.0), knee = std::pow (10.0, 12.0 / 20.0);
    double r = 0.0;
    if (level >= threshold)
        r = ratioFactor (ratio) * level / threshold;
    else if (level >= threshold / knee)
        r = ratioFactor (ratio) / knee;
    return gainDb - 20.0 * std::log10 (1.0 + r);
}
} // namespace DynamicEqHost
