/*
 * Runs the render command. It parses the options, checks that the output and any state file can be
 * written, and reads the input and any side-chain audio. It then loads the plug-in and any saved
 * state, renders, writes the output, saves state and prints a summary. The sample rate and channel
 * count default from the input file, so they are parsed only after it is read. Bad options return
 * exitUsage; file, plug-in and render errors return exitFailure, each with error.message filled.
 */
#include "host/OutputFile.h"
#include "host/Render.h"
#include "host/cli/Arguments.h"
#include "host/cli/CommandSupport.h"

#include <iostream>

namespace Zorv::Host
{
namespace
{
// "block:id=value"
bool parseTimedSettings (const juce::StringArray& texts, std::vector<TimedSetting>& timed,
                         CommandError& error)
{
    for (const auto& text : texts)
    {
        // With no colon, indexOfChar gives -1; the colon <= 0 test below rejects that case and an
        // empty block number alike.
        const int colon = text.indexOfChar (':');
        const auto blockText = text.substring (0, colon);
        const auto setting = parseSetting (text.substring (colon + 1));
        // Nine digits at most keeps the block within int: 999999999 fits, while ten digits could
        // pass 2147483647. For example "12:id=value" gives block 12 and the setting parsed from
        // "id=value".
        if (colon <= 0 || !blockText.containsOnly ("0123456789") || blockText.length() > 9 || !setting)
        {
            error.message = "expected block:id=value, not " + text.quoted();
            return false;
        }
        timed.push_back ({blockText.getIntValue(), *setting});
    }
    return true;
}

// Relative paths resolve against the working directory; JUCE's getChildFile returns an absolute
// path unchanged.
juce::File fileArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// Reads the whole file into memory and hands it to the plug-in; a missing or unreadable file fails
// with its path in the message.
bool loadState (HostedPlugin& plugin, const juce::String& path, CommandError& error)
{
    const auto file = fileArgument (path);
    juce::MemoryBlock state;
    if (!file.existsAsFile() || !file.loadFileAsData (state))
    {
        error.message = "cannot read state file: " + path;
        return false;
    }
    plugin.setState (state);
    return true;
}

// Called after the render, so the saved state is the plug-in's state once all the audio has passed
// through it.
bool saveState (HostedPlugin& plugin, const juce::String& path, CommandError& error)
{
    return replaceFileWithData (fileArgument (path), plugin.getState(), error.message);
}
} // namespace

ExitCode renderCommand (const juce::StringArray& words, CommandError& error)
{
    const auto arguments = Arguments::parse (words,
                                             {"in", "out", "rate", "block", "channels", "sidechain", "tempo",
                                              "set", "set-at", "load-state", "save-state", "bits"},
                                             error.message);
    if (!arguments)
        return exitUsage;
    if (arguments->positional().size() != 1)
        return fail (error, "render needs one plug-in (a .vst3 bundle or lv2:URI)", exitUsage);
    if (!arguments->has ("in") || !arguments->has ("out"))
        return fail (error, "render needs --in and --out", exitUsage);

    RenderSettings settings;
    const auto block = arguments->integer ("block", 512, 1, 65536, error.message);
    const auto tempo = arguments->number ("tempo", 120.0, 1.0, 999.0, error.message);
    // Every option is checked before any file is opened; a bad --set or --set-at value is a usage
    // error.
    if (!block || !tempo || !parseSettings (arguments->values ("set"), settings.settings, error) ||
        !parseTimedSettings (arguments->values ("set-at"), settings.timedSettings, error))
        return exitUsage;
    settings.blockSize = *block;
    // Without --tempo the RenderSettings default stands, and the parsed fallback of 120 goes
    // unused.
    if (arguments->has ("tempo"))
        settings.tempo = *tempo;
    const auto sampleFormat =
        sampleFormatFromText (arguments->has ("bits") ? arguments->value ("bits") : "32f");
    if (!sampleFormat)
        return fail (error, "--bits must be 16, 24 or 32f", exitUsage);
    // The output and any --save-state file are checked before the input is read and the plug-in
    // loaded, so an unwritable path fails before any rendering work.
    const auto out = fileArgument (arguments->value ("out"));
    if (!canWriteAudioFile (out, *sampleFormat, error.message) ||
        (arguments->has ("save-state") &&
         !canReplace (fileArgument (arguments->value ("save-state")), error.message)))
        return exitFailure;

    // Both files feed buses of one or two channels at the rates --rate takes.
    const AudioFileLimits limits;
    const auto input = readAudioFile (fileArgument (arguments->value ("in")), limits, error.message);
    if (!input)
        return exitFailure;
    // The rate defaults to the input file's own rate and is bounded by the same limits that
    // reading accepted.
    const auto rate =
        arguments->number ("rate", input->sampleRate, limits.lowestRate, limits.highestRate, error.message);
    // Defaults to the input's channel count, capped at two.
    const auto channels =
        arguments->integer ("channels", std::min (input->samples.getNumChannels(), 2), 1, 2, error.message);
    if (!rate || !channels)
        return exitUsage;
    settings.sampleRate = *rate;
    settings.channels = *channels;

    // Stays empty without --sidechain, and render then gets nullptr.
    std::optional<Audio> sideChain;
    if (arguments->has ("sidechain"))
    {
        sideChain = readAudioFile (fileArgument (arguments->value ("sidechain")), limits, error.message);
        if (!sideChain)
            return exitFailure;
    }

    auto plugin = loadPlugin (arguments->positional()[0], error);
    if (plugin == nullptr)
        return exitFailure;
    // State is set after loading and before rendering, so processing starts from it.
    if (arguments->has ("load-state") && !loadState (*plugin, arguments->value ("load-state"), error))
        return exitFailure;

    const auto output = render (*plugin, *input, sideChain ? &*sideChain : nullptr, settings, error.message);
    if (!output)
        return exitFailure;
    if (!writeAudioFile (out, *output, *sampleFormat, error.message))
        return exitFailure;
    if (arguments->has ("save-state") && !saveState (*plugin, arguments->value ("save-state"), error))
        return exitFailure;

    // The summary goes to standard output; errors reach the caller only through error.message.
    std::cout << "rendered: " << output->samples.getNumSamples() << " samples, "
              << output->samples.getNumChannels() << " channel(s), " << settings.sampleRate << " Hz, "
              << settings.blockSize << "-sample blocks\n"
              << "latency: " << plugin->latencySamples() << "\n"
              << std::flush;
    return exitOk;
}
} // namespace Zorv::Host
