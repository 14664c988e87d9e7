// Compiled into each bundle with the build settings JUCE's plug-in target
// gives it.
#include "client/BundleIdentity.h"

namespace Zorv::BundleIdentity
{
const char* const name = JucePlugin_Name;
const std::uint32_t pluginCode = JucePlugin_PluginCode;
const char* const vst3Categories = JucePlugin_Vst3Category;
} // namespace Zorv::BundleIdentity
