#pragma once

#include "host/HostedPlugin.h"
#include "host/Parameters.h"
#include "host/cli/Commands.h"

#include <memory>
#include <vector>

namespace Zorv::Host
{
// Sets the reason and returns the code, for one-line failure returns.
inline ExitCode fail (CommandError& error, const juce::String& message, ExitCode code)
{
    error.message = message;
    return code;
}

// The plug-in, or null with the reason in error.
std::unique_ptr<HostedPlugin> loadPlugin (const juce::String& spec, CommandError& error);

// Every "id=value" of an option; false with the reason in error.
bool parseSettings (const juce::StringArray& texts, std::vector<ParameterSetting>& settings,
                    CommandError& error);
} // namespace Zorv::Host
