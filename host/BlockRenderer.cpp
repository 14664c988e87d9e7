/*
 * Runs a hosted plug-in through one fixed bus layout. prepare picks mono or stereo main buses,
 * with a mono side chain where the plug-in allows it. It then sizes one scratch buffer that covers
 * every bus channel and resets the play head. process copies each block and side chain into that
 * buffer, runs the plug-in on a view of it and copies the main channels back. The play head
 * position starts at zero on each prepare and advances by every processed block, so prepare must
 * succeed before process is called.
 */
#include "host/BlockRenderer.h"

namespace Zorv::Host
{
namespace
{
// Takes the layout by value, replaces bus 0 on both sides with main and, when asked and a second
// input bus exists, makes that bus mono; any further buses keep the plug-in's current layout.
juce::AudioProcessor::BusesLayout layoutFor (juce::AudioProcessor::BusesLayout layout,
                                             const juce::AudioChannelSet& main, bool monoSideChain)
{
    layout.inputBuses.getReference (0) = main;
    layout.outputBuses.getReference (0) = main;
    if (monoSideChain && layout.inputBuses.size() > 1)
        layout.inputBuses.getReference (1) = juce::AudioChannelSet::mono();
    return layout;
}
} // namespace

juce::Optional<juce::AudioPlayHead::PositionInfo> BlockRenderer::PlayHead::getPosition() const
{
    PositionInfo info;
    info.setTimeInSamples (samplePosition);
    // Seconds derive from the sample count: at 48000 Hz, 96000 samples give 2.0 s; before prepare
    // the rate is 1.0, so seconds equal samples.
    info.setTimeInSeconds ((double)samplePosition / sampleRate);
    info.setIsPlaying (true);
    // Without a set tempo the position carries no BPM at all.
    if (tempo)
        info.setBpm (*tempo);
    return info;
}

BlockRenderer::BlockRenderer (juce::AudioPluginInstance& pluginToRender) : plugin (pluginToRender)
{
    // playHead is a member, so the destructor must detach it before it is destroyed.
    plugin.setPlayHead (&playHead);
}

BlockRenderer::~BlockRenderer()
{
    if (prepared)
        plugin.releaseResources();
    plugin.setPlayHead (nullptr);
}

bool BlockRenderer::prepare (double sampleRate, int maximumBlockSize, int channels, juce::String& error)
{
    // A repeated prepare releases the earlier preparation first, and prepared stays false until
    // every step below succeeds.
    if (prepared)
        plugin.releaseResources();
    prepared = false;

    const auto current = plugin.getBusesLayout();
    if (current.inputBuses.isEmpty() || current.outputBuses.isEmpty())
    {
        error = "the plug-in has no main input and output";
        return false;
    }

    // The named layout first, then unnamed channels (LV2 buses have no speaker
    // names); a mono side chain first, as the family declares it, else the
    // plug-in's own.
    const juce::AudioChannelSet mains[] = {channels == 1 ? juce::AudioChannelSet::mono()
                                                         : juce::AudioChannelSet::stereo(),
                                           juce::AudioChannelSet::discreteChannels (channels)};
    // Tries up to four layouts in order: named with a mono side chain, named with the plug-in's
    // own side chain, then the same two with discrete channels; the first accepted wins, and a
    // layout equal to the current one counts as accepted without asking.
    const auto accepted = [&]
    {
        for (const auto& main : mains)
            for (const bool monoSideChain : {true, false})
            {
                const auto layout = layoutFor (current, main, monoSideChain);
                if (layout == current || plugin.setBusesLayout (layout))
                    return true;
            }
        return false;
    };
    if (!accepted())
    {
        error =
            "the plug-in refuses " + juce::String (channels == 1 ? "mono" : "stereo") + " input and output";
        return false;
    }

    mainChannels = channels;
    sideChainChannel = -1;
    // The side chain's first channel is located by its index in the flat process buffer; it stays
    // -1 when there is no second input bus or that bus has no channels.
    if (plugin.getBusCount (true) > 1 && plugin.getChannelCountOfBus (true, 1) > 0)
        sideChainChannel = plugin.getChannelIndexInProcessBlockBuffer (true, 1, 0);

    // processBlock reads inputs and writes outputs in the same channels, so one buffer sized to
    // the larger side holds both.
    busBuffer.setSize (std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()),
                       maximumBlockSize);
    playHead.sampleRate = sampleRate;
    playHead.samplePosition = 0;
    plugin.prepareToPlay (sampleRate, maximumBlockSize);
    prepared = true;
    return true;
}

void BlockRenderer::process (juce::AudioBuffer<float>& block, const float* sideChain)
{
    const int samples = block.getNumSamples();
    jassert (samples <= busBuffer.getNumSamples() && block.getNumChannels() == mainChannels);

    // Clearing makes every channel not filled below, including extra buses and an absent side
    // chain, feed silence.
    busBuffer.clear();
    for (int channel = 0; channel < mainChannels; ++channel)
        busBuffer.copyFrom (channel, 0, block, channel, 0, samples);
    // Only one side-chain channel is filled; a wider side-chain bus gets samples on its first
    // channel alone.
    if (sideChain != nullptr && sideChainChannel >= 0)
        busBuffer.copyFrom (sideChainChannel, 0, sideChain, samples);

    // A view of the first samples; it refers to busBuffer's memory and allocates nothing.
    juce::AudioBuffer<float> view (busBuffer.getArrayOfWritePointers(), busBuffer.getNumChannels(), samples);
    midi.clear();
    plugin.processBlock (view, midi);
    // Advanced after processing, so the plug-in sees the position of the block's first sample.
    playHead.samplePosition += samples;

    // Only the main channels are copied back; side-chain and extra output channels are dropped.
    for (int channel = 0; channel < mainChannels; ++channel)
        block.copyFrom (channel, 0, busBuffer, channel, 0, samples);
}
} // namespace Zorv::Host
