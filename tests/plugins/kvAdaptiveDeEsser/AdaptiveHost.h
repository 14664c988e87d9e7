#pragma once

#include "BundleHost.h"
#include "PythonReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

// The built kvAdaptiveDeEsser bundle through the shared bundle helpers, and
// the references its tests share.
namespace AdaptiveHost
{
using namespace BundleHost;

inline Rendered render (const Zorv::Host::Audio& input, const Options& options)
{
    return BundleHost::render (KVADAPTIVEDEESSER_BUNDLE, input, options);
}

struct Reference
{
    double e;    // the detector's level ratio
    double gain; // the shelf's high gain G
    double tone; // the tone's gain through the shelf
};

// adaptive_reference.py for tones at freqs, with the detector at the DSP rate.
inline std::vector<Reference> reference (double dspRate, double split, double thresholdDb, double reduction,
                                         const std::vector<double>& freqs)
{
    std::ostringstream command;
    command.precision (17);
    command << "/usr/bin/python3 '" << ADAPTIVE_REFERENCE << "' " << dspRate << " " << split << " "
            << thresholdDb << " " << reduction << " ";
    for (size_t i = 0; i < freqs.size(); ++i)
        command << (i ? "," : "") << freqs[i];
    const auto numbers = PythonReference::numbers (command.str());
    std::vector<Reference> values;
    for (size_t i = 0; i + 2 < numbers.size(); i += 3)
        values.push_back ({numbers[i], numbers[i + 1], numbers[i + 2]});
    EXPECT_EQ (values.size(), freqs.size()) << command.str();
    return values;
}
} // namespace AdaptiveHost
