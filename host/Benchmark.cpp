#include "host/Benchmark.h"

#include "host/BlockRenderer.h"
#include "host/HostedPlugin.h"

#include <chrono>
#include <cmath>
#include <memory>

namespace Zorv::Host
{
namespace
{
constexpr double warmUpSeconds = 0.25;

juce::AudioBuffer<float> stereoNoise (int frames)
{
    juce::AudioBuffer<float> noise (2, frames);
    juce::Random random (1);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < frames; ++i)
            noise.setSample (channel, i, random.nextFloat() - 0.5f);
    return noise;
}

struct Runner
{
    std::unique_ptr<BlockRenderer> renderer;
    juce::AudioBuffer<float> work;
    int channels = 2;
    std::optional<BenchFigures::LevelChange> levelChange;

    // Processes frames [start, start + samples) of the source; the output is left in work.
    void process (const juce::AudioBuffer<float>& source, int start, int samples)
    {
        juce::AudioBuffer<float> block (work.getArrayOfWritePointers(), channels, samples);
        for (int channel = 0; channel < channels; ++channel)
            block.copyFrom (channel, 0, source, channel, start, samples);
        renderer->process (block, nullptr);
    }

    // Processes frames [begin, end) of the source, block by block; returns the time taken.
    double run (const juce::AudioBuffer<float>& source, int begin, int end)
    {
        const int blockSize = work.getNumSamples();
        const auto started = std::chrono::steady_clock::now();
        for (int start = begin; start < end; start += blockSize)
            process (source, start, std::min (blockSize, end - start));
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    }

    // Processes the whole source and returns the energy of the output over
    // that of the input, in dB, both from frame settled on. A plug-in's
    // latency only shifts stationary noise, so it does not bias the figure.
    double measureLevelChange (const juce::AudioBuffer<float>& source, int settled)
    {
        const int frames = source.getNumSamples();
        const int blockSize = work.getNumSamples();
        double input = 0.0;
        double output = 0.0;
        for (int start = 0; start < frames; start += blockSize)
        {
            const int samples = std::min (blockSize, frames - start);
            process (source, start, samples);
            for (int channel = 0; channel < channels; ++channel)
                for (int i = std::max (0, settled - start); i < samples; ++i)
                {
                    input += juce::square ((double)source.getSample (channel, start + i));
                    output += juce::square ((double)work.getSample (channel, i));
                }
        }
        return 10.0 * std::log10 (output / input);
    }
};
} // namespace

std::optional<std::vector<BenchFigures>> bench (const std::vector<BenchEntry>& entries,
                                                const BenchSettings& settings, juce::String& error)
{
    const int frames = std::max (1, (int)(settings.seconds * settings.sampleRate));
    const auto noise = stereoNoise (frames);
    const int settled = (int)(settings.levelAfterSeconds.value_or (0.0) * settings.sampleRate);
    if (settings.levelAfterSeconds && settled >= frames)
    {
        error = "the level is measured after " + juce::String (*settings.levelAfterSeconds) +
                " s, so the signal must be longer";
        return std::nullopt;
    }
    juce::AudioBuffer<float> quieterNoise; // only for the level passes
    if (settings.levelAfterSeconds)
    {
        quieterNoise.makeCopyOf (noise);
        quieterNoise.applyGain (
            juce::Decibels::decibelsToGain ((float)-BenchFigures::LevelChange::quieterByDb));
    }

    std::vector<Runner> runners (entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        auto& processor = entries[i].plugin->instance();
        std::vector<ResolvedSetting> resolved;
        for (const auto& setting : entries[i].settings)
        {
            const auto checked = resolveSetting (processor, setting, error);
            if (!checked)
                return std::nullopt;
            resolved.push_back (*checked);
        }

        runners[i].renderer = std::make_unique<BlockRenderer> (processor);
        // A plug-in that takes mono only runs on the left channel.
        if (!runners[i].renderer->prepare (settings.sampleRate, settings.blockSize, 2, error))
        {
            runners[i].channels = 1;
            if (!runners[i].renderer->prepare (settings.sampleRate, settings.blockSize, 1, error))
                return std::nullopt;
            error.clear();
        }
        runners[i].work.setSize (2, settings.blockSize);
        // Only now: JUCE 7's LV2 host replaces its plug-in's instance in prepareToPlay.
        for (const auto& setting : resolved)
            setting.apply();
        // Untimed, each pass settling from where the one before left the plug-in.
        if (settings.levelAfterSeconds)
            runners[i].levelChange =
                BenchFigures::LevelChange{runners[i].measureLevelChange (noise, settled),
                                          runners[i].measureLevelChange (quieterNoise, settled)};
        // Untimed: the settings reach the DSP and caches warm up.
        runners[i].run (noise, 0, std::min (frames, (int)(warmUpSeconds * settings.sampleRate) + 1));
    }

    std::vector<BenchFigures> figures (entries.size());
    for (int round = 0; round < settings.rounds; ++round)
        for (size_t k = 0; k < runners.size(); ++k)
        {
            const size_t i = (k + (size_t)round) % runners.size();
            const double seconds = runners[i].run (noise, 0, frames);
            if (round == 0 || seconds < figures[i].processingSeconds)
                figures[i].processingSeconds = seconds;
        }
    for (size_t i = 0; i < figures.size(); ++i)
    {
        figures[i].frames = frames;
        figures[i].audioSeconds = (double)frames / settings.sampleRate;
        figures[i].channels = runners[i].channels;
        figures[i].levelChange = runners[i].levelChange;
    }
    return figures;
}
} // namespace Zorv::Host
