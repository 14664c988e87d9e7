/*
 * Checks kvFilters' parameters two ways: as the host shows them after loading the built bundle,
 * and as the DSP object's own records hold them. The host check covers names, kinds, ranges,
 * defaults and order, with the bypass parameter last. The record check covers knobs, radio sets,
 * toggles, meters, layout and latency. A third test feeds a tone sample by sample and reads the IN
 * and OUT meters.
 */
#include "FiltersHost.h"
#include "kvFilters.h"

#include "ParameterTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using ParameterTable::Kind;

namespace
{
// Every host parameter in creation order: the knobs, the toggles, the
// framework's choices, the radio sets' options.
ParameterTable::Table expectedParameters()
{
    // Each row gives the host name, the kind, the range and the default, in the order the host
    // lists them.
    ParameterTable::Table e{
        {"HPF", Kind::Float, 20, 20000, 20},
        // The record's 0.707 lies between two steps of 0.01; the host shows the nearest.
        {"Q_HPF", Kind::Float, 0.1f, 2, 0.71f},
        {"LPF", Kind::Float, 20, 20000, 20000},
        {"Q_LPF", Kind::Float, 0.1f, 2, 0.71f},
        {"HPF_on", Kind::Bool, 0, 1, 1},
        {"LPF_on", Kind::Bool, 0, 1, 1},
        {"UI_Scale", Kind::Choice, 0, 6, 2},
        {"Theme", Kind::Choice, 0, 1, 0},
        {"Oversampling", Kind::Choice, 0, 3, 0},
    };
    // Each radio set adds one Bool parameter per option, named "rb:<set>:<option>". Only option 0,
    // "first", defaults to 1, which matches the records' defaultIndex of 0.
    for (const char* set : {"HPF_Order", "LPF_Order"})
        for (size_t i = 0; i < 4; ++i)
            e.push_back ({std::string ("rb:") + set + ":" + FiltersHost::orders[i], Kind::Bool, 0, 1,
                          i == 0 ? 1.0f : 0.0f});
    return e;
}
} // namespace

TEST (FiltersParameters, TheBundleShowsEveryParameterInOrderWithItsRangeAndDefault)
{
    auto plugin = BundleHost::load (KVFILTERS_BUNDLE);
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->description().category.toStdString(), "Fx|EQ");
    EXPECT_EQ (plugin->description().name.toStdString(), "kvFilters");
    const auto expected = expectedParameters();
    const auto& parameters = plugin->instance().getParameters();
    // Without a "Bypass" of its own, the host's bypass parameter comes last.
    ASSERT_EQ (parameters.size(), int (expected.size()) + 1);
    // The bypass parameter is compared by pointer with the last entry, so it must be the same
    // object and not just a parameter with the same name.
    EXPECT_EQ (plugin->instance().getBypassParameter(), parameters.getLast());
    ParameterTable::expectHostShows (parameters, expected);
}

