/*
 * Runs the info command: takes exactly one plug-in argument, loads it, and prints its description
 * to standard output.
 */
#include "host/PluginInfo.h"
#include "host/cli/Arguments.h"
#include "host/cli/CommandSupport.h"

#include <iostream>

namespace Zorv::Host
{
ExitCode infoCommand (const juce::StringArray& words, CommandError& error)
{
    // An empty option list means any option given here is a usage error.
    const auto arguments = Arguments::parse (words, {}, error.message);
    if (!arguments)
        return exitUsage;
    if (arguments->positional().size() != 1)
        return fail (error, "info needs one plug-in (a .vst3 bundle or lv2:URI)", exitUsage);

    auto plugin = loadPlugin (arguments->positional()[0], error);
    if (plugin == nullptr)
        return exitFailure;

    std::cout << describePlugin (*plugin) << std::flush;
    return exitOk;
}
} // namespace Zorv::Host
