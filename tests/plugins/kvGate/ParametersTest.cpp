#include "GateHost.h"
#include "kvGate.h"

#include "ParameterTable.h"
#include "core/KvPluginAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using ParameterTable::Kind;

namespace
{
// Every host parameter of the gate in creation order; the version hint of
// each is its position counted from 1.
const ParameterTable::Table expectedParameters = {
    {"Threshold", Kind::Float, -60, 0, 0},
    {"Range", Kind::Float, -60, -0.0f, 0},
    {"Attack", Kind::Float, 0.01f, 100, 0.1f},
    {"Hold", Kind::Float, 0.01f, 1000, 50},
    {"Release", Kind::Float, 10, 1000, 200},
    {"SC_HPF", Kind::Float, 20, 20000, 20},
    {"SC_LPF", Kind::Float, 20, 20000, 20000},
    {"Xover", Kind::Float, 200, 20000, 2000},
    {"HF_Hold", Kind::Float, 0.1f, 1000, 50},
    {"HF_Release", Kind::Float, 0.1f, 1000, 200},
    {"Ignore_Sens", Kind::Float, -80, 0, 0},
    {"Lookahead", Kind::Float, 0, 10, 0},
    {"SC_Listen", Kind::Bool, 0, 1, 0},
    {"Dual_Band", Kind::Bool, 0, 1, 0},
    {"Bypass", Kind::Bool, 0, 1, 0},
    {"UI_Scale", Kind::Choice, 0, 6, 2},
    {"Theme", Kind::Choice, 0, 1, 0},
    {"Oversampling", Kind::Choice, 0, 3, 0},
    {"rb:Side_Chain:Internal", Kind::Bool, 0, 1, 1},
    {"rb:Side_Chain:External", Kind::Bool, 0, 1, 0},
    {"rb:Side_Chain:Ignore", Kind::Bool, 0, 1, 0},
};

// The DSP object is too big for the stack.
std::unique_ptr<kvGate> makeGate()
{
    return std::make_unique<kvGate>();
}

const Zorv::KnobSpec* findKnob (const kvGate& gate, const std::string& name)
{
    for (auto* row : {&gate.knobs, &gate.smallKnobs})
        for (auto& knob : *row)
            if (knob.name == name)
                return &knob;
    return nullptr;
}
} // namespace

TEST (GateParameters, TheBundleShowsEveryParameterInOrderWithItsRangeAndDefault)
{
    ParameterTable::expectBundleShows (KVGATE_BUNDLE, "kvGate", "Fx|Dynamics", expectedParameters);
}

TEST (GateParameters, IdentifiersStepsAndVersionHintsFollowTheRecords)
{
    const auto processor = std::make_unique<KvPluginInstance<kvGate>> ("kvGate");
    const auto& parameters = processor->getParameters();
    ParameterTable::expectRecords (parameters, expectedParameters);
}

TEST (GateParameters, KnobRecordsCarryTheirUnitsCentresAndStartingActivity)
{
    const auto gate = makeGate();
    struct Knob
    {
        std::string name, unit;
        float centre;
        bool logScale, active;
    };
    const float logCentre = std::sqrt (20.0f * 20000.0f);
    const std::vector<Knob> expected = {
        {"Threshold", " dB", 0, false, true},     {"Range", " dB", 0, false, true},
        {"Attack", " ms", 10, false, true},       {"Hold", " ms", 100, false, true},
        {"Release", " ms", 100, false, true},     {"SC HPF", " Hz", logCentre, true, true},
        {"SC LPF", " Hz", logCentre, true, true}, {"Xover", " Hz", 2000, true, false},
        {"HF Hold", " ms", 100, false, false},    {"HF Release", " ms", 100, false, false},
        {"Ignore Sens", " dB", 0, false, false},  {"Lookahead", " ms", 0, false, true},
    };
    ASSERT_EQ (gate->knobs.size(), 5u);
    ASSERT_EQ (gate->knobs.size() + gate->smallKnobs.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& knob = i < 5 ? gate->knobs[i] : gate->smallKnobs[i - 5];
        SCOPED_TRACE (expected[i].name);
        EXPECT_EQ (knob.name, expected[i].name);
        EXPECT_EQ (knob.unit, expected[i].unit);
        EXPECT_FLOAT_EQ (knob.centre, expected[i].centre);
        EXPECT_EQ (knob.logScale, expected[i].logScale);
        EXPECT_EQ (bool (knob.active), expected[i].active);
    }
    EXPECT_TRUE (std::signbit (gate->knobs[1].max)); // the range ends at -0 dB

    struct Meter
    {
        std::string name;
        bool gainReduction, showScale, showRms;
    };
    const std::vector<Meter> meters = {{"IN", false, false, true},
                                       {"OUT", false, true, true},
                                       {"GR", true, false, false},
                                       {"HF GR", true, true, false}};
    ASSERT_EQ (gate->meters.size(), meters.size());
    for (size_t i = 0; i < meters.size(); ++i)
    {
        SCOPED_TRACE (meters[i].name);
        const auto& m = gate->meters[i];
        EXPECT_EQ (m.name, meters[i].name);
        EXPECT_EQ (m.gainReduction, meters[i].gainReduction);
        EXPECT_EQ (m.showScale, meters[i].showScale);
        EXPECT_EQ (m.showRms, meters[i].showRms);
        EXPECT_EQ (m.topDb, 0.0f);
        EXPECT_EQ (m.bottomDb, -36.0f);
        EXPECT_EQ (m.releaseTime, 0.25f);
        EXPECT_EQ (m.holdTime, 2.0f);
    }
}

