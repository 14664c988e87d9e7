/*
 * Checks the compressor's parameters three ways. The first is the host's view of the loaded
 * bundle, compared with one shared table. The second is the records of a processor built
 * in-process, checked for identifiers, steps and version hints. The third is the DSP object's knob
 * and meter records, including how update() switches the two sensor knobs' active flags as
 * sensorType changes.
 */
#include "CompressorHost.h"
#include "kvCompressor.h"

#include "ParameterTable.h"
#include "core/KvPluginAudioProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using ParameterTable::Kind;

namespace
{
// Every host parameter of the compressor in creation order; the version hint
// of each is its position counted from 1.
const ParameterTable::Table expectedParameters = {
    {"Threshold", Kind::Float, -60, 0, 0},
    {"Ratio", Kind::Float, 1, 20, 2},
    {"Attack", Kind::Float, 0.1f, 50, 0.1f},
    {"Release", Kind::Float, 10, 1000, 100},
    {"Makeup", Kind::Float, 0, 24, 0},
    {"Knee", Kind::Float, 0, 24, 12},
    {"Lookahead", Kind::Float, 0, 10, 0},
    {"Peak_Hold", Kind::Float, 0, 10, 0},
    {"RMS_Time", Kind::Float, 1, 40, 10},
    {"SC_HPF", Kind::Float, 20, 2000, 20},
    {"SC_Boost_Gain", Kind::Float, 0, 24, 0},
    {"SC_Boost_Freq", Kind::Float, 20, 20000, 3000},
    {"Mix", Kind::Float, 0, 100, 100},
    {"Link", Kind::Bool, 0, 1, 0},
    {"SC_Listen", Kind::Bool, 0, 1, 0},
    {"Softclip", Kind::Bool, 0, 1, 1},
    {"Bypass", Kind::Bool, 0, 1, 0},
    {"UI_Scale", Kind::Choice, 0, 6, 2},
    {"Theme", Kind::Choice, 0, 1, 0},
    {"Oversampling", Kind::Choice, 0, 3, 0},
    {"rb:Domain:dB", Kind::Bool, 0, 1, 1},
    {"rb:Domain:Linear", Kind::Bool, 0, 1, 0},
    {"rb:Sensor:Peak", Kind::Bool, 0, 1, 1},
    {"rb:Sensor:RMS", Kind::Bool, 0, 1, 0},
    {"rb:Side_Chain:Normal", Kind::Bool, 0, 1, 1},
    {"rb:Side_Chain:Feedback", Kind::Bool, 0, 1, 0},
    {"rb:Side_Chain:External", Kind::Bool, 0, 1, 0},
};
} // namespace

TEST (CompressorParameters, TheBundleShowsEveryParameterInOrderWithItsRangeAndDefault)
{
    auto plugin = CompressorHost::load();
    ASSERT_NE (plugin, nullptr);
    const auto& parameters = plugin->instance().getParameters();
    // The compressor's own "Bypass" is the host's bypass, so JUCE's VST3
    // client appends none of its own.
    ASSERT_EQ (parameters.size(), int (expectedParameters.size()));

    ParameterTable::expectHostShows (parameters, expectedParameters);
    auto* bypass = plugin->instance().getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    // The argument is the longest name the host accepts, so the full name must come back.
    EXPECT_EQ (bypass->getName (1024), "Bypass");
}

TEST (CompressorParameters, IdentifiersStepsAndVersionHintsFollowTheRecords)
{
    // This builds the processor directly rather than loading the bundle, so it checks the records
    // the bundle's parameters are made from.
    const auto processor = std::make_unique<KvPluginInstance<kvCompressor>> ("kvCompressor");
    const auto& parameters = processor->getParameters();
    ParameterTable::expectRecords (parameters, expectedParameters);
}

TEST (CompressorParameters, KnobRecordsCarryTheirUnitsAndCentres)
{
    const auto owner = std::make_unique<kvCompressor>(); // too big for the stack
    auto& dsp = *owner;
    struct Knob
    {
        std::string name, unit;
        float centre;
    };
    // Names and units are compared as exact strings, so their spacing and case must match the
    // records as they stand.
    const std::vector<Knob> expected = {
        {"Threshold", " dB", 0},
        {"Ratio", "", 2},
        {"Attack", " ms", 10},
        {"Release", " ms", 100},
        {"Makeup", " dB", 0},
        {"Knee", " dB", 0},
        {"Lookahead", " ms", 0},
        {"Peak Hold", " ms", 0},
        {"RMS Time", " ms", 0},
        {"SC HPF", " hz", 200},
        {"SC_Boost_Gain", " dB", 0},
        {"SC_Boost_Freq", " Hz", 2000},
        {"Mix", " %", 0},
    };
    // This flattens both rows into one display-order list, so index i of knobs lines up with row i
    // of expected.
    std::vector<const Zorv::KnobSpec*> knobs;
    for (auto* row : {&dsp.knobs, &dsp.smallKnobs})
        for (auto& knob : *row)
            knobs.push_back (&knob);
    // With five main knobs, smallKnobs holds the remaining eight: Knee, Lookahead, Peak Hold and
    // RMS Time are its entries 0 to 3.
    ASSERT_EQ (dsp.knobs.size(), 5u);
    ASSERT_EQ (knobs.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE (expected[i].name);
        EXPECT_EQ (knobs[i]->name, expected[i].name);
        EXPECT_EQ (knobs[i]->unit, expected[i].unit);
        EXPECT_EQ (knobs[i]->centre, expected[i].centre);
        EXPECT_FALSE (knobs[i]->logScale);
        EXPECT_TRUE (knobs[i]->active); // until the first update()
    }

    // Only the third meter is checked here, the gain-reduction meter, which shows a scale but no
    // RMS.
    ASSERT_EQ (dsp.meters.size(), 3u);
    EXPECT_EQ (dsp.meters[2].name, "GR");
    EXPECT_TRUE (dsp.meters[2].gainReduction);
    EXPECT_TRUE (dsp.meters[2].showScale);
    EXPECT_FALSE (dsp.meters[2].showRms);

    // The sensor choice enables exactly one of the two sensor knobs.
    dsp.update();
    // The first update() runs with the default sensor, and smallKnobs[2], which is overall knob 7,
    // Peak Hold, comes out active.
    EXPECT_TRUE (dsp.smallKnobs[2].active);  // Peak Hold
    EXPECT_FALSE (dsp.smallKnobs[3].active); // RMS Time
    // Setting sensorType to 1 makes the next update() swap the two flags, so exactly one sensor
    // knob stays active either way.
    dsp.sensorType = 1;
    dsp.update();
    EXPECT_FALSE (dsp.smallKnobs[2].active);
    EXPECT_TRUE (dsp.smallKnobs[3].active);
}
