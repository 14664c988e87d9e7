#pragma once

#include "BundleHost.h"
#include "PythonReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

// The built kvDeEsser bundle through the shared bundle helpers, its mode
// settings and references.
namespace DeEsserHost
{
using namespace BundleHost;

inline Rendered render (const Zorv::Host::Audio& input, const Options& options)
{
    return BundleHost::render (KVDEESSER_BUNDLE, input, options);
}

// The settings that select one "Mode" option: the radio set follows the last
// option that is on, so the others are switched off.
inline Settings modeSettings (const std::string& option)
{
    Settings settings;
    for (const char* o : {"Wideband", "Shelf", "Bell"})
        settings.push_back ({std::string ("rb:Mode:") + o, option == o ? 1.0 : 0.0});
    return settings;
}

// deesser_reference.py: the steady gain of a lone tone at each of freqs.
inline std::vector<double> reference (const std::string& mode, double dspRate, double frequency, double q,
                                      double thresholdDb, double reduction, double amplitude,
                                      const std::vector<double>& freqs)
{
    std::ostringstream command;
    command.precision (17);
    command << "/usr/bin/python3 '" << DEESSER_REFERENCE << "' " << mode << " " << dspRate << " " << frequency
            << " " << q << " " << thresholdDb << " " << reduction << " " << amplitude << " ";
    for (size_t i = 0; i < freqs.size(); ++i)
        command << (i ? "," : "") << freqs[i];
    const auto values = PythonReference::numbers (command.str());
    EXPECT_EQ (values.size(), freqs.size()) << command.str();
    return values;
}
} // namespace DeEsserHost
