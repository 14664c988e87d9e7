#pragma once

#include "core/Plugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>

#include <string>
#include <vector>

// A plug-in's host parameters as a table, checked against what its bundle or
// its processor shows. Each plug-in's test keeps its own table.
namespace ParameterTable
{
enum class Kind
{
    Float,
    Bool,
    Choice
};

struct Expected
{
    std::string id;
    Kind kind;
    float min, max, defaultValue; // a choice's range is its option indices

    int steps() const { return kind == Kind::Choice ? int (max) + 1 : 2; }
};

using Table = std::vector<Expected>;

// The first table.size() parameters as a host sees them: names, ranges of the
// continuous ones, steps of the others, defaults. The caller checks the count,
// which differs by whether the host appends a bypass of its own.
void expectHostShows (const juce::Array<juce::AudioProcessorParameter*>& parameters, const Table& table);

// The processor's parameters, exactly the table: identifiers, names, version
// hints (the position counted from 1), ranges, defaults, and the continuous
// ones stepped by 0.01 without skew.
void expectRecords (const juce::Array<juce::AudioProcessorParameter*>& parameters, const Table& table);

// The built bundle as a host lists it: its name and category, exactly the
// table's parameters (expectHostShows), and "Bypass" as the parameter the
// host's bypass switches, so that the host adds no bypass of its own.
void expectBundleShows (const char* bundle, const std::string& name, const std::string& category,
                        const Table& table);

struct KnobRecord
{
    std::string name, unit;
    float centre;
    bool logScale;
};

// The plug-in's knobs, the bigKnobs of the big row and then the small ones:
// names, units, centres (within 1e-3), scales, all active.
void expectKnobRecords (const Zorv::Plugin& dsp, std::size_t bigKnobs,
                        const std::vector<KnobRecord>& expected);

// The standard IN and OUT meters followed by a "GR" meter of gains, drawn
// without a scale or an RMS reading of its own.
void expectGainMeterAfterTheStandardTwo (const Zorv::Plugin& dsp);
} // namespace ParameterTable
