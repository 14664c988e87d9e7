#pragma once

#include "BundleHost.h"

#include <complex>
#include <string>
#include <vector>

// The built kvMultiband3 bundle through the shared bundle helpers, and the
// measurements its tests share.
namespace Multiband3Host
{
using namespace BundleHost;

inline constexpr const char* bandNames[3] = {"High", "Mid", "Low"};

inline Rendered render (const Zorv::Host::Audio& input, const Options& options)
{
    return BundleHost::render (KVMULTIBAND3_BUNDLE, input, options);
}

inline std::string bandParameter (int band, const std::string& suffix)
{
    return std::string (bandNames[band]) + "_" + suffix;
}

// A member of the "Solo", "Mute" or "Comp_Off" toggle set.
inline std::string bandToggle (const std::string& set, int band)
{
    return "tg:" + set + ":" + bandNames[band];
}

// Complex frequency responses of the whole plug-in at the given frequencies,
// from one render: the left channel is fed a cos(w n), the right a sin(w n),
// one frequency after the other with a continuous phase, so that wherever
// both channels run the same linear system, left + i right = a H e^(i w n).
// Each segment settles for settle samples before measure samples are averaged.
// scipy.signal.freqz of the one-pole difference equations (tests/dsp's
// filter_reference.py), all in one run: for each section (shape 1 low-pass or
// 3 high-pass, and its cut-off) the responses at the given rate and frequencies.
struct OnePole
{
    int shape;
    double cutoff;
};
std::vector<std::vector<std::complex<double>>>
onePoleReference (const std::vector<OnePole>& sections, double rate, const std::vector<double>& freqs);

std::vector<std::complex<double>> responses (const std::vector<double>& freqs, const Options& options,
                                             double amplitude = 0.1, int settle = 3000, int measure = 3000);
} // namespace Multiband3Host
