/*
 * Opens and closes a plug-in's editor over and over while two Worker threads run alongside: one
 * sets every parameter to random values, and the other processes noise blocks through the shared
 * renderer. Each cycle shows the editor and pumps messages, deletes it, and pumps again with the
 * workers still running. It then stops both workers and pumps once more before the next cycle. The
 * change and block counters are atomic because the workers add to them while the main thread reads
 * the totals at the end.
 */
#include "host/cli/EditorStress.h"

#include "host/BlockRenderer.h"
#include "host/HostedPlugin.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <thread>

namespace Zorv::Host
{
namespace
{
constexpr int openMilliseconds = 150; // the editor shown while everything runs
constexpr int afterMilliseconds = 50; // automation and audio on past the close
constexpr int blockSize = 512;

// Runs body over and over on a thread of its own until stopped.
class Worker
{
public:
    template <typename Body>
    explicit Worker (Body body)
        : thread (
              [this, body]() mutable
              {
                  // stopped is declared before thread, so it is initialised before the thread
                  // starts reading it. The flag is checked only between runs of body, so stop
                  // waits for the current run to finish.
                  while (!stopped.load())
                      body();
              })
    {
    }
    ~Worker() { stop(); }

    void stop()
    {
        stopped = true;
        // joinable is false after the first join, so a second stop, such as the destructor's after
        // an explicit stop, does nothing.
        if (thread.joinable())
            thread.join();
    }

private:
    std::atomic<bool> stopped{false};
    std::thread thread;
};

std::unique_ptr<juce::AudioProcessorEditor> openEditor (juce::AudioPluginInstance& instance)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
    if (editor != nullptr)
    {
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible (true);
    }
    return editor;
}
} // namespace

std::optional<EditorStressFigures> stressEditor (HostedPlugin& plugin, BlockRenderer& renderer, int cycles,
                                                 juce::String& error)
{
    auto& instance = plugin.instance();
    const auto parameters = instance.getParameters();
    EditorStressFigures figures;
    figures.parameters = parameters.size();

    // The buffer is sized once for the renderer's channel count and reused by the audio worker in
    // every cycle.
    juce::AudioBuffer<float> noise (renderer.channels(), blockSize);
    std::atomic<juce::int64> changes{0}, blocks{0};
    // Fixed seeds give the same value sequences on every run, and each Random is used by one
    // worker only.
    juce::Random automationRandom (1), audioRandom (2);

    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        auto editor = openEditor (instance);
        // If a later cycle finds no editor, the whole run fails and the earlier cycles' figures
        // are dropped.
        if (editor == nullptr)
        {
            error = "the plug-in has no editor";
            return std::nullopt;
        }

        Worker automation (
            [&]
            {
                for (auto* parameter : parameters)
                {
                    parameter->beginChangeGesture();
                    parameter->setValueNotifyingHost (automationRandom.nextFloat());
                    parameter->endChangeGesture();
                    ++changes;
                }
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            });
        Worker audio (
            [&]
            {
                for (int channel = 0; channel < noise.getNumChannels(); ++channel)
                    for (int i = 0; i < blockSize; ++i)
                        noise.setSample (channel, i, audioRandom.nextFloat() - 0.5f);
                renderer.process (noise, nullptr);
                ++blocks;
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            });

        pumpMessages (openMilliseconds);
        // Deleting the editor detaches the plug-in's view before its window goes.
        editor.reset();
        pumpMessages (afterMilliseconds);
        // Both workers stop before the next cycle opens an editor, and before the locals they
        // capture by reference go out of scope.
        automation.stop();
        audio.stop();
        pumpMessages (afterMilliseconds); // what the last changes queued
        ++figures.cycles;
    }
    figures.parameterChanges = changes.load();
    figures.blocks = blocks.load();
    return figures;
}
} // namespace Zorv::Host
