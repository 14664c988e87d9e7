/*
 * Wraps one DSP object as the host's audio processor. The constructor turns the DSP object's
 * records, plus three framework choices, into host parameters. prepareToPlay and the start of each
 * block bring parameter values, state restores and the oversampling choice into the DSP object.
 * processAudio refreshes tempo and latency, then feeds the block to processDsp in pieces no longer
 * than the bypass line allows, and meters the output itself while the host bypasses. State is
 * saved as parameter XML; a restore goes through RadioChoices and bumps a counter that the audio
 * thread checks.
 */
#include "core/KvPluginAudioProcessor.h"

#include "core/KvPluginStateBlob.h"
#include "core/Names.h"

#include <cmath>
#include <limits>

namespace
{
// Three choice parameters that every plug-in gets after its own records. UI Scale starts at index
// 2, "100%". Oversampling index 0 is "disable", and requestedOversamplingChoice adds 1, so the
// converter sees choices 1 to 4.
std::vector<Zorv::OptionsSpec> frameworkChoices()
{
    std::vector<Zorv::OptionsSpec> choices (3);
    choices[0].name = "UI Scale";
    choices[0].options = {"50%", "75%", "100%", "125%", "150%", "175%", "200%"};
    choices[0].defaultIndex = 2;
    choices[1].name = "Theme";
    choices[1].options = {"Light", "Dark"};
    choices[1].hideLabel = true;
    choices[2].name = "Oversampling";
    choices[2].options = {"disable", "FIR 2X HQ", "FIR 4X HQ", "FIR 8X HQ"};
    return choices;
}

// The factor of the largest Oversampling option; prepareToPlay sizes every rate-dependent buffer
// at this factor so later resets fit.
constexpr float highestOversamplingFactor = 8.0f;

// The longest latency of the family: the converter's delay and a lookahead
// line of the longest size a DSP line has (15360 frames, 10 ms at 1.536 MHz),
// in host samples.
constexpr int longestLatency = 23 + 15360;
// Passed to the bypass line's constructor together with longestLatency.
constexpr int bypassChunk = 512;

// The standard output meter, where a DSP class keeps it (the RMS meter's
// second meter is a reading of its input instead).
constexpr std::size_t outputMeter = 1;

// True only when a second meter exists, is named "OUT" and is not a gain-reduction meter; the size
// check keeps the index in range for DSP classes with fewer meters.
bool meterShowsOutput (const Zorv::Plugin& dsp)
{
    return dsp.meters.size() > outputMeter && dsp.meters[outputMeter].name == "OUT" &&
           !dsp.meters[outputMeter].gainReduction;
}

// Hands the host a bypass parameter only when a "Bypass" toggle has a target, that is, when
// ParameterSync binds it. Otherwise it returns null, and processBlock never bypasses on its own.
juce::AudioProcessorParameter* ownBypassToggle (const Zorv::Plugin& dsp,
                                                juce::AudioProcessorValueTreeState& parameters)
{
    for (const auto& toggle : dsp.toggles)
        if (toggle.name == "Bypass" && toggle.target != nullptr)
            return parameters.getParameter ("Bypass");
    return nullptr;
}
} // namespace

// Members initialise in declaration order, and that order is relied on: the parameter layout reads
// plugin and uiOptions, and parameterSync, radioChoices, oversamplingIndex and bypassParameter all
// look up parameters the state has just created. Buses are a stereo main pair plus a mono
// side-chain input.
KvPluginAudioProcessor::KvPluginAudioProcessor (Zorv::Plugin& dsp, const char* pluginName)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                                .withInput ("SideChain", juce::AudioChannelSet::mono(), true)),
      uiOptions (frameworkChoices()), plugin (dsp), sampleRateConverter (&dsp),
      valueTreeState (*this, nullptr, juce::Identifier (pluginName), createParameterLayout()),
      name (pluginName), parameterSync (valueTreeState, dsp), radioChoices (valueTreeState, dsp),
      oversamplingIndex (valueTreeState.getRawParameterValue ("Oversampling")),
      bypassParameter (ownBypassToggle (dsp, valueTreeState)), bypassLine (longestLatency, bypassChunk)
{
}

