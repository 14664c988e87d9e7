#pragma once

#include "BundleHost.h"

#include "core/KvPluginAudioProcessor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The one plug-in a family test binary checks: its built bundle and what its
// DSP object's records say the host should see. Every binary runs the same
// checks; only FamilyPlugin.cpp, compiled for each plug-in, differs.
namespace FamilyPlugin
{
enum class Kind
{
    Float,
    Bool,
    Choice
};

// A host parameter as the records declare it. A choice's range is its option indices.
struct Parameter
{
    std::string name;
    Kind kind = Kind::Float;
    float min = 0.0f, max = 1.0f, defaultValue = 0.0f;
    std::vector<std::string> options;
    std::string radioSet; // the set a radio-button switch belongs to, else empty
};

const char* name();
const char* bundle();
const char* category(); // the VST3 sub-categories, '|'-separated

// Every host parameter in order, as the framework builds them from the DSP
// object's records, ending with the host's bypass.
std::vector<Parameter> expectedParameters();

// The DSP object's own latency in samples at its oversampled rate after a
// reset at 48 kHz times factor, with its default settings.
std::int64_t ownLatency (int factor);

// The knobs whose value sets the DSP object's latency (a lookahead), by
// their host parameter names.
std::vector<std::string> latencyKnobs();

// The plug-in's processor in this process, built as its bundle builds it.
std::unique_ptr<KvPluginAudioProcessor> makeProcessor();
} // namespace FamilyPlugin
