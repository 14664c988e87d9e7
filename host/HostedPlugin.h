#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace Zorv::Host
{
// One plug-in instance loaded the way a DAW loads it, from a VST3 bundle path
// or from "lv2:" followed by an LV2 plug-in URI. Everything here runs on the
// message thread (the thread that created JUCE's MessageManager).
class HostedPlugin
{
public:
    // Null, with a one-line reason in error, when the plug-in cannot be loaded.
    static std::unique_ptr<HostedPlugin> load (const juce::String& spec, juce::String& error);

    ~HostedPlugin();

    juce::AudioPluginInstance& instance() noexcept { return *plugin; }
    const juce::PluginDescription& description() const noexcept { return pluginDescription; }
    bool isVst3() const noexcept { return pluginDescription.pluginFormatName == "VST3"; }

    // The factory's SDK string for VST3 ("VST 3.7.2"), "LV2" for LV2.
    const juce::String& sdkVersion() const noexcept { return sdk; }

    // The latency the plug-in reports right now, in samples. For VST3 it is
    // asked directly, since the host-side copy follows only once the plug-in's
    // restart request has gone through the message loop.
    int latencySamples() const;

    // The state a DAW stores for the plug-in: for VST3 the component state
    // (the processor's blob followed by JUCE's private data), for LV2 JUCE's
    // LV2 state.
    juce::MemoryBlock getState();
    void setState (const juce::MemoryBlock& state);

private:
    HostedPlugin() = default;

    juce::AudioPluginFormatManager formats;
    juce::PluginDescription pluginDescription;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::String sdk;
};

// Runs the message loop for about the given time, so that asynchronous
// notifications from a plug-in (latency changes, for example) arrive.
void pumpMessages (int milliseconds);
} // namespace Zorv::Host
