/*
 * Builds the report of describePlugin. The plug-in is prepared, given one silent block and
 * released, so the latency is the one it reports while processing. The description fields, each
 * bus and each parameter then go onto one line apiece. The lines are joined with newlines and end
 * with one. Every text value is wrapped by JUCE's quoted, so empty names and embedded spaces stay
 * visible.
 */
#include "host/PluginInfo.h"

#include "host/HostedPlugin.h"
#include "host/Parameters.h"

namespace Zorv::Host
{
namespace
{
constexpr double infoSampleRate = 48000.0;
constexpr int infoBlockSize = 512;

juce::String quoted (const juce::String& text)
{
    return text.quoted();
}

int runOneSilentBlock (HostedPlugin& plugin)
{
    auto& processor = plugin.instance();
    processor.prepareToPlay (infoSampleRate, infoBlockSize);
    // At least one channel, so a plug-in reporting none still gets a valid buffer; the larger side
    // covers inputs and outputs together.
    juce::AudioBuffer<float> silence (
        std::max (1, std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels())),
        infoBlockSize);
    silence.clear();
    juce::MidiBuffer midi;
    processor.processBlock (silence, midi);
    // Read before releaseResources, while the plug-in is still prepared.
    const int latency = plugin.latencySamples();
    processor.releaseResources();
    return latency;
}

void describeBuses (juce::AudioProcessor& processor, bool isInput, juce::StringArray& lines)
{
    for (int i = 0; i < processor.getBusCount (isInput); ++i)
    {
        const auto* bus = processor.getBus (isInput, i);
        const auto layout = bus->getCurrentLayout();
        lines.add (juce::String (isInput ? "input" : "output") + " bus " + juce::String (i) +
                   ": name=" + quoted (bus->getName()) + " layout=" +
                   quoted (layout.isDisabled() ? bus->getLastEnabledLayout().getDescription()
                                               : layout.getDescription()) +
                   " channels=" + juce::String (bus->getLastEnabledLayout().size()) +
                   " enabled=" + (bus->isEnabled() ? "yes" : "no"));
    }
}

juce::String describeParameter (int index, juce::AudioProcessorParameter& parameter)
{
    juce::String id;
    // Parameters without a host identifier print an empty id.
    if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (&parameter))
        id = withId->getParameterID();
    const int steps = parameter.getNumSteps();
    // The same threshold as the step check in Parameters.cpp: at or above JUCE's default count
    // prints as continuous.
    const bool continuous = steps >= juce::AudioProcessor::getDefaultNumParameterSteps();

    return "parameter " + juce::String (index) + ": id=" + quoted (id) +
           " name=" + quoted (parameter.getName (1024)) + " min=" + quoted (parameter.getText (0.0f, 1024)) +
           " max=" + quoted (parameter.getText (1.0f, 1024)) +
           " steps=" + (continuous ? juce::String ("continuous") : juce::String (steps)) +
           " default=" + quoted (parameter.getText (parameter.getDefaultValue(), 1024)) +
           " value=" + quoted (parameter.getCurrentValueAsText()) + " label=" + quoted (parameter.getLabel());
}
} // namespace

juce::String describePlugin (HostedPlugin& plugin)
{
    auto& processor = plugin.instance();
    const auto& description = plugin.description();
    // Runs first, so the bus and parameter texts below show the plug-in as it is after one
    // processed block.
    const int latency = runOneSilentBlock (plugin);

    juce::StringArray lines;
    lines.add ("name: " + description.name);
    lines.add ("vendor: " + description.manufacturerName);
    lines.add ("version: " + description.version);
    lines.add ("category: " + description.category);
    lines.add ("format: " + description.pluginFormatName);
    lines.add ("sdk: " + plugin.sdkVersion());
    lines.add ("latency: " + juce::String (latency));
    describeBuses (processor, true, lines);
    describeBuses (processor, false, lines);

    const auto& parameters = processor.getParameters();
    lines.add ("parameters: " + juce::String (parameters.size()));
    for (int i = 0; i < parameters.size(); ++i)
        lines.add (describeParameter (i, *parameters[i]));
    // The final newline makes the report end with one even when its last line is a parameter.
    return lines.joinIntoString ("\n") + "\n";
}
} // namespace Zorv::Host
