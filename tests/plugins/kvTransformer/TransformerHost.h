#pragma once

#include "BundleHost.h"
#include "PythonReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <sstream>
#include <string>
#include <vector>

// The built kvTransformer bundle through the shared bundle helpers, scipy's
// responses of its linear sections, and the spectrum measurements its tests share.
namespace TransformerHost
{
using namespace BundleHost;
using Response = std::complex<double>;

constexpr double pi = 3.14159265358979323846;

inline Rendered render (const Zorv::Host::Audio& input, const Options& options)
{
    return BundleHost::render (KVTRANSFORMER_BUNDLE, input, options);
}

inline int oversamplingFactor (int oversampling)
{
    return 1 << oversampling;
}

// The linear sections at one frequency: the 40 Hz high-pass ahead of the
// drive, the emphasis 1 + (250 / 20 - 1) LP20 and the 250 Hz high-pass after
// the clip.
struct Sections
{
    Response pre, emphasis, post;
    Response belowClip() const { return pre * emphasis * post; }
};

// scipy's responses of the sections at the DSP rate, one per frequency.
inline std::vector<Sections> sections (double dspRate, const std::vector<double>& freqs)
{
    std::ostringstream list, rate;
    list.precision (17);
    rate.precision (17);
    rate << dspRate;
    for (std::size_t i = 0; i < freqs.size(); ++i)
        list << (i ? "," : "") << freqs[i];
    const std::string at = "@" + list.str();
    const std::string command = "/usr/bin/python3 '" FILTER_REFERENCE_SCRIPT "' 'cookbook:4," + rate.str() +
                                ",40,1.1,0" + at + "' 'onepole:1," + rate.str() + ",20" + at +
                                "' 'onepole:3," + rate.str() + ",250" + at + "'";
    const auto values = PythonReference::complexes (command);
    std::vector<Sections> result;
    if (values.size() != 3 * freqs.size())
    {
        ADD_FAILURE() << "scipy gave " << values.size() << " values for " << command;
        return result;
    }
    const std::size_t n = freqs.size();
    for (std::size_t i = 0; i < n; ++i)
        result.push_back ({values[i], 1.0 + (250.0 / 20.0 - 1.0) * values[n + i], values[2 * n + i]});
    return result;
}

// The complex amplitude of channel c at freq over [start, start + count): the
// signal's correlation with e^(i w n), doubled, so that A sin(w n + p) gives
// A e^(i (p - pi / 2)). Over a whole number of periods, exact.
inline Response amplitude (const Zorv::Host::Audio& audio, int c, double freq, int start, int count)
{
    const double w = 2.0 * pi * freq / audio.sampleRate;
    Response sum = 0.0;
    for (int i = start; i < start + count; ++i)
        sum += static_cast<double> (audio.samples.getSample (c, i)) * std::polar (1.0, -w * i);
    return 2.0 * sum / static_cast<double> (count);
}

inline double db (double ratio)
{
    return 20.0 * std::log10 (ratio);
}
} // namespace TransformerHost
