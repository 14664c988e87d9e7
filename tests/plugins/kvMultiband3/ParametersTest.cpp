/*
 * Checks the kvMultiband3 parameters three ways: what a host sees in the loaded bundle, what the
 * DSP object's records carry beyond that, and the latency reported for each oversampling choice.
 * The first test compares the bundle's parameter list entry by entry with a table built in
 * declaration order, so inserting or moving a parameter means editing both that table and the
 * Bypass index.
 */
#include "Multiband3Host.h"
#include "kvMultiband3.h"

#include "ParameterTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using ParameterTable::Kind;

namespace
{
ParameterTable::Table expectedParameters()
{
    ParameterTable::Table e;
    // Five knobs per band, High first, so Mid's Threshold is entry 5 and Low's is entry 10; the
    // three numbers after the kind read as low end, high end and default.
    for (const char* band : {"High", "Mid", "Low"})
    {
        const std::string b = band;
        e.push_back ({b + "_Threshold", Kind::Float, -60, 0, 0});
        e.push_back ({b + "_Ratio", Kind::Float, 1, 20, 2});
        e.push_back ({b + "_Attack", Kind::Float, 0.01f, 50, 0.1f});
        e.push_back ({b + "_Release", Kind::Float, 10, 1000, 100});
        e.push_back ({b + "_Makeup", Kind::Float, 0, 24, 0});
    }
    e.push_back ({"Lo_Xover", Kind::Float, 20, 2000, 200});
    e.push_back ({"Hi_Xover", Kind::Float, 200, 20000, 4000});
    e.push_back ({"Out", Kind::Float, -12, 12, 0});
    // These follow the 18 continuous parameters, which puts Bypass at index 20.
    for (const char* toggle : {"Link", "Feedback", "Bypass"})
        e.push_back ({toggle, Kind::Bool, 0, 1, 0});
    e.push_back ({"UI_Scale", Kind::Choice, 0, 6, 2});
    e.push_back ({"Theme", Kind::Choice, 0, 1, 0});
    e.push_back ({"Oversampling", Kind::Choice, 0, 3, 0});
    // Nine toggle-set members close the table, set by set, for 33 entries in all.
    for (const char* set : {"Solo", "Mute", "Comp_Off"})
        for (const char* band : {"High", "Mid", "Low"})
            e.push_back ({std::string ("tg:") + set + ":" + band, Kind::Bool, 0, 1, 0});
    return e;
}
} // namespace

TEST (Multiband3Parameters, TheBundleShowsEveryParameterInOrderWithItsRangeAndDefault)
{
    auto plugin = BundleHost::load (KVMULTIBAND3_BUNDLE);
    ASSERT_NE (plugin, nullptr);
    const auto expected = expectedParameters();
    const auto& parameters = plugin->instance().getParameters();
    // The plug-in's own "Bypass" is the host's bypass, so JUCE appends none.
    ASSERT_EQ (parameters.size(), int (expected.size()));
    // JUCE must take the plug-in's own Bypass, index 20 in the table above, as its bypass
    // parameter.
    EXPECT_EQ (plugin->instance().getBypassParameter(), parameters[20]);
    ParameterTable::expectHostShows (parameters, expected);
}

// Units and centres live only in the records; so do the meters and the layout.
TEST (Multiband3Parameters, RecordsCarryUnitsCentresMetersAndLayout)
{
    const auto dsp = std::make_unique<kvMultiband3>(); // too big for the stack
    ASSERT_EQ (dsp->knobs.size(), 15u);
    const char* units[5] = {" dB", "", " ms", " ms", " dB"};
    const float centres[5] = {0, 2, 5, 100, 0};
    // The knobs repeat Threshold, Ratio, Attack, Release and Makeup for each band, so i % 5 picks
    // the expected record: knobs[7] is Mid's Attack, in ms, centred on 5.
    for (size_t i = 0; i < 15; ++i)
    {
        SCOPED_TRACE (dsp->knobs[i].name);
        EXPECT_EQ (dsp->knobs[i].unit, units[i % 5]);
        EXPECT_EQ (dsp->knobs[i].centre, centres[i % 5]);
        EXPECT_FALSE (dsp->knobs[i].logScale);
    }
    ASSERT_EQ (dsp->smallKnobs.size(), 3u);
    EXPECT_EQ (dsp->smallKnobs[0].unit, " Hz");
    EXPECT_EQ (dsp->smallKnobs[0].centre, 200.0f);
    EXPECT_EQ (dsp->smallKnobs[1].unit, " Hz");
    EXPECT_EQ (dsp->smallKnobs[1].centre, 2000.0f);
    EXPECT_EQ (dsp->smallKnobs[2].unit, " dB");

    struct Meter
    {
        const char* name;
        bool gainReduction, showScale;
        float releaseTime;
        bool showRms;
    };
    // The meters run IN, OUT, then the bands from Low to High, the reverse of the parameter order.
    const Meter meters[] = {{"IN", false, false, 0.75f, true},
                            {"OUT", false, true, 0.75f, true},
                            {"Low", true, false, 0.25f, false},
                            {"Mid", true, false, 0.25f, false},
                            {"High", true, true, 0.25f, false}};
    ASSERT_EQ (dsp->meters.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        const auto& m = dsp->meters[i];
        SCOPED_TRACE (meters[i].name);
        EXPECT_EQ (m.name, meters[i].name);
        EXPECT_EQ (m.gainReduction, meters[i].gainReduction);
        EXPECT_EQ (m.showScale, meters[i].showScale);
        EXPECT_EQ (m.releaseTime, meters[i].releaseTime);
        EXPECT_EQ (m.holdTime, 2.0f);
        EXPECT_EQ (m.showRms, meters[i].showRms);
        EXPECT_EQ (m.topDb, 0.0f);
        EXPECT_EQ (m.bottomDb, -50.0f);
    }
    EXPECT_EQ (dsp->uiSpec.maxKnobColumns, 5);
    EXPECT_EQ (dsp->uiSpec.meterDots, 25);
    // The record declares no latency; the 23 samples seen with oversampling come from the
    // converter, as the next test checks.
    EXPECT_EQ (dsp->latencySamples, 0);
}

// No lookahead: the only latency is the oversampling converter's.
TEST (Multiband3Parameters, ReportsOnlyTheConverterLatency)
{
    const auto in = BundleHost::sine (0.1, 1000.0, 2048, 48000.0);
    for (int oversampling = 0; oversampling < 4; ++oversampling)
    {
        SCOPED_TRACE (oversampling);
        BundleHost::Options options;
        options.settings = {{"Oversampling", double (oversampling)}};
        // Oversampling choices 1, 2 and 3 all report the same 23 samples.
        EXPECT_EQ (BundleHost::render (KVMULTIBAND3_BUNDLE, in, options).latency, oversampling == 0 ? 0 : 23);
    }
}
