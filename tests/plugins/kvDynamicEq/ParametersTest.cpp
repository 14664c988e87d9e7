/*
 * Checks the dynamic EQ from two sides: through a loaded plug-in, whose host parameters must match
 * a table built in creation order, and through a kvDynamicEq object made directly, whose knob,
 * meter and layout records and whose update() behaviour are read field by field. The first test
 * compares the host's list against expectedParameters() entry by entry, so any insertion or
 * reordering of parameters must be mirrored in that table. The later tests rely on the fixed order
 * of each group's members: index 2 is Q, and indices 5 and 6 are Attack and Release.
 */
#include "DynamicEqHost.h"
#include "kvDynamicEq.h"

#include "ParameterTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using DynamicEqHost::knob;
using DynamicEqHost::member;

using ParameterTable::Kind;

namespace
{
// Every host parameter in creation order: the band groups, the small knobs,
// the toggle, the framework's choices, the radio set, the toggle sets.
ParameterTable::Table expectedParameters()
{
    ParameterTable::Table e;
    // Band k's default frequency, one per band in the order the groups are created.
    const float freqs[4]{100, 500, 2000, 10000};
    for (int k = 0; k < 4; ++k)
    {
        e.push_back ({knob (k, "Gain"), Kind::Float, -20, 20, 0});
        e.push_back ({knob (k, "Freq"), Kind::Float, 20, 20000, freqs[k]});
        // The record's 0.707 lies between two steps of 0.01; the host parameter
        // keeps the nearest, and that is what a host starts the band with.
        e.push_back ({knob (k, "Q"), Kind::Float, 0.5f, 10, 0.71f});
        e.push_back ({knob (k, "Thresh"), Kind::Float, -60, 0, 0});
        e.push_back ({knob (k, "Ratio"), Kind::Float, 1, 20, 2});
        e.push_back ({knob (k, "Attack"), Kind::Float, 0.01f, 200, 0.1f});
        e.push_back ({knob (k, "Release"), Kind::Float, 0.1f, 800, 100});
    }
    // These follow the 28 band knobs (4 groups of 7), so Relative_Att sits at index 28 and Bypass
    // at index 30.
    e.push_back ({"Relative_Att", Kind::Float, 0.25f, 4, 0.25f});
    e.push_back ({"Relative_Rel", Kind::Float, 1, 16, 4});
    e.push_back ({"Bypass", Kind::Bool, 0, 1, 0});
    e.push_back ({"UI_Scale", Kind::Choice, 0, 6, 2});
    e.push_back ({"Theme", Kind::Choice, 0, 1, 0});
    e.push_back ({"Oversampling", Kind::Choice, 0, 3, 0});
    e.push_back ({"rb:Att/Rel:Relative", Kind::Bool, 0, 1, 1});
    e.push_back ({"rb:Att/Rel:Variable", Kind::Bool, 0, 1, 0});
    // The toggle sets are laid out set by set, each with its four bands, adding 12 entries for a
    // total of 48.
    for (const char* set : {"Solo", "Bypass", "Link"})
        for (int k = 0; k < 4; ++k)
            e.push_back ({member (set, k), Kind::Bool, 0, 1, 0});
    return e;
}
} // namespace

TEST (DynamicEqParameters, TheBundleShowsEveryParameterInOrderWithItsRangeAndDefault)
{
    auto plugin = DynamicEqHost::load();
    ASSERT_NE (plugin, nullptr);
    const auto& parameters = plugin->instance().getParameters();
    const auto expected = expectedParameters();
    // The plug-in's own "Bypass" is the host's bypass, so JUCE adds none.
    ASSERT_EQ (parameters.size(), int (expected.size()));
    // Index 30 is the plug-in's own Bypass from the table: 28 band knobs come first, then
    // Relative_Att and Relative_Rel.
    EXPECT_TRUE (parameters[30] == plugin->instance().getBypassParameter());
    ParameterTable::expectHostShows (parameters, expected);
}

