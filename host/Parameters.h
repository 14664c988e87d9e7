#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace Zorv::Host
{
// A parameter by its host identifier or, failing that, by its name (a VST3
// host sees JUCE's parameter identifiers only as numbers; the family's
// parameter names are its identifiers).
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& key);

// The parameter's own values at the two ends of its range, when they are
// numbers; parameters whose values are names (choices, switches) have none.
struct NumericRange
{
    double start = 0.0;
    double end = 0.0;
};
std::optional<NumericRange> numericRange (const juce::AudioProcessorParameter& parameter);

// The normalised value for a value in the parameter's own units: linear over
// its numeric range, or an option index for a parameter with named values.
// Empty when the value is out of range or the parameter has no usable range.
std::optional<float> normalisedValue (const juce::AudioProcessorParameter& parameter, double value);

// "key=value", with the value in the parameter's own units.
struct ParameterSetting
{
    juce::String key;
    double value = 0.0;
};
std::optional<ParameterSetting> parseSetting (const juce::String& text);

// A setting checked against the plug-in: the parameter and its normalised value.
struct ResolvedSetting
{
    juce::AudioProcessorParameter* parameter = nullptr;
    float normalised = 0.0f;

    // Through the host parameter interface, as a DAW's automation would.
    void apply() const { parameter->setValueNotifyingHost (normalised); }
};

// Empty, with a one-line reason in error, when the parameter does not exist or
// the value is outside its range.
std::optional<ResolvedSetting> resolveSetting (juce::AudioProcessor& processor,
                                               const ParameterSetting& setting, juce::String& error);
} // namespace Zorv::Host
