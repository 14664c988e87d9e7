#pragma once

#include "core/Plugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

namespace Zorv
{
// Keeps the "rb" parameters of each radio-button set exclusive, whoever
// writes them and on whichever thread: the option turned on last is the one
// left on, so what plays, what the editor shows and what is saved agree
// however host writes, clicks and layout passes interleave. An option turned
// off changes no other, so with none on the first plays, as after a restore
// without any. A restore is taken whole, then made exclusive on the last
// option it has on.
class RadioChoices : private juce::AudioProcessorParameter::Listener
{
public:
    RadioChoices (juce::AudioProcessorValueTreeState& state, const Plugin& plugin);
    ~RadioChoices() override;

    // Around a state restore: the restored values are taken as they are and
    // made exclusive once all are in.
    void beginRestore() noexcept;
    void endRestore();

private:
    struct Set
    {
        std::vector<juce::AudioProcessorParameter*> options;
        std::atomic<int> latest{-1}; // the option turned on last, whose writes go on
    };

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    static bool isOn (const juce::AudioProcessorParameter& p) { return p.getValue() >= 0.5f; }
    static void write (juce::AudioProcessorParameter& p, bool on);
    void choose (Set& set, int option);

    std::vector<std::unique_ptr<Set>> sets;
    std::atomic<bool> restoring{false};
};
} // namespace Zorv
