#pragma once

#include "host/Parameters.h"

#include <optional>
#include <vector>

namespace Zorv::Host
{
class HostedPlugin;

struct BenchSettings
{
    double seconds = 2.0; // the noise's length: every round runs all of it through every entry
    double sampleRate = 48000.0;
    int blockSize = 512;
    int rounds = 9;
    // When set, each entry's level change is also measured on the benchmark
    // signal, after this many seconds, once its envelopes have settled.
    std::optional<double> levelAfterSeconds;
};

// One plug-in's cost over the benchmark's audio, in its cheapest round: the
// machine's interruptions only ever add time.
struct BenchFigures
{
    double processingSeconds = 0.0; // the cheapest round's
    double audioSeconds = 0.0;      // one round's
    juce::int64 frames = 0;         // samples per channel in one round
    int channels = 2;               // 1 for a plug-in that takes mono only
    // Output RMS over input RMS in dB, when asked for: on the benchmark noise
    // and on the same noise quieterByDb down. The first is a compressor's gain
    // reduction when its makeup is 0 dB; the second less the first is its
    // reduction whatever its makeup, while the quieter noise stays below its
    // threshold.
    struct LevelChange
    {
        static constexpr double quieterByDb = 30.0;
        double noiseDb = 0.0;
        double quieterNoiseDb = 0.0;
    };
    std::optional<LevelChange> levelChange;

    double realTimeFactor() const { return audioSeconds / processingSeconds; }
    double nanosecondsPerSample() const { return processingSeconds * 1e9 / (double)frames; }
};

// A plug-in to measure and the settings it runs with.
struct BenchEntry
{
    HostedPlugin* plugin = nullptr;
    std::vector<ParameterSetting> settings;
};

// Processes the settings' seconds of stereo noise through every entry, the
// same noise for all, once per round, each round in another order of the
// entries so that drift in the machine's speed affects all alike. Empty, with a one-line
// reason in error, when a setting or the layout is refused. The level change
// comes from an untimed pass over the signal before the timed rounds.
std::optional<std::vector<BenchFigures>> bench (const std::vector<BenchEntry>& entries,
                                                const BenchSettings& settings, juce::String& error);
} // namespace Zorv::Host