// "Dual Band" enables its three knobs together, "Ignore" its sensitivity.
TEST (GateParameters, ModesEnableTheirKnobs)
{
    const auto gate = makeGate();
    gate->reset (48000.0f);
    const auto active = [&] (const char* name) { return bool (findKnob (*gate, name)->active); };
    for (bool dualBand : {true, false})
        for (int mode :
             {kvGate::internalMode, kvGate::externalMode, kvGate::ignoreMode, kvGate::internalMode})
        {
            SCOPED_TRACE (std::to_string (dualBand) + " " + std::to_string (mode));
            gate->dualBand = dualBand;
            gate->sideChainMode = mode;
            gate->uiDirty = false;
            gate->update();
            EXPECT_EQ (active ("Xover"), dualBand);
            EXPECT_EQ (active ("HF Hold"), dualBand);
            EXPECT_EQ (active ("HF Release"), dualBand);
            EXPECT_EQ (active ("Ignore Sens"), mode == kvGate::ignoreMode);
            EXPECT_TRUE (gate->uiDirty);
            for (const char* name :
                 {"Threshold", "Range", "Attack", "Hold", "Release", "SC HPF", "SC LPF", "Lookahead"})
                EXPECT_TRUE (active (name)) << name;
        }
}

// The high band never holds or releases longer than the broadband gate, but
// that limit lives in its side chain: the knobs keep what the user set, so a
// longer "Hold" later lets the high band hold as long as "HF Hold" says.
TEST (GateParameters, TheHighBandTimesAreLimitedInTheSideChainOnly)
{
    const auto gate = makeGate();
    gate->reset (48000.0f);
    gate->hfHoldMs = 500.0f;
    gate->hfReleaseMs = 700.0f;
    gate->gateSc.holdMs = 50.0f;
    gate->gateSc.releaseMs = 100.0f;
    gate->update();
    EXPECT_EQ (gate->hfGateSc.holdMs, 50.0f);
    EXPECT_EQ (gate->hfGateSc.releaseMs, 100.0f);
    EXPECT_EQ (gate->hfGateSc.holdSamples, 2400);
    EXPECT_EQ (gate->hfHoldMs, 500.0f);
    EXPECT_EQ (gate->hfReleaseMs, 700.0f);
    EXPECT_EQ (*findKnob (*gate, "HF Hold")->target, 500.0f);
    EXPECT_EQ (*findKnob (*gate, "HF Release")->target, 700.0f);

    gate->gateSc.holdMs = 1000.0f;
    gate->gateSc.releaseMs = 1000.0f;
    gate->update();
    EXPECT_EQ (gate->hfGateSc.holdMs, 500.0f);
    EXPECT_EQ (gate->hfGateSc.releaseMs, 700.0f);
    EXPECT_EQ (gate->hfGateSc.holdSamples, 24000);
}

