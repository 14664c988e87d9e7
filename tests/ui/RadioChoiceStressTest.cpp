// A radio-button choice set by the host while other parameters are automated
// from a second thread, audio runs on a third and the editor, open on the
// message thread, lays itself out: whatever the interleaving, the option the
// host set last is the one the DSP object plays, the editor shows and the
// saved state holds; with the editor closed too.

#include "UiRigs.h"

#if ZORV_UI_TESTS_HAVE_PLUGINS
#include "kvCompressor/kvCompressor.h"
#include "kvDynamicEq/kvDynamicEq.h"
#endif

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr int rounds = 60;
constexpr int choicesPerRound = 6;

template <typename Dsp>
struct StressedProcessor : RigProcessor<Dsp>
{
    juce::AudioProcessorParameter& option (size_t set, size_t i)
    {
        const auto& record = this->plugin.radioButtonSets[set];
        return this->parameter (Zorv::mangleName ("rb", record.name, record.options[i]));
    }
    std::vector<juce::AudioProcessorParameter*> automated()
    {
        std::vector<juce::AudioProcessorParameter*> result;
        for (auto* p : this->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                if (!ranged->getParameterID().startsWith ("rb") && ranged->getParameterID() != "UI_Scale" &&
                    ranged->getParameterID() != "Theme" && ranged->getParameterID() != "Oversampling")
                    result.push_back (p);
        return result;
    }
};

// One host: a choice is the new option turned on, with the old one turned
// off before, after or not at all, as hosts variously do.
void hostChooses (juce::AudioProcessorParameter& oldOption, juce::AudioProcessorParameter& newOption,
                  int order)
{
    if (order == 1)
        oldOption.setValueNotifyingHost (0.0f);
    newOption.setValueNotifyingHost (1.0f);
    if (order == 2)
        oldOption.setValueNotifyingHost (0.0f);
}

template <typename Dsp>
void stressRadioSet (size_t set, bool withEditor = true)
{
    StressedProcessor<Dsp> processor;
    processor.prepareToPlay (48000.0, 64);
    auto editor = withEditor ? processor.openEditor() : nullptr;
    const auto& record = processor.plugin.radioButtonSets[set];
    const auto options = record.options.size();
    ASSERT_GE (options, 2u);
    const auto automated = processor.automated();

    std::atomic<bool> running{true};
    std::thread automation (
        [&]
        {
            std::mt19937 random (1);
            std::uniform_real_distribution<float> value (0.0f, 1.0f);
            while (running.load())
                for (auto* p : automated)
                    p->setValueNotifyingHost (value (random));
        });
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> block (3, 64);
            juce::MidiBuffer midi;
            std::mt19937 random (2);
            std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
            while (running.load())
            {
                for (int c = 0; c < block.getNumChannels(); ++c)
                    for (int i = 0; i < block.getNumSamples(); ++i)
                        block.setSample (c, i, noise (random));
                processor.processBlock (block, midi);
            }
        });

    std::mt19937 random (3);
    int chosen = processor.plugin.radioButtonSets[set].defaultIndex;
    int lost = 0;
    for (int round = 0; round < rounds; ++round)
    {
        std::vector<int> sequence, orders;
        for (int c = 0, previous = chosen; c < choicesPerRound; ++c)
        {
            int next = static_cast<int> (random() % (options - 1));
            next += next >= previous ? 1 : 0;
            sequence.push_back (next);
            orders.push_back (static_cast<int> (random() % 3));
            previous = next;
        }
        std::atomic<bool> hostDone{false};
        std::thread host (
            [&]
            {
                int previous = chosen;
                for (size_t c = 0; c < sequence.size(); ++c)
                {
                    hostChooses (processor.option (set, static_cast<size_t> (previous)),
                                 processor.option (set, static_cast<size_t> (sequence[c])), orders[c]);
                    previous = sequence[c];
                    std::this_thread::yield();
                }
                hostDone = true;
            });
        // Layout passes among the host's calls and the messages they post.
        while (!hostDone.load())
        {
            if (editor != nullptr)
                editor->resized();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }
        host.join();
        chosen = sequence.back();
        dispatchMessages();
        if (editor != nullptr)
            editor->resized();
        dispatchMessages();

        std::vector<bool> expected (options, false), parameters, shown;
        expected[static_cast<size_t> (chosen)] = true;
        for (size_t i = 0; i < options; ++i)
        {
            parameters.push_back (processor.option (set, i).getValue() >= 0.5f);
            shown.push_back (editor != nullptr ? editor->radioSetControls[set]->toggles[i]->getToggleState()
                                               : parameters.back());
        }
        lost += parameters != expected ? 1 : 0;
        EXPECT_EQ (parameters, expected) << "round " << round;
        EXPECT_EQ (shown, expected) << "round " << round;
        if (parameters != expected)
            break;
    }
    running = false;
    automation.join();
    audio.join();
    EXPECT_EQ (lost, 0);

    // In force and saved: the DSP variable after the next block, and a fresh
    // instance restored from the state.
    processor.applyChanges();
    EXPECT_EQ (*record.target, chosen);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    StressedProcessor<Dsp> restored;
    restored.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    restored.applyChanges();
    EXPECT_EQ (*restored.plugin.radioButtonSets[set].target, chosen);
    for (size_t i = 0; i < options; ++i)
        EXPECT_EQ (restored.option (set, i).getValue() >= 0.5f, static_cast<int> (i) == chosen) << i;
}

TEST (RadioChoiceStress, HostChoiceHoldsAgainstAutomationAudioAndLayout)
{
    stressRadioSet<uiRig> (0);
}

TEST (RadioChoiceStress, HostChoiceHoldsWithTheEditorClosed)
{
    stressRadioSet<uiRig> (0, false);
}

#if ZORV_UI_TESTS_HAVE_PLUGINS
TEST (RadioChoiceStress, CompressorSideChain)
{
    stressRadioSet<kvCompressor> (2);
}

TEST (RadioChoiceStress, DynamicEqAttackRelease)
{
    stressRadioSet<kvDynamicEq> (0);
}
#endif
} // namespace
