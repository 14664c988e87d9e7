/*
 * Checks the parameters and the processor answers that the levelDemo plug-in and TestRigProcessor
 * give a host. expectLayout walks the processor's parameter list in order against a table of
 * expected records, so each table lists parameters in creation order, with version hints counting
 * up from 1. Further tests check the choice strings and value snapping of single parameters, the
 * program and MIDI answers, and which bus layouts are accepted.
 */
#include "TestRig.h"
#include "levelDemo/levelDemo.h"

#include <gtest/gtest.h>

namespace
{
// One expected parameter: its ID, which must also be its name, its version hint, and its
// plain-value range and default.
struct Expected
{
    const char* id;
    int version;
    float min, max, defaultValue;
};

// Fails at once if the counts differ, so the indexed loop never reads past the table; the
// dynamic_cast to a reference throws std::bad_cast for a parameter that is not ranged.
void expectLayout (juce::AudioProcessor& processor, const std::vector<Expected>& expected)
{
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), int (expected.size()));
    for (int i = 0; i < parameters.size(); ++i)
    {
        auto& p = dynamic_cast<juce::RangedAudioParameter&> (*parameters[i]);
        const auto& e = expected[size_t (i)];
        SCOPED_TRACE (e.id);
        EXPECT_EQ (p.paramID, e.id);
        EXPECT_EQ (p.getName (100), e.id);
        EXPECT_EQ (p.getVersionHint(), e.version);
        EXPECT_EQ (p.getNormalisableRange().start, e.min);
        EXPECT_EQ (p.getNormalisableRange().end, e.max);
        // The default is held normalised, so it is mapped back into the plain range before
        // comparing; for example, the 0 dB default of the linear -24..24 Gain range is held as
        // 0.5.
        EXPECT_FLOAT_EQ (p.convertFrom0to1 (p.getDefaultValue()), e.defaultValue);
        EXPECT_TRUE (p.isAutomatable());
        EXPECT_TRUE (p.getLabel().isEmpty());
    }
}
} // namespace

TEST (ParameterLayout, LevelDemo)
{
    KvPluginInstance<levelDemo> processor ("levelDemo");
    expectLayout (processor, {{"Gain", 1, -24, 24, 0},
                              {"UI_Scale", 2, 0, 6, 2},
                              {"Theme", 3, 0, 1, 0},
                              {"Oversampling", 4, 0, 3, 0}});
    // Index 0 is Gain and index 1 is UI_Scale, in the table's order; a null pointer would mean the
    // parameter has another type.
    auto* gain = dynamic_cast<juce::AudioParameterFloat*> (processor.getParameters()[0]);
    ASSERT_NE (gain, nullptr);
    EXPECT_EQ (gain->getNormalisableRange().interval, 0.01f);
    EXPECT_EQ (gain->getNormalisableRange().skew, 1.0f);
    auto* scale = dynamic_cast<juce::AudioParameterChoice*> (processor.getParameters()[1]);
    ASSERT_NE (scale, nullptr);
    // Seven steps, so the 0..6 range above is an index into these strings and the default of 2 is
    // 100%.
    EXPECT_EQ (scale->choices.joinIntoString (","), "50%,75%,100%,125%,150%,175%,200%");
    auto* oversampling = dynamic_cast<juce::AudioParameterChoice*> (processor.getParameters()[3]);
    EXPECT_EQ (oversampling->choices.joinIntoString (","), "disable,FIR 2X HQ,FIR 4X HQ,FIR 8X HQ");
}

TEST (ParameterLayout, EveryRecordKindInCreationOrder)
{
    TestRigProcessor processor;
    // Records appear in the order the rig creates them, and each radio-button or toggle member is
    // its own 0..1 parameter; the defaults of 1 make Bell and High the members that start on.
    expectLayout (processor, {{"kg:Low_Mid:Gain", 1, -12, 12, 0},
                              {"kg:Low_Mid:Q", 2, 0.1f, 10, 1},
                              {"Threshold", 3, -60, 0, -20},
                              {"SC_HPF", 4, 20, 20000, 100},
                              {"Make_Up", 5, 0, 24, 0},
                              {"SC_Listen", 6, 0, 1, 0},
                              {"Detector", 7, 0, 1, 0},
                              {"UI_Scale", 8, 0, 6, 2},
                              {"Theme", 9, 0, 1, 0},
                              {"Oversampling", 10, 0, 3, 0},
                              {"rb:Mode:Wideband", 11, 0, 1, 0},
                              {"rb:Mode:Shelf", 12, 0, 1, 0},
                              {"rb:Mode:Bell", 13, 0, 1, 1},
                              {"tg:Solo:Low", 14, 0, 1, 0},
                              {"tg:Solo:High", 15, 0, 1, 1}});
}

TEST (ParameterLayout, HostValuesSnapToHundredthsFromTheRangeStart)
{
    TestRigProcessor processor;
    // With the range starting at -60 and a 0.01 step, -12.343 lies 47.657 above the start, which
    // rounds to 47.66, so the host reads -12.34.
    processor.setValue ("Threshold", -12.343f);
    EXPECT_NEAR (
        processor.parameter ("Threshold").convertFrom0to1 (processor.parameter ("Threshold").getValue()),
        -12.34f, 1e-4f);
    // applyChanges carries the snapped host value into the rig's own threshold variable.
    processor.applyChanges();
    EXPECT_NEAR (processor.rig().threshold, -12.34f, 1e-4f);
}

TEST (ParameterLayout, ProcessorAnswers)
{
    KvPluginInstance<levelDemo> processor ("levelDemo");
    EXPECT_EQ (processor.getName(), "levelDemo");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // There is a single program: every index, even one out of range or negative, is named Default.
    for (int index : {0, 3, -1})
        EXPECT_EQ (processor.getProgramName (index), "Default");
    // Switching or renaming programs has no effect, as the next two checks show.
    processor.setCurrentProgram (5);
    processor.changeProgramName (0, "Other");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    // Before any prepare call the host rate reads 1, and the converter starts at choice 1, which
    // the converter tests show is a bypass choice.
    EXPECT_EQ (processor.hostSampleRate.load(), 1.0f);
    EXPECT_FALSE (processor.monoDetected.load());
    EXPECT_EQ (processor.sampleRateConverter.oversamplingChoice, 1);
}

TEST (ParameterLayout, BusLayouts)
{
    KvPluginInstance<levelDemo> processor ("levelDemo");
    const auto mono = juce::AudioChannelSet::mono(), stereo = juce::AudioChannelSet::stereo(),
               none = juce::AudioChannelSet::disabled();
    struct Case
    {
        juce::AudioChannelSet in, out, sideChain;
        bool accepted;
    };
    // Accepted layouts have matching mono or stereo main buses with a mono, stereo or disabled
    // side chain; mismatched, disabled or 5.1 main buses are rejected.
    for (const auto& c :
         {Case{stereo, stereo, mono, true}, Case{mono, mono, mono, true}, Case{mono, mono, none, true},
          Case{stereo, stereo, stereo, true}, Case{stereo, stereo, none, true},
          Case{mono, stereo, mono, false}, Case{stereo, mono, mono, false}, Case{none, none, mono, false},
          Case{stereo, none, mono, false},
          Case{juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1(), mono, false}})
    {
        juce::AudioProcessor::BusesLayout layout;
        // The second input bus is the side chain.
        layout.inputBuses = {c.in, c.sideChain};
        layout.outputBuses = {c.out};
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription() << " sc "
            << c.sideChain.getDescription();
    }
}