// The same through the bundle: "HF Hold" 500 ms under a 50 ms "Hold" sounds
// like "HF Hold" 50 ms, and once "Hold" rises to 1000 ms like "HF Hold" 500 ms,
// bit for bit; the control keeps "HF Hold" at 50 ms and sounds different.
TEST (GateParameters, AHighBandHoldLongerThanTheHoldTakesEffectOnceTheHoldAllowsIt)
{
    const double rate = 48000.0;
    const int length = int (2.0 * rate), change = 40; // the block of the change
    const auto in = GateHost::makeAudio (2, length, rate,
                                         [=] (int, int i)
                                         {
                                             // 50 ms bursts every 300 ms over a tone 20 dB below the
                                             // threshold.
                                             return float ((i % 14400 < 2400 ? 0.5 : 0.003) *
                                                           std::sin (2.0 * M_PI * 10000.0 * i / rate));
                                         });
    const auto renderWith = [&] (double hfHoldBefore, bool raiseHfHold)
    {
        GateHost::Options options;
        options.settings = {{"Dual_Band", 1.0},       {"Threshold", -30.0}, {"Range", -40.0},
                            {"Hold", 50.0},           {"Release", 200.0},   {"HF_Release", 20.0},
                            {"HF_Hold", hfHoldBefore}};
        options.timedSettings = {{change, {"Hold", 1000.0}}};
        if (raiseHfHold)
            options.timedSettings.push_back ({change, {"HF_Hold", 500.0}});
        return GateHost::render (in, options);
    };
    const auto longHfHold = renderWith (500.0, false);
    const auto raised = renderWith (50.0, true);
    const auto shortHfHold = renderWith (50.0, false);
    ASSERT_EQ (longHfHold.audio.samples.getNumSamples(), length);
    int differences = 0;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < length; ++i)
        {
            ASSERT_EQ (longHfHold.audio.samples.getSample (channel, i),
                       raised.audio.samples.getSample (channel, i))
                << i;
            differences += longHfHold.audio.samples.getSample (channel, i) !=
                           shortHfHold.audio.samples.getSample (channel, i);
        }
    EXPECT_GT (differences, length / 4);
}

// Meter feeds, through the processor as the editor reads them: "GR" the
// broadband gain, "HF GR" the high band's in the dual-band mode and the
// broadband gain otherwise; "GR" reads 1 when bypassed.
TEST (GateParameters, MetersShowTheGainsOfTheBands)
{
    const auto processor = std::make_unique<KvPluginInstance<kvGate>> ("kvGate");
    const auto set = [&] (const char* id, float value)
    {
        auto* p = processor->valueTreeState.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    };
    set ("Threshold", -30.0f);
    set ("Range", -40.0f);
    set ("Hold", 1000.0f);
    set ("HF_Hold", 10.0f);
    set ("HF_Release", 20.0f);
    processor->prepareToPlay (48000.0, 512);

    // Stereo main bus and the mono side chain.
    juce::AudioBuffer<float> buffer (3, 480);
    juce::MidiBuffer midi;
    const auto run = [&] (float amplitude, int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            for (int c = 0; c < 3; ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (c, i, c < 2 ? amplitude : 0.0f);
            processor->processBlock (buffer, midi);
        }
    };
    auto& dsp = processor->plugin;
    const auto take = [&] (std::size_t meter) { return dsp.takePeakLevel (meter); };

    run (0.0f, 100); // closed at the range
    take (2);
    take (3);
    run (0.0f, 1);
    const auto closed = take (2);
    EXPECT_NEAR (20.0 * std::log10 (closed.left), -40.0, 0.01);
    EXPECT_EQ (closed.left, closed.right);
    EXPECT_EQ (take (3).left, closed.left);

    set ("Dual_Band", 1.0f);
    run (0.5f, 10); // open
    run (0.0f, 10); // 100 ms later: the high band has closed, the broadband gate still holds
    take (2);
    take (3);
    run (0.0f, 1);
    EXPECT_NEAR (take (2).left, 1.0f, 1e-4f);
    EXPECT_NEAR (20.0 * std::log10 (take (3).left), -40.0, 0.05);

    set ("Bypass", 1.0f);
    run (0.0f, 1);
    take (2);
    run (0.0f, 1);
    EXPECT_EQ (take (2).left, 1.0f);
}
