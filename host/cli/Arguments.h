#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace Zorv::Host
{
// A subcommand's arguments: positional words and "--name value" options.
// Every option takes exactly one value; an option may repeat.
class Arguments
{
public:
    // Empty, with a one-line reason in error, for an unknown option or an
    // option without its value.
    static std::optional<Arguments> parse (const juce::StringArray& words,
                                           const juce::StringArray& knownOptions, juce::String& error);

    const juce::StringArray& positional() const noexcept { return words; }
    bool has (const juce::String& name) const;
    juce::String value (const juce::String& name) const; // the last one given
    juce::StringArray values (const juce::String& name) const;
    // The values of name given after each leader option and before the next,
    // one array per leader in their order; empty, with a reason in error, when
    // name comes before the first leader.
    std::optional<std::vector<juce::StringArray>>
    valuesAfterEach (const juce::String& leader, const juce::String& name, juce::String& error) const;

    // The option as a number in [minimum, maximum], fallback when absent;
    // empty, with a reason in error, when it is not such a number.
    std::optional<double> number (const juce::String& name, double fallback, double minimum, double maximum,
                                  juce::String& error) const;
    std::optional<int> integer (const juce::String& name, int fallback, int minimum, int maximum,
                                juce::String& error) const;

private:
    juce::StringArray words;
    std::vector<std::pair<juce::String, juce::String>> options;
};
} // namespace Zorv::Host
