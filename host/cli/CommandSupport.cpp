/*
 * Helpers shared by the subcommands: they turn a plug-in spec, or a list of "id=value" texts, into
 * objects and put the reason into a CommandError on failure.
 */
#include "host/cli/CommandSupport.h"

namespace Zorv::Host
{
std::unique_ptr<HostedPlugin> loadPlugin (const juce::String& spec, CommandError& error)
{
    // A local reason leaves error.message untouched when loading succeeds.
    juce::String reason;
    auto plugin = HostedPlugin::load (spec, reason);
    if (plugin == nullptr)
        error.message = reason;
    return plugin;
}

bool parseSettings (const juce::StringArray& texts, std::vector<ParameterSetting>& settings,
                    CommandError& error)
{
    for (const auto& text : texts)
    {
        const auto setting = parseSetting (text);
        // Settings parsed before a bad text stay appended.
        if (!setting)
        {
            error.message = "expected id=value, not " + text.quoted();
            return false;
        }
        settings.push_back (*setting);
    }
    return true;
}
} // namespace Zorv::Host
