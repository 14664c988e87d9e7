#include "host/Benchmark.h"
#include "host/cli/Arguments.h"
#include "host/cli/CommandSupport.h"

#include <cstdio>

namespace Zorv::Host
{
namespace
{
void printFigures (const char* role, const juce::String& name, const BenchFigures& figures)
{
    std::printf ("%s %s: real-time factor %.1f, %.2f ns per sample%s\n", role, name.toRawUTF8(),
                 figures.realTimeFactor(), figures.nanosecondsPerSample(),
                 figures.channels == 1 ? " (mono only: one channel)" : "");
}

void printLevelChange (const char* role, const BenchFigures& figures, double after)
{
    if (const auto& level = figures.levelChange)
        std::printf ("level change of %s: %.2f dB, %.2f dB on the noise %g dB down (output RMS / input RMS "
                     "from %g s on)\n",
                     role, level->noiseDb, level->quieterNoiseDb, level->quieterByDb, after);
}
} // namespace

ExitCode benchCommand (const juce::StringArray& words, CommandError& error)
{
    const auto arguments = Arguments::parse (
        words, {"vs", "seconds", "rate", "block", "set", "vs-set", "level-after"}, error.message);
    if (!arguments)
        return exitUsage;
    if (arguments->positional().size() != 1)
        return fail (error, "bench needs one plug-in (a .vst3 bundle or lv2:URI)", exitUsage);
    if (arguments->has ("vs-set") && !arguments->has ("vs"))
        return fail (error, "--vs-set needs --vs", exitUsage);

    BenchSettings settings;
    const auto seconds = arguments->number ("seconds", settings.seconds, 0.01, 600.0, error.message);
    const auto rate = arguments->number ("rate", settings.sampleRate, 8000.0, 768000.0, error.message);
    const auto block = arguments->integer ("block", settings.blockSize, 1, 65536, error.message);
    const auto levelAfter = arguments->number ("level-after", 0.0, 0.0, 600.0, error.message);
    std::vector<BenchEntry> entries (arguments->has ("vs") ? 2 : 1);
    if (!seconds || !rate || !block || !levelAfter ||
        !parseSettings (arguments->values ("set"), entries[0].settings, error) ||
        (entries.size() > 1 && !parseSettings (arguments->values ("vs-set"), entries[1].settings, error)))
        return exitUsage;
    settings.seconds = *seconds;
    settings.sampleRate = *rate;
    settings.blockSize = *block;
    if (arguments->has ("level-after"))
        settings.levelAfterSeconds = *levelAfter;

    auto plugin = loadPlugin (arguments->positional()[0], error);
    if (plugin == nullptr)
        return exitFailure;
    entries[0].plugin = plugin.get();
    std::unique_ptr<HostedPlugin> other;
    if (entries.size() > 1)
    {
        other = loadPlugin (arguments->value ("vs"), error);
        if (other == nullptr)
            return exitFailure;
        entries[1].plugin = other.get();
    }

    const auto figures = bench (entries, settings, error.message);
    if (!figures)
        return exitFailure;

    std::printf ("bench: %g s of stereo noise at %g Hz in %d-sample blocks\n", settings.seconds,
                 settings.sampleRate, settings.blockSize);
    printFigures ("plugin", plugin->description().name, (*figures)[0]);
    if (other != nullptr)
    {
        printFigures ("vs", other->description().name, (*figures)[1]);
        std::printf ("ratio: %.3f (processing time of vs / plugin)\n",
                     (*figures)[1].processingSeconds / (*figures)[0].processingSeconds);
    }
    for (size_t i = 0; i < figures->size(); ++i)
        printLevelChange (i == 0 ? "plugin" : "vs", (*figures)[i], *levelAfter);
    std::fflush (stdout);
    return exitOk;
}
} // namespace Zorv::Host
