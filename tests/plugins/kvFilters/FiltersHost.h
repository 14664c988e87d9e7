#pragma once

#include "FilterChainHost.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

// The built kvFilters bundle through the shared helpers, with the names of
// its parameters.
namespace FiltersHost
{
using namespace FilterChainHost;

inline const std::array<std::string, 4> orders{"first", "second", "third", "fourth"};

// The radio set of "HPF Order" or "LPF Order" on one option: each option is
// its own switch, so all four are set.
inline Settings order (const std::string& filter, int index)
{
    Settings s;
    for (int i = 0; i < 4; ++i)
        s.push_back ({"rb:" + filter + "_Order:" + orders[size_t (i)], i == index ? 1.0 : 0.0});
    return s;
}

// Both filters switched off.
inline Settings bothOff()
{
    return {{"HPF_on", 0}, {"LPF_on", 0}};
}

inline Rendered render (const Zorv::Host::Audio& input, const Options& options)
{
    return BundleHost::render (KVFILTERS_BUNDLE, input, options);
}

inline std::vector<Response> measure (const Options& options, const std::vector<double>& freqs,
                                      double seconds = 1.0)
{
    return FilterChainHost::measure (KVFILTERS_BUNDLE, options, bothOff(), freqs, seconds);
}
} // namespace FiltersHost
