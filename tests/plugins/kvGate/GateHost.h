#pragma once

#include "BundleHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// The built kvGate bundle through the shared bundle helpers, and the signals
// and measurements its tests share.
namespace GateHost
{
using namespace BundleHost;

inline std::unique_ptr<Zorv::Host::HostedPlugin> load()
{
    return BundleHost::load (KVGATE_BUNDLE);
}

inline Rendered render (const Zorv::Host::Audio& input, const Options& options)
{
    return BundleHost::render (KVGATE_BUNDLE, input, options);
}

inline double amplitude (double db)
{
    return std::pow (10.0, db / 20.0);
}

// A quarter-rate sine at 45 degrees has the same magnitude on every sample, so
// a level step reaches the detector as a clean step and out / in is the gain
// of each sample. The level changes at each of stepsAt to the next of levels.
inline Zorv::Host::Audio steppedTone (double rate, int length, const std::vector<int>& stepsAt,
                                      const std::vector<double>& levelsDb)
{
    return makeAudio (2, length, rate,
                      [=] (int, int i)
                      {
                          size_t k = 0;
                          while (k < stepsAt.size() && i >= stepsAt[k])
                              ++k;
                          return float (amplitude (levelsDb[k]) * std::sin (M_PI / 2.0 * i + M_PI / 4.0));
                      });
}

// Gain in dB of channel 0 at sample i against the input delay samples earlier.
inline double sampleGainDb (const Zorv::Host::Audio& in, const Zorv::Host::Audio& out, int i, int delay = 0)
{
    return 20.0 * std::log10 (std::fabs (out.samples.getSample (0, i) / in.samples.getSample (0, i - delay)));
}

// Gain in dB of channel c over [start, start + count) of the output against
// the input delay samples earlier; the window must lie within both.
inline double windowGainDb (const Zorv::Host::Audio& in, const Zorv::Host::Audio& out, int c, int start,
                            int count, int delay = 0)
{
    EXPECT_TRUE (start - delay >= 0 && start + count <= out.samples.getNumSamples())
        << "window " << start << " + " << count << " outside the render";
    double inSquares = 0.0, outSquares = 0.0;
    for (int i = start; i < start + count; ++i)
    {
        inSquares += std::pow (in.samples.getSample (c, i - delay), 2.0);
        outSquares += std::pow (out.samples.getSample (c, i), 2.0);
    }
    return 10.0 * std::log10 (outSquares / inSquares);
}

inline int samplesIn (double ms, double rate)
{
    return int (std::lround (ms * 0.001 * rate));
}
} // namespace GateHost
