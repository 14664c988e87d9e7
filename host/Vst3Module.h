#pragma once

#include <juce_core/juce_core.h>

namespace Zorv::Host
{
// The SDK version string ("VST 3.7.2") that a bundle's factory declares for the
// audio-module class of the given name, or an empty string when the bundle's
// library or that class cannot be found. JUCE's hosting classes do not keep it.
juce::String vst3SdkVersion (const juce::File& bundle, const juce::String& className);
} // namespace Zorv::Host
