/*
 * Turns "key=value" texts into normalised parameter values. parseSetting splits and checks the
 * text, and findParameter looks up the key. normalisedValue maps the value either linearly over
 * the range read from the parameter's own text at 0 and 1, or as an index over a few discrete
 * steps. resolveSetting chains these and reports the first failure as one line.
 */
#include "host/Parameters.h"

#include <cmath>
#include <cstdlib>

namespace Zorv::Host
{
namespace
{
// The number a parameter text starts with ("-24.00", "50%"), if any.
std::optional<double> leadingNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    const char* start = trimmed.toRawUTF8();
    char* end = nullptr;
    // strtod reads the longest numeric prefix, so "+6 dB" gives 6; "inf" and "nan" also parse and
    // are refused by the finiteness check.
    const double value = std::strtod (start, &end);
    if (end == start || !std::isfinite (value))
        return std::nullopt;
    return value;
}

std::optional<double> wholeNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    const char* start = trimmed.toRawUTF8();
    char* end = nullptr;
    const double value = std::strtod (start, &end);
    // Unlike leadingNumber, trailing text is refused: " 3 " passes after trimming, "3dB" does not.
    if (end == start || *end != '\0' || !std::isfinite (value))
        return std::nullopt;
    return value;
}

bool isDiscreteWithFewSteps (const juce::AudioProcessorParameter& parameter)
{
    const int steps = parameter.getNumSteps();
    // Counts from 2 up to one below JUCE's default step count are treated as options; larger
    // counts mean continuous.
    return steps >= 2 && steps < juce::AudioProcessor::getDefaultNumParameterSteps();
}
} // namespace

juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& key)
{
    const auto& parameters = processor.getParameters();
    // Identifiers are searched across all parameters before any name, so an identifier match beats
    // a name match on another parameter.
    for (auto* parameter : parameters)
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (withId->getParameterID() == key)
                return parameter;
    for (auto* parameter : parameters)
        if (parameter->getName (1024) == key)
            return parameter;
    return nullptr;
}

std::optional<NumericRange> numericRange (const juce::AudioProcessorParameter& parameter)
{
    const auto start = leadingNumber (parameter.getText (0.0f, 1024));
    const auto end = leadingNumber (parameter.getText (1.0f, 1024));
    // Equal end texts, such as both reading "0", give no usable range.
    if (!start || !end || *start == *end)
        return std::nullopt;
    return NumericRange{*start, *end};
}

std::optional<float> normalisedValue (const juce::AudioProcessorParameter& parameter, double value)
{
    if (const auto range = numericRange (parameter))
    {
        // The range may run downward; the bounds check uses the sorted pair while the mapping
        // keeps the direction: start 0, end -60 and value -15 give -15 / -60 = 0.25.
        const double lowest = std::min (range->start, range->end);
        const double highest = std::max (range->start, range->end);
        if (value < lowest || value > highest)
            return std::nullopt;
        return (float)((value - range->start) / (range->end - range->start));
    }

    // The index fallback is used only for parameters with a few discrete steps.
    if (!isDiscreteWithFewSteps (parameter))
        return std::nullopt;
    const int lastIndex = parameter.getNumSteps() - 1;
    if (value != std::floor (value) || value < 0.0 || value > lastIndex)
        return std::nullopt;
    // lastIndex is at least 1 here, and index i maps to i / lastIndex: with 3 steps, index 1 gives
    // 0.5.
    return (float)(value / lastIndex);
}

std::optional<ParameterSetting> parseSetting (const juce::String& text)
{
    const int equals = text.indexOfChar ('=');
    // A missing "=" (index -1) or one at position 0, leaving no key, is refused.
    if (equals <= 0)
        return std::nullopt;
    const auto value = wholeNumber (text.substring (equals + 1));
    if (!value)
        return std::nullopt;
    // The key is trimmed, so "gain = -6" gives key "gain" and value -6.
    return ParameterSetting{text.substring (0, equals).trim(), *value};
}

std::optional<ResolvedSetting> resolveSetting (juce::AudioProcessor& processor,
                                               const ParameterSetting& setting, juce::String& error)
{
    auto* parameter = findParameter (processor, setting.key);
    if (parameter == nullptr)
    {
        error = "no parameter " + setting.key;
        return std::nullopt;
    }
    const auto normalised = normalisedValue (*parameter, setting.value);
    if (!normalised)
    {
        error = "value " + juce::String (setting.value) + " is outside the range of parameter " + setting.key;
        return std::nullopt;
    }
    return ResolvedSetting{parameter, *normalised};
}
} // namespace Zorv::Host
