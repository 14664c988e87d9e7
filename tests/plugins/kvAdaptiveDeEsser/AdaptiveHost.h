#pragma once

#include "BundleHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

// The built kvAdaptiveDeEsser bundle through the shared bundle helpers, and
// the rate cases and references its tests share.
namespace AdaptiveHost
{
using namespace BundleHost;

inline Rendered render (const Zorv::Host::Audio& input, const Options& options)
{
    return BundleHost::render (KVADAPTIVEDEESSER_BUNDLE, input, options);
}

// A host rate and an "Oversampling" choice (0 off, 1 = 2x, 2 = 4x, 3 = 8x).
struct RateCase
{
    double rate;
    int oversampling;

    int factor() const { return 1 << oversampling; }
    double dspRate() const { return rate * factor(); }
    // The converter's own delay in host samples.
    int converterDelay() const { return oversampling > 0 ? 23 : 0; }
    // A lookahead of ms at the DSP rate, kept to whole host samples, in host samples.
    int lookahead (double ms) const
    {
        const auto dsp = std::floor (double (float (ms)) * 0.001 * double (float (dspRate())));
        return int (dsp) / factor();
    }
};

inline std::string rateCaseName (const RateCase& c)
{
    return std::to_string (int (c.rate)) + "Hz_" +
           (c.oversampling == 0 ? std::string ("NoOversampling") : std::to_string (c.factor()) + "x");
}

inline void PrintTo (const RateCase& c, std::ostream* os)
{
    *os << c.rate << " Hz, oversampling choice " << c.oversampling;
}

inline std::vector<RateCase> rateCases()
{
    return {{44100.0, 0}, {48000.0, 0}, {44100.0, 1}, {48000.0, 2}, {48000.0, 3}};
}

inline Options optionsFor (const RateCase& c, Settings settings)
{
    Options options;
    options.sampleRate = c.rate;
    options.settings = std::move (settings);
    options.settings.push_back ({"Oversampling", double (c.oversampling)});
    return options;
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
    std::vector<Reference> values;
    if (FILE* pipe = popen (command.str().c_str(), "r"))
    {
        Reference r{};
        while (std::fscanf (pipe, "%lf %lf %lf", &r.e, &r.gain, &r.tone) == 3)
            values.push_back (r);
        EXPECT_EQ (pclose (pipe), 0) << command.str();
    }
    else
        ADD_FAILURE() << "cannot run " << command.str();
    EXPECT_EQ (values.size(), freqs.size()) << command.str();
    return values;
}
} // namespace AdaptiveHost
