// One thread processes audio while this one moves parameters, restores state,
// switches oversampling and ticks an editor, as a host and an editor do. Built
// with ThreadSanitizer by the test script, where any data race fails the run.

#include "core/KvPluginAudioProcessor.h"
#include "kvCompressor/kvCompressor.h"
#include "levelDemo/levelDemo.h"
#include "ui/KvPluginAudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

namespace
{
// Feeds a processor blocks of noise on its own thread, as a host's audio
// thread does, and notes any non-finite output sample.
class AudioThread
{
public:
    AudioThread (juce::AudioProcessor& processor, int blockSize)
        : thread ([this, &processor, blockSize] { run (processor, blockSize); })
    {
    }

    // Lets at least 50 blocks through, then stops and joins the thread.
    bool stopAndCheckOutput()
    {
        while (blocks.load() < 50)
            std::this_thread::yield();
        stop = true;
        thread.join();
        return allFinite.load();
    }

private:
    void run (juce::AudioProcessor& processor, int blockSize)
    {
        juce::AudioBuffer<float> buffer (3, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (1);
        while (!stop.load())
        {
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
            processor.processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (!std::isfinite (buffer.getSample (c, i)))
                        allFinite = false;
            ++blocks;
        }
    }

    std::atomic<bool> stop{false}, allFinite{true};
    std::atomic<int> blocks{0};
    std::thread thread;
};

void setChoice (juce::RangedAudioParameter& parameter, int index)
{
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (float (index)));
}
} // namespace

TEST (Concurrency, AudioKeepsRunningWhileTheMessageThreadChangesEverything)
{
    KvPluginInstance<levelDemo> processor ("levelDemo");
    processor.prepareToPlay (48000.0, 128);

    std::vector<juce::MemoryBlock> states;
    auto& gain = *processor.valueTreeState.getParameter ("Gain");
    auto& oversampling = *processor.valueTreeState.getParameter ("Oversampling");
    for (int choice = 0; choice < 4; ++choice)
    {
        setChoice (oversampling, choice);
        gain.setValueNotifyingHost (float (choice) / 4.0f);
        states.emplace_back();
        processor.getStateInformation (states.back());
    }

    AudioThread audio (processor, 128);
    juce::Random random (2);
    for (int step = 0; step < 1500; ++step)
    {
        gain.setValueNotifyingHost (random.nextFloat());
        if (step % 7 == 0)
            setChoice (oversampling, random.nextInt (4));
        if (step % 11 == 0)
        {
            const auto& state = states[size_t (random.nextInt (int (states.size())))];
            processor.setStateInformation (state.getData(), int (state.getSize()));
        }
        if (step % 13 == 0)
        {
            juce::MemoryBlock saved;
            processor.getStateInformation (saved);
        }
        std::this_thread::yield();
    }
    EXPECT_TRUE (audio.stopAndCheckOutput());
}

// The compressor with its editor open: the editor's timer takes the meter
// peaks, reads the RMS sensors and the knobs' active flags and lays itself out
// again when the Sensor choice enables or disables a knob on the audio thread.
TEST (Concurrency, EditorTicksWhileTheCompressorRuns)
{
    KvPluginInstance<kvCompressor> processor ("kvCompressor");
    processor.prepareToPlay (44100.0, 64);
    auto editor = std::unique_ptr<juce::AudioProcessorEditor> (processor.createEditor());
    auto& kvEditor = dynamic_cast<KvPluginAudioProcessorEditor&> (*editor);

    auto& threshold = *processor.valueTreeState.getParameter ("Threshold");
    auto& peak = *processor.valueTreeState.getParameter ("rb:Sensor:Peak");
    auto& rms = *processor.valueTreeState.getParameter ("rb:Sensor:RMS");
    auto& oversampling = *processor.valueTreeState.getParameter ("Oversampling");

    AudioThread audio (processor, 64);
    juce::Random random (4);
    for (int step = 0; step < 600; ++step)
    {
        threshold.setValueNotifyingHost (random.nextFloat());
        const bool useRms = (step / 10) % 2 == 1;
        rms.setValueNotifyingHost (useRms ? 1.0f : 0.0f);
        peak.setValueNotifyingHost (useRms ? 0.0f : 1.0f);
        if (step % 50 == 0)
            setChoice (oversampling, random.nextInt (4));
        kvEditor.timerCallback();
        std::this_thread::yield();
    }
    EXPECT_TRUE (audio.stopAndCheckOutput());
}
