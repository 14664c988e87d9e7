#pragma once

#include "FamilyPlugin.h"

#include "core/Plugin.h"

namespace FamilyPlugin
{
// The host parameters the framework makes of a DSP object's records: knob
// groups, knobs, small knobs, toggles, drop-downs, the framework's own
// choices, radio-button sets, toggle sets, then the host's bypass (the
// plug-in's own "Bypass" toggle, or else the one JUCE's VST3 client adds).
std::vector<Parameter> parametersOf (const Zorv::Plugin& dsp);
} // namespace FamilyPlugin