KvPluginAudioProcessor::~KvPluginAudioProcessor() = default;

const juce::String KvPluginAudioProcessor::getName() const
{
    return name;
}

// Only the main buses are checked: mono or stereo, with input matching output. The side-chain bus
// is not constrained here.
bool KvPluginAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return (output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo()) &&
           layouts.getMainInputChannelSet() == output;
}

//==============================================================================
template <typename T, typename Spec>
void KvPluginAudioProcessor::createParameters (const std::vector<Spec>& records,
                                               juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                                               int& version)
{
    // version is shared across all calls, so parameters get IDs versioned 1, 2, 3 and so on in
    // creation order; a spacer consumes no number. For example, two group members then one knob
    // get versions 1, 2 and 3.
    for (const auto& record : records)
    {
        if (record.name.empty())
            continue; // a spacer
        // Must be built the same way ParameterSync builds its ids, or the binding lookup fails.
        const auto id = Zorv::spacesToUnderscores (record.name);
        const juce::ParameterID parameterId (id, version++);
        if constexpr (std::is_same_v<T, float>)
            layout.add (std::make_unique<juce::AudioParameterFloat> (
                parameterId, id, juce::NormalisableRange<float> (record.min, record.max, 0.01f),
                record.defaultValue));
        else if constexpr (std::is_same_v<T, bool>)
            layout.add (std::make_unique<juce::AudioParameterBool> (parameterId, id, record.defaultValue));
        else
        {
            // Options keep their record order, so a stored index maps to the same text;
            // defaultIndex picks the starting option.
            juce::StringArray options;
            for (const auto& option : record.options)
                options.add (option);
            layout.add (
                std::make_unique<juce::AudioParameterChoice> (parameterId, id, options, record.defaultIndex));
        }
    }
}

// Creation order is groups, knobs, small knobs, toggles, drop-downs, framework choices, radio
// options and toggle-set members. Inserting a record shifts the version of every parameter after
// it.
juce::AudioProcessorValueTreeState::ParameterLayout KvPluginAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    int version = 1;
    const auto addBool = [&] (const std::string& id, bool defaultValue)
    {
        layout.add (
            std::make_unique<juce::AudioParameterBool> (juce::ParameterID (id, version++), id, defaultValue));
    };

    for (const auto& group : plugin.knobGroups)
    {
        // A copy, so the mangled names do not overwrite the DSP object's own records.
        auto members = group.members;
        for (auto& member : members)
            member.name = Zorv::mangleName ("kg", group.name, member.name);
        createParameters<float> (members, layout, version);
    }
    createParameters<float> (plugin.knobs, layout, version);
    createParameters<float> (plugin.smallKnobs, layout, version);
    createParameters<bool> (plugin.toggles, layout, version);
    createParameters<int> (plugin.dropDowns, layout, version);
    createParameters<int> (uiOptions, layout, version);
    // Each radio option becomes its own bool parameter. Only the option at defaultIndex starts on;
    // with an out-of-range index, none does.
    for (const auto& set : plugin.radioButtonSets)
        for (std::size_t i = 0; i < set.options.size(); ++i)
            addBool (Zorv::mangleName ("rb", set.name, set.options[i]),
                     static_cast<int> (i) == set.defaultIndex);
    for (const auto& set : plugin.toggleSets)
        for (const auto& member : set.members)
            addBool (Zorv::mangleName ("tg", set.name, member.name), member.defaultValue);
    return layout;
}

//==============================================================================
int KvPluginAudioProcessor::requestedOversamplingChoice() const noexcept
{
    // The raw value is the choice index, 0 to 3. Adding 1 gives the converter's choice: "FIR 4X
    // HQ" is index 2, so choice 3.
    return Zorv::Math::saturatingCast<int> (oversamplingIndex->load (std::memory_order_relaxed)) + 1;
}

