#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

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
} // namespace ParameterTable
