#pragma once

#include <juce_core/juce_core.h>

namespace Zorv::Host
{
class HostedPlugin;

// What `kvhost info` prints, one fact per line: name, vendor, version,
// category, format, SDK string, latency, every bus in its default layout and
// every parameter with its identifier, name, range, steps, default and value
// text. The plug-in is prepared at 48 kHz and runs one silent block first, so
// that the latency is the one it reports while processing.
juce::String describePlugin (HostedPlugin& plugin);
} // namespace Zorv::Host
