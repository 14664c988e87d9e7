#pragma once

#include "core/KvPluginAudioProcessor.h"
#include "core/Names.h"
#include "ui/KvPluginAudioProcessorEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

// A DSP class with a control of every kind the editor builds, except knob
// groups (a grid beside group columns gets only what the groups leave).
class uiRig : public Zorv::Plugin
{
public:
    uiRig()
    {
        knobs.push_back ({&threshold, "Threshold", " dB", -60.0f, 0.0f});
        knobs.push_back ({}); // a spacer
        knobs.push_back ({&frequency, "SC HPF", " Hz", 20.0f, 2000.0f, 200.0f});
        smallKnobs.push_back ({&makeUp, "Make Up", " dB", 0.0f, 24.0f});
        smallKnobs.push_back ({&boost, "SC_Boost_Gain", " dB", 0.0f, 24.0f});
        toggles.push_back ({&listen, "SC Listen"});
        toggles.push_back ({nullptr, "Unused"}); // no target: an empty cell
        dropDowns.push_back ({&detector, "Detector", {"Peak", "RMS", "Hybrid"}});
        radioButtonSets.push_back ({&mode, "Mode", {"Wideband", "Shelf", "Bell"}});
        toggleSets.push_back ({"Solo", {{&soloLow, "Low"}, {&soloHigh, "High"}}});
        finaliseSpecs();
    }

    Zorv::Stereo<float> process (Zorv::Stereo<float> x) override { return x; }
    void update() override { ++updates; }
    void reset (float rate) override
    {
        sampleRate = rate;
        update();
    }

    float threshold = -20.0f, frequency = 100.0f, makeUp = 0.0f, boost = 6.0f;
    bool listen = false, soloLow = false, soloHigh = true;
    int detector = 0, mode = 2;
    int updates = 0;
};

// Two knob groups, one of five members, so both are laid out in two columns.
class groupRig : public Zorv::Plugin
{
public:
    groupRig()
    {
        knobGroups.push_back ({"Low",
                               {{&low[0], "Gain", " dB", -12.0f, 12.0f},
                                {&low[1], "Freq", " Hz", 20.0f, 2000.0f, 200.0f},
                                {&low[2], "Q", "", 0.1f, 10.0f},
                                {&low[3], "Attack", " ms", 1.0f, 100.0f},
                                {&low[4], "Release", " ms", 10.0f, 1000.0f}}});
        knobGroups.push_back (
            {"High", {{&high[0], "Gain", " dB", -12.0f, 12.0f}, {&high[1], "Freq", " Hz", 20.0f, 2000.0f}}});
        finaliseSpecs();
    }

    Zorv::Stereo<float> process (Zorv::Stereo<float> x) override { return x; }

    float low[5] = {0.0f, 100.0f, 1.0f, 10.0f, 100.0f};
    float high[2] = {0.0f, 1000.0f};
};

// The two standard meters and two gain-reduction meters, fed from process().
class meterRig : public Zorv::Plugin
{
public:
    meterRig()
    {
        knobs.push_back ({&gain, "Gain", "", 0.0f, 1.0f});
        meters.push_back ({"GR", 0.0f, -36.0f, true, true, 0.25f, 2.0f, false});
        meters.push_back ({"GR 2", 0.0f, -36.0f, true, false, 0.25f, 2.0f, false});
        finaliseSpecs();
    }

    Zorv::Stereo<float> process (Zorv::Stereo<float> x) override
    {
        updatePeakLevel (0, x);
        return updatePeakLevel (1, x);
    }

    float gain = 1.0f;
};

// n main knobs within the default 3 x 6 grid.
class manyKnobsRig : public Zorv::Plugin
{
public:
    explicit manyKnobsRig (size_t n = 19) : values (n, 0.5f)
    {
        for (size_t i = 0; i < n; ++i)
            knobs.push_back ({&values[i], "Knob " + std::to_string (i), "", 0.0f, 1.0f});
        finaliseSpecs();
    }

    Zorv::Stereo<float> process (Zorv::Stereo<float> x) override { return x; }

    std::vector<float> values;
};

// A processor of DSP class Dsp with the helpers the editor tests use.
template <typename Dsp>
struct RigProcessor : KvPluginInstance<Dsp>
{
    RigProcessor() : KvPluginInstance<Dsp> ("testRig") {}

    Dsp& dsp() { return static_cast<Dsp&> (this->plugin); }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* p = this->valueTreeState.getParameter (id);
        if (p == nullptr)
            throw std::runtime_error ("no parameter " + id.toStdString());
        return *p;
    }
    float value (const juce::String& id)
    {
        return parameter (id).convertFrom0to1 (parameter (id).getValue());
    }
    // A host change on the message thread.
    void setValue (const juce::String& id, float value)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }
    // Parameter changes reach the DSP object at the start of the next block.
    void applyChanges()
    {
        juce::AudioBuffer<float> empty (3, 0);
        juce::MidiBuffer midi;
        this->processBlock (empty, midi);
    }

    std::unique_ptr<KvPluginAudioProcessorEditor> openEditor()
    {
        return std::unique_ptr<KvPluginAudioProcessorEditor> (
            static_cast<KvPluginAudioProcessorEditor*> (this->createEditor()));
    }
};

// Runs the message loop until the posted messages (clicks, change messages) are handled.
inline void dispatchMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

// A click as the user's: posted to the message loop and handled there.
inline void click (juce::Button& button)
{
    button.triggerClick();
    dispatchMessages();
}

// The processor's choice of a radio set: the last option that is on, else the first.
template <typename P>
int radioChoice (P& processor, const Zorv::OptionsSpec& set)
{
    int chosen = 0;
    for (size_t i = 0; i < set.options.size(); ++i)
        if (processor.parameter (Zorv::mangleName ("rb", set.name, set.options[i])).getValue() >= 0.5f)
            chosen = static_cast<int> (i);
    return chosen;
}
