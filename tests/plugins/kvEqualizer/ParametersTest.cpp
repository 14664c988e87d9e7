/*
 * Checks kvEqualizer's parameters at two levels: the loaded bundle's host parameter list, and the
 * processor's own records of knob groups, drop-downs and meters. expectedParameters builds the
 * host table in the order the host exposes it, and ParameterTable::expectHostShows compares it
 * entry by entry. A third test drives a tone through process() to see that the input and output
 * meters read the signal before and after the equaliser.
 */
#include "EqualizerHost.h"
#include "kvEqualizer.h"

#include "ParameterTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using EqualizerHost::bandKnob;
using EqualizerHost::knob;

using ParameterTable::Kind;

namespace
{
// Every host parameter in creation order: the knob groups, the drop-downs,
// the framework's choices.
ParameterTable::Table expectedParameters()
{
    ParameterTable::Table e;
    // The records' 0.707 lies between two steps of 0.01; the host shows the nearest.
    e.push_back ({knob ("HPF", "Freq"), Kind::Float, 20, 20000, 20});
    e.push_back ({knob ("HPF", "Q"), Kind::Float, 0.5f, 10, 0.71f});
    const float freqs[4]{100, 200, 2000, 12000};
    for (int k = 0; k < 4; ++k)
    {
        e.push_back ({bandKnob (k, "Gain"), Kind::Float, -20, 20, 0});
        e.push_back ({bandKnob (k, "Freq"), Kind::Float, 20, 20000, freqs[k]});
        e.push_back ({bandKnob (k, "Q"), Kind::Float, 0.5f, 10, 0.71f});
    }
    e.push_back ({knob ("LPF", "Freq"), Kind::Float, 20, 20000, 20000});
    e.push_back ({knob ("LPF", "Q"), Kind::Float, 0.5f, 10, 0.71f});
    // The drop-downs come after every knob group, giving these host indices: the 16 knobs are 0 to
    // 15, HPF_Order is 16, the band shapes are 17 to 20 and LPF_Order is 21.
    e.push_back ({"HPF_Order", Kind::Choice, 0, 4, 0});
    const float shapes[4]{2, 0, 0, 1}; // Low Shelf, Bell, Bell, High Shelf
    for (int k = 0; k < 4; ++k)
        e.push_back ({EqualizerHost::shapeOf (k), Kind::Choice, 0, 8, shapes[k]});
    e.push_back ({"LPF_Order", Kind::Choice, 0, 4, 0});
    e.push_back ({"UI_Scale", Kind::Choice, 0, 6, 2});
    e.push_back ({"Theme", Kind::Choice, 0, 1, 0});
    e.push_back ({"Oversampling", Kind::Choice, 0, 3, 0});
    return e;
}
} // namespace

TEST (EqualizerParameters, TheBundleShowsEveryParameterInOrderWithItsRangeAndDefault)
{
    auto plugin = BundleHost::load (KVEQUALIZER_BUNDLE);
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->description().category.toStdString(), "Fx|EQ");
    EXPECT_EQ (plugin->description().name.toStdString(), "kvEqualizer");
    const auto expected = expectedParameters();
    const auto& parameters = plugin->instance().getParameters();
    // Without a "Bypass" of its own, the host's bypass parameter comes last.
    ASSERT_EQ (parameters.size(), int (expected.size()) + 1);
    EXPECT_EQ (plugin->instance().getBypassParameter(), parameters.getLast());
    ParameterTable::expectHostShows (parameters, expected);
    // Index 16 is HPF_Order; a normalised 1.0 over its five choices selects the last one, "4th
    // Order".
    EXPECT_EQ (plugin->instance().getParameters()[16]->getText (1.0f, 64).toStdString(), "4th Order");
    // Index 17 is the Low band's shape: 0.75 across nine choices (0 to 8) lands on 6, Allpass.
    EXPECT_EQ (plugin->instance().getParameters()[17]->getText (0.75f, 64).toStdString(), "Allpass");
}