// The converter must be reset first, because the factor and oversampled rate passed to the DSP
// object come from that reset.
void KvPluginAudioProcessor::resetForOversampling (int choice)
{
    sampleRateConverter.oversamplingChoice = choice;
    sampleRateConverter.reset (hostSampleRate);
    plugin.oversamplingFactor = static_cast<int> (sampleRateConverter.oversamplingFactor);
    plugin.reset (sampleRateConverter.oversampledRate);
}

// No audio runs here. Whatever the host set or restored before activating is
// brought in now, so that the latency it reads at activation is already right;
// the VST3 client calls this from setupProcessing too, since a host may read
// the latency before it activates the plug-in.
void KvPluginAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // A zero rate or a DSP object that is not ready does nothing; a later call does the work.
    if (sampleRate == 0.0 || !plugin.ready)
        return;
    // Same rate: only pending changes and latency are applied, keeping DSP state. hostSampleRate
    // starts at 1, so the first real call takes the full path below.
    if (sampleRate == double (hostSampleRate.load()))
    {
        applyPendingChanges();
        reportLatency();
        return;
    }
    hostSampleRate = static_cast<float> (sampleRate);
    // The pull and reset below cover every restore counted so far, so marking them applied stops
    // the first block from resetting again.
    restoresApplied = restoreRequests.load (std::memory_order_acquire);
    parameterSync.pull();

    // Buffers may be allocated here: size them once for the highest
    // oversampled rate, then every later reset fits in them.
    plugin.oversamplingFactor = static_cast<int> (highestOversamplingFactor);
    // For example, 48000 Hz times 8 sizes buffers for 384000 Hz, the largest rate any choice can
    // ask for.
    plugin.reset (static_cast<float> (sampleRate) * highestOversamplingFactor);
    resetForOversampling (requestedOversamplingChoice());
    for (auto& sensor : plugin.rmsSensors)
        sensor.reset (hostSampleRate);
    // Drops delayed audio captured at the old rate.
    bypassLine.clear();
    reportLatency();
}

void KvPluginAudioProcessor::reportLatency()
{
    // The converter adds tapsPerPhase minus 1 host samples, and DSP latency counts oversampled
    // samples. For example, 24 taps per phase and 960 DSP samples at factor 4 give 23 + 240 = 263.
    // Negative DSP latency counts as 0, the division drops any remainder, and 64-bit arithmetic
    // keeps the sum from overflowing.
    const auto latency =
        static_cast<int> (static_cast<std::int64_t> (sampleRateConverter.tapsPerPhase - 1) +
                          std::max<std::int64_t> (plugin.latencySamples, 0) /
                              static_cast<std::int64_t> (sampleRateConverter.oversamplingFactor));
    // This runs every block, so the host is told only when the value actually moves.
    if (latency != getLatencySamples())
        setLatencySamples (latency); // tells the host
}

void KvPluginAudioProcessor::applyPendingChanges() noexcept
{
    // The acquire load pairs with the release increment in setStateInformation, so the restored
    // parameter values are visible to the pull below.
    const auto restores = restoreRequests.load (std::memory_order_acquire);
    const bool variablesChanged = parameterSync.pull();
    const int choice = requestedOversamplingChoice();
    // A restore or a new oversampling choice needs a full reset before update(); a plain value
    // change needs only update(). The pull already ran, so the reset sees the new variables.
    if (restores != restoresApplied || choice != sampleRateConverter.oversamplingChoice)
    {
        restoresApplied = restores;
        resetForOversampling (choice);
        plugin.update();
    }
    else if (variablesChanged)
    {
        plugin.update();
    }
}

// A plug-in's own bypass is the host's, so it keeps time the same way, with
// oversampling too: the DSP object's own bypass path only keeps its lines fed.
void KvPluginAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Bypassed only when the plug-in's own Bypass toggle exists and is at or above 0.5.
    processAudio (buffer, bypassParameter != nullptr && bypassParameter->getValue() >= 0.5f);
}

void KvPluginAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processAudio (buffer, true);
}

void KvPluginAudioProcessor::processAudio (juce::AudioBuffer<float>& buffer, bool hostBypassed)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    // Output channels beyond the input count are cleared, so they carry no leftover data.
    for (int channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);
    if (buffer.getNumChannels() == 0)
        return;

    applyPendingChanges();

    // The side-chain channel follows the main channels: index 1 after a mono main bus, index 2
    // after stereo. It is used only when that bus is enabled and the buffer actually has the
    // channel.
    const int mainChannels = std::min (getMainBusNumInputChannels(), buffer.getNumChannels());
    float* left = buffer.getWritePointer (0);
    float* right = mainChannels >= 2 ? buffer.getWritePointer (1) : nullptr;
    const float* sideChain = nullptr;
    if (auto* bus = getBus (true, 1); bus != nullptr && bus->isEnabled() && bus->getNumberOfChannels() > 0 &&
                                      std::max (mainChannels, 1) < buffer.getNumChannels())
        sideChain = buffer.getReadPointer (std::max (mainChannels, 1));

    // exchange flags the editor on the first mono block only; later blocks find monoDetected
    // already true.
    if (right == nullptr && !monoDetected.exchange (true))
        plugin.uiDirty = true;

    if (auto* playHead = getPlayHead())
        if (const auto position = playHead->getPosition())
            if (const auto bpm = position->getBpm())
            {
                const auto tempo = static_cast<float> (*bpm);
                // Non-finite, non-positive or unchanged tempi are ignored, so onTempoChanged fires
                // once per real change.
                if (std::isfinite (tempo) && tempo > 0.0f && tempo != plugin.tempo)
                {
                    plugin.tempo = tempo;
                    plugin.onTempoChanged();
                }
            }

    // Latency is refreshed first, so the bypass line delays by the value just reported.
    reportLatency();
    bypassLine.setBypass (hostBypassed, getLatencySamples());

    // For example, 1200 samples with a longest block of 512 run as 512, 512 and 176.
    for (int start = 0; start < numSamples; start += bypassLine.longestBlock())
    {
        const int n = std::min (bypassLine.longestBlock(), numSamples - start);
        processDsp ({left + start, right != nullptr ? right + start : nullptr,
                     sideChain != nullptr ? sideChain + start : nullptr, n},
                    bypassLine);
    }
    // The DSP object metered its own output, which is not heard while
    // bypassed: the output meter shows what goes out.
    if (hostBypassed && meterShowsOutput (plugin))
    {
        // The DSP object's own output reading is discarded, then the buffer is re-metered as sent
        // out. A mono buffer passes left for both sides.
        plugin.blockPeaks[outputMeter] = {};
        plugin.updatePeakLevels (outputMeter, left, right != nullptr ? right : left,
                                 std::size_t (numSamples));
    }
    // Published once, after every chunk and any bypass re-metering.
    plugin.publishPeakLevels();
}

//==============================================================================
void KvPluginAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Cleared first; if no XML is produced, the host receives an empty block.
    destData.reset();
    if (const auto xml = Zorv::writeStateTree (valueTreeState).createXml())
        copyXmlToBinary (*xml, destData);
}

void KvPluginAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Unreadable or foreign data gives an invalid tree, and the current state stays untouched.
    const auto tree = Zorv::readStateBlob (data, sizeInBytes, *this, valueTreeState.state.getType());
    if (!tree.isValid())
        return;
    // Exclusivity is suspended while the restored values arrive, then enforced once on the full
    // set.
    radioChoices.beginRestore();
    valueTreeState.replaceState (tree);
    radioChoices.endRestore();
    // The release increment signals the audio thread, which resets on its next block because the
    // counts differ.
    restoreRequests.fetch_add (1, std::memory_order_release);
}
