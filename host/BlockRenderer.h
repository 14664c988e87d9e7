#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace Zorv::Host
{
// Feeds a hosted plug-in block by block as a DAW does: the main bus mono or
// stereo, the side chain on the plug-in's second input bus when it has one,
// and a play head that reports the position and, if set, a tempo.
class BlockRenderer
{
public:
    explicit BlockRenderer (juce::AudioPluginInstance& plugin);
    ~BlockRenderer();

    // Sets the bus layout and prepares the plug-in; false with a one-line
    // reason when the plug-in refuses the layout.
    bool prepare (double sampleRate, int maximumBlockSize, int channels, juce::String& error);

    void setTempo (std::optional<double> beatsPerMinute) noexcept { playHead.tempo = beatsPerMinute; }

    int channels() const noexcept { return mainChannels; }
    bool hasSideChain() const noexcept { return sideChainChannel >= 0; }

    // Processes block (channels() channels, at most the prepared size) in
    // place; sideChain holds as many samples, or is null for silence.
    void process (juce::AudioBuffer<float>& block, const float* sideChain);

private:
    struct PlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override;

        std::optional<double> tempo;
        juce::int64 samplePosition = 0;
        double sampleRate = 1.0;
    };

    juce::AudioPluginInstance& plugin;
    PlayHead playHead;
    juce::AudioBuffer<float> busBuffer; // every channel of every bus
    juce::MidiBuffer midi;
    int mainChannels = 0;
    int sideChainChannel = -1;
    bool prepared = false;
};
} // namespace Zorv::Host
