/*
 * The kvhost entry point picks the command named by the first argument, passes it the remaining
 * words, and returns its exit code. It prints usage for help and a one-line message on standard
 * error for any failure. The JUCE GUI runtime starts only once a known command has been found, and
 * it lives until the command returns.
 */
#include "host/cli/Commands.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
constexpr const char* usage =
    R"(kvhost: a headless plug-in host for testing VST3 bundles (and LV2 plug-ins, as lv2:URI)

kvhost info <plugin>
kvhost render <plugin> --in in.wav --out out.wav [--bits 16|24|32f] [--rate R] [--block N]
       [--channels 1|2] [--sidechain sc.wav] [--tempo BPM] [--set id=value ...]
       [--set-at block:id=value ...] [--load-state file] [--save-state file]
kvhost bench <plugin> [--set id=value ...] [--vs plugin2 [--vs-set id=value ...] ...]
       [--seconds S] [--rate R] [--block N] [--rounds N] [--level-after S]
kvhost editor <plugin> --png out.png [--scale 50..200] [--theme Light|Dark]
kvhost editor <plugin> --cycles N [--scale 50..200] [--theme Light|Dark]

A parameter is named by its host id or its name; its value is in its own units (an index for
named choices). Options repeat: one --set per parameter.

render reads WAV, AIFF or FLAC (one or two channels, 8 to 768 kHz) and writes the format that
the output's name gives (.wav, .aif/.aiff, .flac), 32-bit float unless --bits says 16 or 24.
bench runs S seconds of noise through each plug-in once per round, all of them in turn (a
--vs-set belongs to the --vs before it; a plug-in may come twice with other settings), and prints
each one's cheapest round and its ratio to the first. --level-after S also prints each one's
level change on the noise and on the noise 30 dB down, from S seconds on.
editor --cycles N opens and closes the editor N times while every parameter is set from another
thread and audio runs.
)";

using Command = Zorv::Host::ExitCode (*) (const juce::StringArray&, Zorv::Host::CommandError&);

// Returns nullptr for any name other than the four commands, which main reports as a usage error.
Command findCommand (const juce::String& name)
{
    if (name == "info")
        return Zorv::Host::infoCommand;
    if (name == "render")
        return Zorv::Host::renderCommand;
    if (name == "bench")
        return Zorv::Host::benchCommand;
    if (name == "editor")
        return Zorv::Host::editorCommand;
    return nullptr;
}

// Carriage returns and line feeds each become a space, so a message always prints as one line
// after the kvhost prefix.
int failWith (const juce::String& message, int code)
{
    std::cerr << "kvhost: " << message.replaceCharacters ("\r\n", "  ") << std::endl;
    return code;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray words;
    for (int i = 1; i < argc; ++i)
        words.add (juce::String::fromUTF8 (argv[i]));

    if (words.isEmpty())
        return failWith ("no command given (info, render, bench or editor; --help shows usage)",
                         Zorv::Host::exitUsage);
    // Help is recognised only as the first word, not after a command.
    if (words[0] == "--help" || words[0] == "help")
    {
        std::cout << usage;
        return Zorv::Host::exitOk;
    }
    const auto command = findCommand (words[0]);
    if (command == nullptr)
        return failWith ("unknown command " + words[0].quoted() + " (info, render, bench or editor)",
                         Zorv::Host::exitUsage);
    // The command receives only its own arguments, with the command word removed.
    words.remove (0);

    // The message manager on this thread: plug-ins are created and driven here.
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    Zorv::Host::CommandError error;
    const auto code = command (words, error);
    // Success prints nothing more; any other code prints the command's error message and is
    // returned unchanged.
    return code == Zorv::Host::exitOk ? code : failWith (error.message, code);
}
