/*
 * Runs the bench subcommand: it times one plug-in, and any others given with --vs, and prints each
 * one's speed, each one's ratio to the first, and any level change. It parses and range-checks
 * every option and builds one BenchEntry per plug-in, each with its own parameter settings. It
 * then loads every plug-in and hands all entries to bench. The loaded plug-ins stay in their own
 * vector for the whole run, because the entries hold only raw pointers to them.
 */
#include "host/Benchmark.h"
#include "host/cli/Arguments.h"
#include "host/cli/CommandSupport.h"

#include <cstdio>

namespace Zorv::Host
{
namespace
{
// "plugin" for the first entry, "vs <n>" for the n-th of the others.
juce::String roleOf (size_t entry)
{
    // Entry 0 is the plug-in under test; entry 2, for example, reads "vs 2".
    return entry == 0 ? juce::String ("plugin") : "vs " + juce::String ((int)entry);
}

void printFigures (const juce::String& role, const juce::String& name, const BenchFigures& figures)
{
    std::printf ("%s %s: real-time factor %.1f, %.2f ns per sample%s\n", role.toRawUTF8(), name.toRawUTF8(),
                 figures.realTimeFactor(), figures.nanosecondsPerSample(),
                 figures.channels == 1 ? " (mono only: one channel)" : "");
}

void printLevelChange (const juce::String& role, const BenchFigures& figures, double after)
{
    // Nothing is printed for an entry without a level figure.
    if (const auto& level = figures.levelChange)
        std::printf ("level change of %s: %.2f dB, %.2f dB on the noise %g dB down (output RMS / input RMS "
                     "from %g s on)\n",
                     role.toRawUTF8(), level->noiseDb, level->quieterNoiseDb, level->quieterByDb, after);
}
} // namespace

ExitCode benchCommand (const juce::StringArray& words, CommandError& error)
{
    const auto arguments = Arguments::parse (
        words, {"vs", "seconds", "rate", "block", "rounds", "set", "vs-set", "level-after"}, error.message);
    if (!arguments)
        return exitUsage;
    if (arguments->positional().size() != 1)
        return fail (error, "bench needs one plug-in (a .vst3 bundle or lv2:URI)", exitUsage);
    // Each --vs-set belongs to the --vs before it.
    const auto otherSettings = arguments->valuesAfterEach ("vs", "vs-set", error.message);
    if (!otherSettings)
        return exitUsage;

    BenchSettings settings;
    const auto seconds = arguments->number ("seconds", settings.seconds, 0.01, 600.0, error.message);
    const auto rate = arguments->number ("rate", settings.sampleRate, 8000.0, 768000.0, error.message);
    const auto block = arguments->integer ("block", settings.blockSize, 1, 65536, error.message);
    const auto rounds = arguments->integer ("rounds", settings.rounds, 1, 1000, error.message);
    const auto levelAfter = arguments->number ("level-after", 0.0, 0.0, 600.0, error.message);
    // Every --vs opens one group, so there is one entry per plug-in spec, and the entries line up
    // with specs below.
    std::vector<BenchEntry> entries (1 + otherSettings->size());
    // All options are parsed before any result is checked, so when several are bad, error holds
    // the reason of the last failing one.
    if (!seconds || !rate || !block || !rounds || !levelAfter ||
        !parseSettings (arguments->values ("set"), entries[0].settings, error))
        return exitUsage;
    for (size_t i = 1; i < entries.size(); ++i)
        if (!parseSettings ((*otherSettings)[i - 1], entries[i].settings, error))
            return exitUsage;
    settings.seconds = *seconds;
    settings.sampleRate = *rate;
    settings.blockSize = *block;
    settings.rounds = *rounds;
    // levelAfterSeconds is changed only when the option is given; otherwise it keeps the value
    // BenchSettings starts with.
    if (arguments->has ("level-after"))
        settings.levelAfterSeconds = *levelAfter;

    // The first spec is the positional plug-in and the rest are the --vs values in their order,
    // matching the entries.
    juce::StringArray specs{arguments->positional()[0]};
    specs.addArray (arguments->values ("vs"));
    std::vector<std::unique_ptr<HostedPlugin>> plugins;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        plugins.push_back (loadPlugin (specs[(int)i], error));
        if (plugins.back() == nullptr)
            return exitFailure;
        entries[i].plugin = plugins.back().get();
    }

    const auto figures = bench (entries, settings, error.message);
    if (!figures)
        return exitFailure;

    std::printf ("bench: %g s of stereo noise at %g Hz in %d-sample blocks, the cheapest of %d interleaved "
                 "rounds\n",
                 settings.seconds, settings.sampleRate, settings.blockSize, settings.rounds);
    for (size_t i = 0; i < entries.size(); ++i)
        printFigures (roleOf (i), plugins[i]->description().name, (*figures)[i]);
    for (size_t i = 1; i < entries.size(); ++i)
        std::printf ("ratio %d: %.3f (processing time of vs %d / plugin)\n", (int)i,
                     (*figures)[i].processingSeconds / (*figures)[0].processingSeconds, (int)i);
    for (size_t i = 0; i < figures->size(); ++i)
        printLevelChange (roleOf (i), (*figures)[i], *levelAfter);
    std::fflush (stdout);
    return exitOk;
}
} // namespace Zorv::Host
