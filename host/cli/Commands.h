#pragma once

#include <juce_core/juce_core.h>

namespace Zorv::Host
{
// Exit codes of kvhost.
enum ExitCode
{
    exitOk = 0,
    exitFailure = 1, // the command could not be carried out
    exitUsage = 2    // bad arguments
};

// A failed command's one-line reason.
struct CommandError
{
    juce::String message;
};

// Each command gets the words after its name, prints its results on stdout
// and returns exitOk, or returns another code with the reason in error.
ExitCode infoCommand (const juce::StringArray& words, CommandError& error);
ExitCode renderCommand (const juce::StringArray& words, CommandError& error);
ExitCode benchCommand (const juce::StringArray& words, CommandError& error);
ExitCode editorCommand (const juce::StringArray& words, CommandError& error);
} // namespace Zorv::Host
