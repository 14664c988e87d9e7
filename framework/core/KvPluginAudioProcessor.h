#pragma once

#include "core/BypassLine.h"
#include "core/DspLoop.h"
#include "core/KvPluginParameterSync.h"
#include "core/KvPluginRadioChoices.h"
#include "core/Plugin.h"
#include "core/SampleRateConverter.h"
#include "core/Specs.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <vector>

// The one audio processor of every plug-in of the family, around the plug-in's
// DSP object.
//
// Threads: the DSP object and the converter belong to the audio thread. The
// message thread never writes them once audio may run; it only changes
// parameters (whose atomic values ParameterSync copies in at the next block)
// and counts state restores in an atomic. At the start of each block the audio
// thread applies what arrived: changed variables, then update(); a new
// oversampling choice or a restore, then converter and DSP reset. Resets
// allocate nothing there because prepareToPlay has already sized every
// rate-dependent buffer for the highest oversampled rate. Nothing waits on a
// lock and nothing is seen half done.
class KvPluginAudioProcessor : public juce::AudioProcessor
{
public:
    ~KvPluginAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    // The host's bypass: the input delayed by the reported latency, while the
    // DSP object runs on unheard, so that switching back replays nothing stale.
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    // A plug-in's own "Bypass" toggle, which the host then shows as its bypass.
    juce::AudioProcessorParameter* getBypassParameter() const override { return bypassParameter; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    std::vector<Zorv::OptionsSpec> uiOptions;
    std::atomic<float> hostSampleRate{1.0f};
    Zorv::Plugin& plugin;
    Zorv::Src::SampleRateConverter sampleRateConverter;
    juce::AudioProcessorValueTreeState valueTreeState;
    std::atomic<bool> monoDetected{false};

protected:
    // plugin must be fully constructed: KvPluginInstance passes a base member.
    KvPluginAudioProcessor (Zorv::Plugin& dsp, const char* pluginName);

    // A block's work in place, from the input's cleaning, which records the
    // cleaned input in inputLine, to the output meter, which while the host
    // bypasses meters the line's delayed input that replaced the output;
    // written where the DSP class is known.
    virtual void processDsp (const Zorv::DspBlock& block, Zorv::BypassLine& inputLine) = 0;

private:
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    template <typename T, typename Spec>
    void createParameters (const std::vector<Spec>& records,
                           juce::AudioProcessorValueTreeState::ParameterLayout& layout, int& version);

    void applyPendingChanges() noexcept;
    void resetForOversampling (int choice);
    int requestedOversamplingChoice() const noexcept;
    void reportLatency();
    void processAudio (juce::AudioBuffer<float>& buffer, bool hostBypassed);

    const juce::String name;
    Zorv::ParameterSync parameterSync;
    Zorv::RadioChoices radioChoices;
    std::atomic<float>* oversamplingIndex = nullptr;
    std::atomic<std::uint32_t> restoreRequests{0};
    std::uint32_t restoresApplied = 0;
    juce::AudioProcessorParameter* bypassParameter = nullptr;
    Zorv::BypassLine bypassLine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvPluginAudioProcessor)
};

namespace Zorv::detail
{
template <typename Dsp>
struct DspHolder
{
    Dsp dsp;
};
} // namespace Zorv::detail

// The processor of one deliverable: its DSP object is built first, so the
// records are complete when the parameters are made from them.
template <typename Dsp>
class KvPluginInstance : private Zorv::detail::DspHolder<Dsp>, public KvPluginAudioProcessor
{
public:
    explicit KvPluginInstance (const char* pluginName)
        : KvPluginAudioProcessor (Zorv::detail::DspHolder<Dsp>::dsp, pluginName)
    {
    }

protected:
    void processDsp (const Zorv::DspBlock& block, Zorv::BypassLine& inputLine) override
    {
        Zorv::runDspBlock (Zorv::detail::DspHolder<Dsp>::dsp, sampleRateConverter, block, &inputLine);
    }
};

// The creation hook JUCE's plug-in client calls, for a DSP class whose name is
// the plug-in's name.
#define ZORV_PLUGIN_ENTRY(DspClass)                                                                          \
    juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()                                                 \
    {                                                                                                        \
        return new KvPluginInstance<DspClass> (#DspClass);                                                   \
    }