TEST (DynamicEqParameters, RecordsCarryTheirUnitsCentresMetersAndLayout)
{
    const auto dsp = std::make_unique<kvDynamicEq>(); // too big for the stack
    struct Knob
    {
        std::string name, unit;
        float centre;
        bool active;
    };
    // The expected order of each group's members; Attack and Release are the only members that
    // start inactive.
    const std::vector<Knob> groupKnobs = {
        {"Gain", " dB", 0, true},       {"Freq", " Hz", 2000, true}, {"Q", "", 1, true},
        {"Thresh", " dB", 0, true},     {"Ratio", "", 2, true},      {"Attack", " ms", 5, false},
        {"Release", " ms", 100, false},
    };
    const std::vector<std::string> bandTitles{"Low", "Low Mid", "High Mid", "High"};
    ASSERT_EQ (dsp->knobGroups.size(), 4u);
    for (size_t g = 0; g < 4; ++g)
    {
        const auto& group = dsp->knobGroups[g];
        EXPECT_EQ (group.name, bandTitles[g]);
        ASSERT_EQ (group.members.size(), groupKnobs.size());
        for (size_t i = 0; i < groupKnobs.size(); ++i)
        {
            SCOPED_TRACE (group.name + " " + groupKnobs[i].name);
            EXPECT_EQ (group.members[i].name, groupKnobs[i].name);
            EXPECT_EQ (group.members[i].unit, groupKnobs[i].unit);
            EXPECT_EQ (group.members[i].centre, groupKnobs[i].centre);
            EXPECT_FALSE (group.members[i].logScale);
            EXPECT_EQ (bool (group.members[i].active), groupKnobs[i].active);
        }
        // The record keeps 0.707 exactly; only the host parameter rounds it to 0.71.
        EXPECT_EQ (group.members[2].defaultValue, 0.707f);
    }
    EXPECT_TRUE (dsp->knobs.empty());
    ASSERT_EQ (dsp->smallKnobs.size(), 2u);
    EXPECT_EQ (dsp->smallKnobs[0].centre, 1.0f);
    EXPECT_EQ (dsp->smallKnobs[1].centre, 4.0f);

    ASSERT_EQ (dsp->meters.size(), 6u);
    // Only meters 2 to 5 are checked; they map to bands 0 to 3, so meter m belongs to bandTitles[m
    // - 2].
    for (size_t m = 2; m < 6; ++m)
    {
        const auto& meter = dsp->meters[m];
        SCOPED_TRACE (meter.name);
        EXPECT_EQ (meter.name, bandTitles[m - 2]);
        EXPECT_TRUE (meter.gainReduction);
        EXPECT_FALSE (meter.showScale);
        EXPECT_FALSE (meter.showRms);
        EXPECT_EQ (meter.topDb, 0.0f);
        EXPECT_EQ (meter.bottomDb, -36.0f);
    }
    EXPECT_EQ (dsp->uiSpec.maxKnobRows, 8);
    EXPECT_EQ (dsp->uiSpec.maxKnobColumns, 4);
    EXPECT_EQ (dsp->uiSpec.fontSize, 14.0f);
    EXPECT_EQ (dsp->uiSpec.knobHeight, 140.0f);
    EXPECT_EQ (dsp->uiSpec.meterDots, 24);
    EXPECT_EQ (dsp->latencySamples, 0);
}

// The timing mode enables either the two multiples or every band's own
// times, and every update asks the editor to lay itself out again.
TEST (DynamicEqParameters, TheTimingModeEnablesItsKnobsAndEveryUpdateDirtiesTheEditor)
{
    const auto dsp = std::make_unique<kvDynamicEq>();
    dsp->reset (48000.0f);
    // Mode 0 is relative; the sequence 1, 0, 1 checks each switch in both directions, starting
    // from the state that reset left.
    for (int mode : {1, 0, 1})
    {
        SCOPED_TRACE (mode);
        dsp->attRelMode = mode;
        // It is cleared first so that the check below proves this update() call set it, not an
        // earlier one.
        dsp->uiDirty = false;
        dsp->update();
        EXPECT_TRUE (dsp->uiDirty);
        const bool relative = mode == 0;
        EXPECT_EQ (bool (dsp->smallKnobs[0].active), relative);
        EXPECT_EQ (bool (dsp->smallKnobs[1].active), relative);
        for (const auto& group : dsp->knobGroups)
        {
            // Members 5 and 6 are Attack and Release, which are enabled exactly when the two
            // multiples are not.
            EXPECT_EQ (bool (group.members[5].active), !relative);
            EXPECT_EQ (bool (group.members[6].active), !relative);
        }
    }
    // A change that touches no timing knob dirties the editor all the same.
    dsp->uiDirty = false;
    dsp->bands[2].settings.gainDb = 3.0f;
    dsp->update();
    EXPECT_TRUE (dsp->uiDirty);
}
