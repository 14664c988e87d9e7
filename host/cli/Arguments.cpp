/*
 * Splits a subcommand's words into positional words and "--name value" option pairs, then answers
 * lookups over those pairs in the order they were given. parse must succeed before any lookup.
 * value takes the last occurrence, while values and valuesAfterEach take all of them. number and
 * integer check the last value against a range.
 */
#include "host/cli/Arguments.h"

#include <cmath>
#include <cstdlib>

namespace Zorv::Host
{
std::optional<Arguments> Arguments::parse (const juce::StringArray& words,
                                           const juce::StringArray& knownOptions, juce::String& error)
{
    Arguments arguments;
    for (int i = 0; i < words.size(); ++i)
    {
        const auto& word = words[i];
        // Any word not starting with "--" is positional, so "-5" or "x=1" stands as a word.
        if (!word.startsWith ("--"))
        {
            arguments.words.add (word);
            continue;
        }
        const auto name = word.substring (2);
        if (!knownOptions.contains (name))
        {
            error = "unknown option " + word;
            return std::nullopt;
        }
        // An option given as the last word has no value.
        if (i + 1 >= words.size())
        {
            error = "option " + word + " needs a value";
            return std::nullopt;
        }
        // The value is the next word taken verbatim, even when it starts with "--", so "--set --x"
        // gives set the value "--x".
        arguments.options.emplace_back (name, words[++i]);
    }
    return arguments;
}

bool Arguments::has (const juce::String& name) const
{
    for (const auto& option : options)
        if (option.first == name)
            return true;
    return false;
}

juce::String Arguments::value (const juce::String& name) const
{
    juce::String result;
    for (const auto& option : options)
        if (option.first == name)
            result = option.second;
    return result;
}

juce::StringArray Arguments::values (const juce::String& name) const
{
    juce::StringArray result;
    for (const auto& option : options)
        if (option.first == name)
            result.add (option.second);
    return result;
}

std::optional<std::vector<juce::StringArray>>
Arguments::valuesAfterEach (const juce::String& leader, const juce::String& name, juce::String& error) const
{
    std::vector<juce::StringArray> groups;
    // With leader "vs" and name "vs-set", "--vs a --vs-set x=1 --vs b" gives [["x=1"], []]: one
    // group per leader, even an empty one.
    for (const auto& option : options)
        if (option.first == leader)
            groups.emplace_back();
        else if (option.first == name)
        {
            if (groups.empty())
            {
                error = "--" + name + " must follow the --" + leader + " it belongs to";
                return std::nullopt;
            }
            groups.back().add (option.second);
        }
    return groups;
}

std::optional<double> Arguments::number (const juce::String& name, double fallback, double minimum,
                                         double maximum, juce::String& error) const
{
    if (!has (name))
        return fallback;
    const auto text = value (name);
    const char* start = text.toRawUTF8();
    char* end = nullptr;
    // strtod must consume the whole text, so "1.5x" and an empty value are refused. "1e3" passes
    // as 1000, while "inf" and "nan" fail the finiteness test.
    const double parsed = std::strtod (start, &end);
    if (end == start || *end != '\0' || !std::isfinite (parsed) || parsed < minimum || parsed > maximum)
    {
        error = "--" + name + " needs a number from " + juce::String (minimum) + " to " +
                juce::String (maximum) + ", not " + text.quoted();
        return std::nullopt;
    }
    return parsed;
}

std::optional<int> Arguments::integer (const juce::String& name, int fallback, int minimum, int maximum,
                                       juce::String& error) const
{
    const auto parsed = number (name, fallback, minimum, maximum, error);
    if (!parsed)
        return std::nullopt;
    // A whole number written with a fraction, such as "3.0", is accepted as 3. The range was
    // already checked against the int bounds, so the cast stays in range.
    if (*parsed != std::floor (*parsed))
    {
        error = "--" + name + " needs a whole number, not " + value (name).quoted();
        return std::nullopt;
    }
    return (int)*parsed;
}
} // namespace Zorv::Host
