#pragma once

// What tells the family's bundles apart, for JUCE's VST3 client: the client
// is compiled once for all of them (Vst3Client.cpp) and reads these values,
// which each bundle defines from its own build settings (BundleIdentity.cpp).

#include <cstdint>

namespace Zorv::BundleIdentity
{
extern const char* const name;
extern const std::uint32_t pluginCode;   // the four letters of the plug-in's code
extern const char* const vst3Categories; // "Fx|Dynamics", as the host lists it
} // namespace Zorv::BundleIdentity
