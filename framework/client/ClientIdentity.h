#pragma once

// JUCE's plug-in client takes a plug-in's identity as macros. Compiled once
// for the whole family, it gets the ones that differ between bundles from
// here, naming the values each bundle defines; the ones the family shares
// come from the build.

#include "client/BundleIdentity.h"

#define JucePlugin_Name ::Zorv::BundleIdentity::name
#define JucePlugin_PluginCode ::Zorv::BundleIdentity::pluginCode
#define JucePlugin_VSTUniqueID JucePlugin_PluginCode
#define JucePlugin_Vst3Category ::Zorv::BundleIdentity::vst3Categories