TEST (EqualizerParameters, RecordsCarryTheirUnitsCentresOptionsAndLayout)
{
    const auto dsp = std::make_unique<kvEqualizer>();
    struct Knob
    {
        std::string name, unit;
        float min, max, centre;
    };
    // The filters' Q expects a centre of 0 and the bands' Q a centre of 1; the Freq records are
    // otherwise the same in both lists.
    const std::vector<Knob> filterKnobs{{"Freq", " Hz", 20, 20000, 2000}, {"Q", "", 0.5f, 10, 0}};
    const std::vector<Knob> bandKnobs{
        {"Gain", " dB", -20, 20, 0}, {"Freq", " Hz", 20, 20000, 2000}, {"Q", "", 0.5f, 10, 1}};
    // Group names in the records carry spaces ("Low Mid"), unlike the host ids built from
    // EqualizerHost::bands ("Low_Mid").
    const std::vector<std::string> groups{"HPF", "Low", "Low Mid", "High Mid", "High", "LPF"};
    ASSERT_EQ (dsp->knobGroups.size(), groups.size());
    for (size_t g = 0; g < groups.size(); ++g)
    {
        const auto& group = dsp->knobGroups[g];
        EXPECT_EQ (group.name, groups[g]);
        // Groups 0 and 5 are HPF and LPF, with two knobs each; the four bands between them have
        // three.
        const auto& knobs = g == 0 || g == 5 ? filterKnobs : bandKnobs;
        ASSERT_EQ (group.members.size(), knobs.size());
        for (size_t i = 0; i < knobs.size(); ++i)
        {
            SCOPED_TRACE (group.name + " " + knobs[i].name);
            const auto& k = group.members[i];
            EXPECT_EQ (k.name, knobs[i].name);
            EXPECT_EQ (k.unit, knobs[i].unit);
            EXPECT_EQ (k.min, knobs[i].min);
            EXPECT_EQ (k.max, knobs[i].max);
            EXPECT_EQ (k.centre, knobs[i].centre);
            EXPECT_FALSE (k.logScale);
            EXPECT_TRUE (k.active);
        }
    }
    // The record keeps 0.707 as the HPF Q default, while the host table expects 0.71, the nearest
    // step of 0.01.
    EXPECT_EQ (dsp->knobGroups[0].members[1].defaultValue, 0.707f);
    // All of the equaliser's controls live in knobGroups and dropDowns, so every other control
    // list stays empty.
    EXPECT_TRUE (dsp->knobs.empty());
    EXPECT_TRUE (dsp->smallKnobs.empty());
    EXPECT_TRUE (dsp->toggles.empty());
    EXPECT_TRUE (dsp->toggleSets.empty());
    EXPECT_TRUE (dsp->radioButtonSets.empty());

    const std::vector<std::string> orders{"Off", "1st Order", "2nd Order", "3rd Order", "4th Order"};
    const std::vector<std::string> shapes{"Bell",    "High Shelf", "Low Shelf", "Notch", "Highpass",
                                          "Lowpass", "Allpass",    "Bandpass",  "Off"};
    const std::vector<std::string> dropDowns{"HPF Order", "Low", "Low Mid", "High Mid", "High", "LPF Order"};
    ASSERT_EQ (dsp->dropDowns.size(), dropDowns.size());
    for (size_t i = 0; i < dropDowns.size(); ++i)
    {
        SCOPED_TRACE (dropDowns[i]);
        EXPECT_EQ (dsp->dropDowns[i].name, dropDowns[i]);
        // Both order drop-downs carry the five orders; the four band drop-downs carry the nine
        // shapes, with Off last at index 8.
        EXPECT_EQ (dsp->dropDowns[i].options, i == 0 || i == 5 ? orders : shapes);
        EXPECT_TRUE (dsp->dropDowns[i].hideLabel);
    }

    // Meter 0 is the input and meter 1 the output; only the output meter shows a scale.
    ASSERT_EQ (dsp->meters.size(), 2u);
    for (size_t m = 0; m < 2; ++m)
    {
        const auto& meter = dsp->meters[m];
        EXPECT_EQ (meter.name, m == 0 ? "IN" : "OUT");
        EXPECT_EQ (meter.topDb, 0.0f);
        EXPECT_EQ (meter.bottomDb, -36.0f);
        EXPECT_FALSE (meter.gainReduction);
        EXPECT_EQ (meter.showScale, m == 1);
        EXPECT_EQ (meter.releaseTime, 0.25f);
        EXPECT_EQ (meter.holdTime, 2.0f);
        EXPECT_TRUE (meter.showRms);
    }
    EXPECT_EQ (dsp->uiSpec.groupColumnWidth, 120.0f);
    EXPECT_EQ (dsp->uiSpec.knobWidth, Zorv::UiSpec{}.knobWidth);
    // No latency is reported at the defaults, so FilterChainHost::measure returns its first render
    // without dividing out the converters.
    EXPECT_EQ (dsp->latencySamples, 0);
}

// The meters see the input and the output: a band of -20 dB at the tone's
// frequency lowers the output peak tenfold.
TEST (EqualizerParameters, TheMetersSeeTheInputAndTheOutput)
{
    auto dsp = std::make_unique<kvEqualizer>();
    // Band 1 is set to a bell of -20 dB at 1 kHz, so a 1 kHz tone leaves at 10^(-20/20) = 0.1 of
    // its amplitude: 0.5 becomes 0.05.
    dsp->cascade.settings[1] = {Zorv::Biquad::Shape::Bell, 1000.0f, -20.0f, 1.0f};
    dsp->reset (48000.0f);
    dsp->takePeakLevel (0);
    dsp->takePeakLevel (1);
    for (int i = 0; i < 48000; ++i)
    {
        // At 48 kHz a 1 kHz sine has 48 samples per cycle, and sample 12 of each cycle falls on
        // the crest, so the input peak reaches 0.5.
        const float x = 0.5f * std::sin (2.0f * float (M_PI) * 1000.0f * float (i) / 48000.0f);
        dsp->process ({x, x});
        // Halfway through, the peaks gathered so far are published and taken. The final readings
        // then rest on the later half of the tone, after the bell's start-up transient.
        if (i == 24000)
        {
            // The processor publishes the block's peaks at its end.
            dsp->publishPeakLevels();
            dsp->takePeakLevel (0);
            dsp->takePeakLevel (1);
        }
    }
    dsp->publishPeakLevels();
    EXPECT_NEAR (std::fabs (dsp->takePeakLevel (0).left), 0.5f, 1e-3f);
    EXPECT_NEAR (std::fabs (dsp->takePeakLevel (1).left), 0.05f, 1e-3f);
}
