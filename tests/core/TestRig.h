/*
 * Defines a DSP object with one control of every kind plus a processor wrapper that gives tests
 * direct access to it. testRig's constructor registers each field as a knob, toggle, drop-down,
 * radio set or toggle set. The processor turns these into parameters whose values it writes back
 * into the fields. process, update, reset and onTempoChanged only count calls and record what they
 * were given. The wrapper sets parameters by their plain-range value, and it runs an empty block
 * so that pending changes reach the object.
 */
#pragma once

#include "core/KvPluginAudioProcessor.h"

#include <vector>

// A DSP class with one record of every kind, which shows what the processor
// hands it: the samples, side-chain values, rates and tempo changes.
class testRig : public Zorv::Plugin
{
public:
    static constexpr bool takesSideChain = true;

    testRig()
    {
        knobGroups.push_back ({"Low Mid",
                               {{&groupGain, "Gain", " dB", -12.0f, 12.0f},
                                {nullptr, "Q", "", 0.1f, 10.0f, 0.0f, false, true, 1.0f}}});
        knobs.push_back ({&threshold, "Threshold", " dB", -60.0f, 0.0f});
        knobs.push_back ({}); // a spacer
        knobs.push_back ({&frequency, "SC HPF", " Hz", 20.0f, 20000.0f, 0.0f, true});
        smallKnobs.push_back ({&makeUp, "Make Up", " dB", 0.0f, 24.0f});
        toggles.push_back ({&listen, "SC Listen"});
        dropDowns.push_back ({&detector, "Detector", {"Peak", "RMS"}});
        radioButtonSets.push_back ({&mode, "Mode", {"Wideband", "Shelf", "Bell"}});
        toggleSets.push_back ({"Solo", {{&soloLow, "Low"}, {&soloHigh, "High"}}});
        // This comes after every list has been filled.
        finaliseSpecs();
    }

    Zorv::Stereo<float> process (Zorv::Stereo<float> x) override
    {
        ++processCalls;
        lastInput = x;
        // sideChainSample is an inherited member set by the processor, and this copies it for
        // tests to inspect.
        lastSideChain = sideChainSample;
        return x * gain;
    }

    void update() override { ++updates; }
    void reset (float rate) override
    {
        sampleRate = rate;
        // Each reset appends its rate, so tests can count resets and read the latest rate with
        // resetRates.back().
        resetRates.push_back (rate);
        // Reset also calls update, so the update count rises with every reset.
        update();
    }
    void onTempoChanged() override { ++tempoChanges; }

    float groupGain = 0.0f, threshold = -20.0f, frequency = 100.0f, makeUp = 0.0f;
    bool listen = false, soloLow = false, soloHigh = true;
    int detector = 0, mode = 2;

    float gain = 1.0f;
    long processCalls = 0;
    int updates = 0, tempoChanges = 0;
    Zorv::Stereo<float> lastInput;
    float lastSideChain = 0.0f;
    std::vector<float> resetRates;
};

// Gives tests the DSP object next to the processor.
struct TestRigProcessor : KvPluginInstance<testRig>
{
    TestRigProcessor() : KvPluginInstance<testRig> ("testRig") {}
    testRig& rig() { return static_cast<testRig&> (plugin); }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* p = valueTreeState.getParameter (id);
        jassert (p != nullptr);
        return *p;
    }
    void setValue (const juce::String& id, float value)
    {
        auto& p = parameter (id);
        // The value is given in the parameter's own range and converted to 0 to 1 through that
        // range before it is sent to the host.
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }
    // Parameter changes reach the DSP object at the start of the next block.
    void applyChanges()
    {
        // A buffer with zero samples lets processBlock do its start-of-block work without
        // processing any audio.
        juce::AudioBuffer<float> empty (3, 0);
        juce::MidiBuffer midi;
        processBlock (empty, midi);
    }
};
