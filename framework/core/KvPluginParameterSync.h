#pragma once

#include "core/Plugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

namespace Zorv
{
// Carries host parameter values into the DSP variables their records point at.
//
// Every parameter change, from host automation, the editor's attachments or a
// state restore, lands in the parameter's own atomic value; pull() runs on the
// audio thread at the start of each block and copies what changed into the DSP
// object, which therefore is written by one thread only. Non-finite values are
// never copied.
class ParameterSync
{
public:
    ParameterSync (juce::AudioProcessorValueTreeState& state, Plugin& plugin);

    // Copies changed values into their variables; true when any variable changed.
    bool pull() noexcept;

private:
    struct Binding
    {
        std::atomic<float>* value = nullptr;
        float* floatTarget = nullptr;
        bool* boolTarget = nullptr;
        int* intTarget = nullptr;
        float applied;
    };

    struct RadioBinding
    {
        std::vector<std::atomic<float>*> options;
        int* target = nullptr;
        int applied = -1;
    };

    void bind (juce::AudioProcessorValueTreeState& state, const std::string& id, Binding binding);

    std::vector<Binding> bindings;
    std::vector<RadioBinding> radios;
};
} // namespace Zorv
