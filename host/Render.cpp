/*
 * Renders input audio through the plug-in in fixed blocks. All settings are resolved first, and a
 * BlockRenderer is prepared with the requested rate, block size and channel count before the
 * initial settings are applied. Each block then applies the timed settings due by its index and is
 * processed in place inside the output buffer. The output starts as a copy of the input mapped
 * onto the requested channels. A given side chain is fed one zero-padded block at a time.
 */
#include "host/Render.h"

#include "host/BlockRenderer.h"
#include "host/HostedPlugin.h"

#include <algorithm>

namespace Zorv::Host
{
namespace
{
struct ResolvedTimedSetting
{
    // Index of the block before which the setting is applied.
    int block = 0;
    ResolvedSetting setting;
};

// Checks every setting before the first block, so a bad one stops the render
// before any audio is produced.
bool resolveAll (juce::AudioProcessor& processor, const RenderSettings& settings,
                 std::vector<ResolvedSetting>& initial, std::vector<ResolvedTimedSetting>& timed,
                 juce::String& error)
{
    for (const auto& setting : settings.settings)
    {
        const auto resolved = resolveSetting (processor, setting, error);
        if (!resolved)
            return false;
        initial.push_back (*resolved);
    }
    for (const auto& timedSetting : settings.timedSettings)
    {
        const auto resolved = resolveSetting (processor, timedSetting.setting, error);
        if (!resolved)
            return false;
        timed.push_back ({timedSetting.block, *resolved});
    }
    // stable_sort keeps settings for the same block in their given order, so a later one for the
    // same parameter is applied last and wins.
    std::stable_sort (timed.begin(), timed.end(),
                      [] (const auto& a, const auto& b) { return a.block < b.block; });
    return true;
}
} // namespace

std::optional<Audio> render (HostedPlugin& plugin, const Audio& input, const Audio* sideChain,
                             const RenderSettings& settings, juce::String& error)
{
    auto& processor = plugin.instance();
    std::vector<ResolvedSetting> initial;
    std::vector<ResolvedTimedSetting> timed;
    if (!resolveAll (processor, settings, initial, timed, error))
        return std::nullopt;

    BlockRenderer renderer (processor);
    if (!renderer.prepare (settings.sampleRate, settings.blockSize, settings.channels, error))
        return std::nullopt;
    // A side chain is refused rather than silently dropped when the plug-in has no side-chain bus.
    if (sideChain != nullptr && !renderer.hasSideChain())
    {
        error = "the plug-in has no side-chain input";
        return std::nullopt;
    }
    renderer.setTempo (settings.tempo);
    for (const auto& setting : initial)
        setting.apply();

    const int length = input.samples.getNumSamples();
    Audio output;
    output.sampleRate = settings.sampleRate;
    output.samples.setSize (settings.channels, length);
    for (int channel = 0; channel < settings.channels; ++channel)
        output.samples.copyFrom (channel, 0, input.samples,
                                 std::min (channel, input.samples.getNumChannels() - 1), 0, length);

    std::vector<float> sideChainBlock ((size_t)settings.blockSize, 0.0f);
    auto nextTimed = timed.begin();

    for (int block = 0, start = 0; start < length; ++block, start += settings.blockSize)
    {
        // Every setting due at or before this block is applied here; one whose index lies past the
        // last block is never applied.
        for (; nextTimed != timed.end() && nextTimed->block <= block; ++nextTimed)
            nextTimed->setting.apply();

        // The last block may be short: 1000 samples in blocks of 512 give 512, then 488.
        const int samples = std::min (settings.blockSize, length - start);
        const float* sideChainSamples = nullptr;
        if (sideChain != nullptr)
        {
            // Refilled each block, so past the end of a shorter side chain the plug-in hears
            // silence; only the side chain's first channel is read.
            std::fill (sideChainBlock.begin(), sideChainBlock.end(), 0.0f);
            // The side-chain samples left for this block, clamped to 0 once past its end.
            const int available = std::clamp (sideChain->samples.getNumSamples() - start, 0, samples);
            if (available > 0)
                std::copy_n (sideChain->samples.getReadPointer (0) + start, available,
                             sideChainBlock.begin());
            sideChainSamples = sideChainBlock.data();
        }

        // A view into the output at start, so each block is rendered straight back into the output
        // buffer.
        juce::AudioBuffer<float> view (output.samples.getArrayOfWritePointers(), settings.channels, start,
                                       samples);
        renderer.process (view, sideChainSamples);
    }
    return output;
}
} // namespace Zorv::Host
