// The tape echo inside the family's processor, in-process: where its delay
// buffers are allocated and on which thread its update() runs.

#include "kvTapeEcho.h"

#include "core/KvPluginAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

namespace
{
// Notes every update() and process() that runs off the audio thread or
// overlaps another one, once audio may run.
class WatchedEcho : public kvTapeEcho
{
public:
    void update() override
    {
        enter();
        ++updates;
        kvTapeEcho::update();
        leave();
    }

    void onTempoChanged() override
    {
        ++tempoChanges;
        kvTapeEcho::onTempoChanged();
    }

    Zorv::Stereo<float> process (Zorv::Stereo<float> x) override
    {
        enter();
        const auto y = kvTapeEcho::process (x);
        leave();
        return y;
    }

    std::atomic<bool> watching{false};
    std::atomic<std::thread::id> audioThread{};
    std::atomic<int> inside{0}, overlaps{0}, offThread{0}, updates{0}, tempoChanges{0};

private:
    void enter()
    {
        if (!watching.load())
            return;
        if (std::this_thread::get_id() != audioThread.load())
            ++offThread;
        if (inside.fetch_add (1) != 0)
            ++overlaps;
    }
    void leave()
    {
        if (watching.load())
            --inside;
    }
};

// A play head whose tempo the audio thread changes as a host's transport would.
struct PlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm.load());
        info.setIsPlaying (true);
        return info;
    }
    std::atomic<double> bpm{120.0};
};

using Processor = KvPluginInstance<WatchedEcho>;

WatchedEcho& dspOf (Processor& processor)
{
    return static_cast<WatchedEcho&> (processor.plugin);
}

void setValue (Processor& processor, const juce::String& id, float value)
{
    auto& p = *processor.valueTreeState.getParameter (id);
    p.setValueNotifyingHost (p.convertTo0to1 (value));
}

void runBlock (Processor& processor, int samples = 64)
{
    juce::AudioBuffer<float> buffer (3, samples);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}
} // namespace

// prepareToPlay sizes both delay buffers for two seconds at eight times the
// host rate; every oversampling choice then fits them without allocating.
TEST (TapeEchoProcessor, DelayBuffersAreAllocatedOnlyByPrepareToPlay)
{
    for (const double rate : {44100.0, 48000.0, 192000.0})
    {
        SCOPED_TRACE (rate);
        auto processor = std::make_unique<Processor> ("kvTapeEcho");
        processor->prepareToPlay (rate, 64);
        auto& dsp = dspOf (*processor);
        const auto capacity = static_cast<std::size_t> (std::ceil (2.0 * 8.0 * rate));
        EXPECT_EQ (dsp.delayLeft.buffer.capacity(), capacity);
        EXPECT_EQ (dsp.delayRight.buffer.capacity(), capacity);
        const auto* left = dsp.delayLeft.buffer.data();
        const auto* right = dsp.delayRight.buffer.data();
        for (const int choice : {3, 1, 0, 2, 3, 0})
        {
            setValue (*processor, "Oversampling", float (choice));
            runBlock (*processor);
            const auto size = static_cast<std::size_t> (std::ceil (2.0 * rate * (1 << choice)));
            EXPECT_EQ (dsp.delayLeft.buffer.size(), size) << choice;
            EXPECT_EQ (dsp.delayLeft.buffer.data(), left) << choice;
            EXPECT_EQ (dsp.delayRight.buffer.data(), right) << choice;
        }
    }
}

// Controls, state restores and oversampling changes from the message thread,
// tempo changes from the host's play head: every update() and process() of
// the DSP object runs on the audio thread, one at a time.
TEST (TapeEchoProcessor, UpdateRunsOnlyOnTheAudioThread)
{
    auto processor = std::make_unique<Processor> ("kvTapeEcho");
    PlayHead playHead;
    processor->setPlayHead (&playHead);
    setValue (*processor, "Sync", 1.0f);
    processor->prepareToPlay (48000.0, 64);
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    auto& dsp = dspOf (*processor);

    std::atomic<bool> stop{false}, allFinite{true};
    std::atomic<int> blocks{0};
    std::thread audio (
        [&]
        {
            dsp.audioThread = std::this_thread::get_id();
            dsp.watching = true;
            juce::AudioBuffer<float> buffer (3, 64);
            juce::MidiBuffer midi;
            juce::Random random (3);
            while (!stop.load())
            {
                for (int c = 0; c < buffer.getNumChannels(); ++c)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        buffer.setSample (c, i, random.nextFloat() - 0.5f);
                if (blocks % 5 == 0)
                    playHead.bpm = 60.0 + random.nextInt (120);
                processor->processBlock (buffer, midi);
                for (int c = 0; c < 2; ++c)
                    if (!std::isfinite (buffer.getMagnitude (c, 0, buffer.getNumSamples())))
                        allFinite = false;
                ++blocks;
            }
        });
    while (!dsp.watching.load())
        std::this_thread::yield();

    juce::Random random (4);
    for (int step = 0; step < 1500; ++step)
    {
        setValue (*processor, "Time_Left", 20.0f + random.nextFloat() * 1980.0f);
        setValue (*processor, "Feedback", random.nextFloat() * 200.0f);
        setValue (*processor, "Subdev_L", float (random.nextInt (6)));
        if (step % 10 == 0)
            setValue (*processor, "Link", float (random.nextInt (2)));
        if (step % 50 == 0)
            setValue (*processor, "Oversampling", float (random.nextInt (4)));
        if (step % 70 == 0)
            processor->setStateInformation (state.getData(), int (state.getSize()));
        std::this_thread::yield();
    }
    while (blocks.load() < 200)
        std::this_thread::yield();
    stop = true;
    audio.join();
    processor->setPlayHead (nullptr);

    EXPECT_TRUE (allFinite.load());
    EXPECT_GT (dsp.tempoChanges.load(), 10);
    EXPECT_GT (dsp.updates.load(), dsp.tempoChanges.load());
    EXPECT_EQ (dsp.offThread.load(), 0);
    EXPECT_EQ (dsp.overlaps.load(), 0);
}

// The host's tempo reaches the synchronised times at the next block, and only
// while "Sync" is on.
TEST (TapeEchoProcessor, TheHostTempoMovesTheSynchronisedTimes)
{
    auto processor = std::make_unique<Processor> ("kvTapeEcho");
    PlayHead playHead;
    processor->setPlayHead (&playHead);
    setValue (*processor, "Sync", 1.0f);
    setValue (*processor, "Subdev_L", 0.0f); // half
    processor->prepareToPlay (48000.0, 64);
    auto& dsp = dspOf (*processor);
    runBlock (*processor);
    EXPECT_FLOAT_EQ (dsp.timeLeft, 1000.0f);
    playHead.bpm = 90.0;
    runBlock (*processor);
    EXPECT_FLOAT_EQ (dsp.timeLeft, 60.0f / 90.0f * 2.0f * 1000.0f);
    EXPECT_EQ (dsp.delayLeft.delayMs, dsp.timeLeft);
    EXPECT_EQ (dsp.delayRight.delayMs, dsp.timeLeft); // linked, no offset

    setValue (*processor, "Sync", 0.0f);
    setValue (*processor, "Time_Left", 250.0f);
    runBlock (*processor);
    playHead.bpm = 100.0;
    runBlock (*processor);
    EXPECT_FLOAT_EQ (dsp.timeLeft, 250.0f);
    processor->setPlayHead (nullptr);
}