TEST (FiltersParameters, RecordsCarryTheirUnitsCentresAndMeters)
{
    const auto dsp = std::make_unique<kvFilters>();
    struct Knob
    {
        std::string name, unit;
        float min, max, centre, defaultValue;
    };
    // The rows follow the order of dsp->knobs. The Q knobs have a centre of 0 and keep the
    // record's 0.707, not the host's rounded 0.71.
    const std::vector<Knob> knobs{{"HPF", " Hz", 20, 20000, 2000, 20},
                                  {"Q HPF", "", 0.1f, 2, 0, 0.707f},
                                  {"LPF", " Hz", 20, 20000, 2000, 20000},
                                  {"Q LPF", "", 0.1f, 2, 0, 0.707f}};
    ASSERT_EQ (dsp->knobs.size(), knobs.size());
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        SCOPED_TRACE (knobs[i].name);
        const auto& k = dsp->knobs[i];
        EXPECT_EQ (k.name, knobs[i].name);
        EXPECT_EQ (k.unit, knobs[i].unit);
        EXPECT_EQ (k.min, knobs[i].min);
        EXPECT_EQ (k.max, knobs[i].max);
        EXPECT_EQ (k.centre, knobs[i].centre);
        EXPECT_EQ (k.defaultValue, knobs[i].defaultValue);
        EXPECT_FALSE (k.logScale);
        EXPECT_TRUE (k.active); // until the first update
    }
    ASSERT_EQ (dsp->radioButtonSets.size(), 2u);
    EXPECT_EQ (dsp->radioButtonSets[0].name, "HPF Order");
    EXPECT_EQ (dsp->radioButtonSets[1].name, "LPF Order");
    for (const auto& set : dsp->radioButtonSets)
    {
        EXPECT_EQ (set.options, (std::vector<std::string>{"first", "second", "third", "fourth"}));
        EXPECT_EQ (set.defaultIndex, 0);
    }
    ASSERT_EQ (dsp->toggles.size(), 2u);
    EXPECT_EQ (dsp->toggles[0].name, "HPF on");
    EXPECT_EQ (dsp->toggles[1].name, "LPF on");
    EXPECT_TRUE (dsp->toggles[0].defaultValue);
    EXPECT_TRUE (dsp->toggles[1].defaultValue);
    // Only knobs, toggles, radio sets and meters are declared; every other kind of control must be
    // empty.
    EXPECT_TRUE (dsp->knobGroups.empty());
    EXPECT_TRUE (dsp->smallKnobs.empty());
    EXPECT_TRUE (dsp->dropDowns.empty());
    EXPECT_TRUE (dsp->toggleSets.empty());
    ASSERT_EQ (dsp->meters.size(), 2u);
    for (size_t m = 0; m < 2; ++m)
    {
        const auto& meter = dsp->meters[m];
        EXPECT_EQ (meter.name, m == 0 ? "IN" : "OUT");
        EXPECT_EQ (meter.bottomDb, -36.0f);
        EXPECT_FALSE (meter.gainReduction);
        // Both meters show RMS, but only "OUT" shows a scale.
        EXPECT_EQ (meter.showScale, m == 1);
        EXPECT_TRUE (meter.showRms);
    }
    // The layout keeps the UiSpec default column width.
    EXPECT_EQ (dsp->uiSpec.groupColumnWidth, Zorv::UiSpec{}.groupColumnWidth);
    EXPECT_EQ (dsp->latencySamples, 0);
}

// The "IN" meter sees the unfiltered input, "OUT" the output: a 20 kHz tone
// through the fourth-order low-pass at 1 kHz is all but gone.
TEST (FiltersParameters, TheMetersSeeTheInputAndTheOutput)
{
    // Index 3 is "fourth". The high-pass keeps its defaults (on, "first", 20 Hz), so it passes the
    // 20 kHz tone.
    auto dsp = std::make_unique<kvFilters>();
    dsp->lpfOrder = 3;
    dsp->lpfFreq = 1000.0f;
    dsp->reset (48000.0f);
    for (int i = 0; i < 4800; ++i)
    {
        // The phase steps by 5π/6 per sample, so sample 3 (and every twelfth after it) lands on a
        // crest, and the input peak really reaches 0.5.
        const float x = 0.5f * std::sin (2.0f * float (M_PI) * 20000.0f * float (i) / 48000.0f);
        dsp->process ({x, x});
        // Halfway through, the meters are published and both are taken to throw away the start-up
        // transient, so the final readings cover only the settled second half.
        if (i == 2400)
        {
            // The processor publishes the block's peaks at its end.
            dsp->publishPeakLevels();
            dsp->takePeakLevel (0);
            dsp->takePeakLevel (1);
        }
    }
    dsp->publishPeakLevels();
    EXPECT_NEAR (std::fabs (dsp->takePeakLevel (0).left), 0.5f, 1e-3f);
    // An output peak under 1e-4 against an input of 0.5 means the tone is about 74 dB down.
    EXPECT_LT (std::fabs (dsp->takePeakLevel (1).left), 1e-4f);
}
