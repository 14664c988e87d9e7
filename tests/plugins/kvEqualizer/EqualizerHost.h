#pragma once

#include "FilterChainHost.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

// The built kvEqualizer bundle through the shared helpers, with the names of
// its parameters.
namespace EqualizerHost
{
using namespace FilterChainHost;

inline const std::array<std::string, 4> bands{"Low", "Low_Mid", "High_Mid", "High"};

// A knob of a group: "kg:<group>:<knob>", the group a band or "HPF" / "LPF".
inline std::string knob (const std::string& group, const std::string& name)
{
    return "kg:" + group + ":" + name;
}
inline std::string bandKnob (int band, const std::string& name)
{
    return knob (bands[size_t (band)], name);
}
// A band's shape drop-down is named as the band itself.
inline std::string shapeOf (int band)
{
    return bands[size_t (band)];
}

enum Shape
{
    Bell,
    HighShelf,
    LowShelf,
    Notch,
    Highpass,
    Lowpass,
    Allpass,
    Bandpass,
    Off
};

// Every band "Off" and both filter orders "Off": every stage passes its input.
inline Settings everythingOff()
{
    Settings s{{"HPF_Order", 0}, {"LPF_Order", 0}};
    for (int k = 0; k < 4; ++k)
        s.push_back ({shapeOf (k), Off});
    return s;
}

inline Rendered render (const Zorv::Host::Audio& input, const Options& options)
{
    return BundleHost::render (KVEQUALIZER_BUNDLE, input, options);
}

inline std::vector<Response> measure (const Options& options, const std::vector<double>& freqs,
                                      double seconds = 1.0)
{
    return FilterChainHost::measure (KVEQUALIZER_BUNDLE, options, everythingOff(), freqs, seconds);
}
} // namespace EqualizerHost
