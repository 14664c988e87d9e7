#include "DeEsserHost.h"
#include "kvDeEsser.h"

#include "ParameterTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using ParameterTable::Kind;

namespace
{
// Every host parameter in creation order.
const ParameterTable::Table expectedParameters = {
    {"Frequency", Kind::Float, 20, 20000, 4000},
    {"Threshold", Kind::Float, -60, 0, 0},
    {"Reduction", Kind::Float, 0, 100, 100},
    {"Q", Kind::Float, 0.4f, 2, 1},
    {"Lookahead", Kind::Float, 0, 10, 1},
    {"Release", Kind::Float, 1, 100, 30},
    {"SC_Listen", Kind::Bool, 0, 1, 0},
    {"Link", Kind::Bool, 0, 1, 1},
    {"Bypass", Kind::Bool, 0, 1, 0},
    {"UI_Scale", Kind::Choice, 0, 6, 2},
    {"Theme", Kind::Choice, 0, 1, 0},
    {"Oversampling", Kind::Choice, 0, 3, 0},
    {"rb:Mode:Wideband", Kind::Bool, 0, 1, 0},
    {"rb:Mode:Shelf", Kind::Bool, 0, 1, 0},
    {"rb:Mode:Bell", Kind::Bool, 0, 1, 1},
};
} // namespace

TEST (DeEsserParameters, TheBundleShowsEveryParameterInOrderWithItsRangeAndDefault)
{
    ParameterTable::expectBundleShows (KVDEESSER_BUNDLE, "kvDeEsser", "Fx|Dynamics", expectedParameters);
}

// Units, centres and scales of the knobs, and the meters with the "GR" meter
// after the standard two.
TEST (DeEsserParameters, KnobAndMeterRecords)
{
    const auto dsp = std::make_unique<kvDeEsser>();
    ParameterTable::expectKnobRecords (*dsp, 3,
                                       {
                                           {"Frequency", " Hz", 632.456f, true},
                                           {"Threshold", " dB", 0.0f, false},
                                           {"Reduction", " %", 0.0f, false},
                                           {"Q", "", 0.0f, false},
                                           {"Lookahead", " ms", 1.0f, false},
                                           {"Release", " ms", 10.0f, false},
                                       });
    ASSERT_EQ (dsp->radioButtonSets.size(), 1u);
    EXPECT_EQ (dsp->radioButtonSets[0].name, "Mode");
    EXPECT_EQ (dsp->radioButtonSets[0].options, (std::vector<std::string>{"Wideband", "Shelf", "Bell"}));
    EXPECT_EQ (dsp->radioButtonSets[0].defaultIndex, 2);
    ParameterTable::expectGainMeterAfterTheStandardTwo (*dsp);
    EXPECT_EQ (dsp->latencySamples, 0);
}

// The "GR" meter shows the side chain's gains, per channel without "Link";
// bypassed it rests.
TEST (DeEsserParameters, TheGainMeterShowsTheSideChainsGains)
{
    const auto dsp = std::make_unique<kvDeEsser>();
    dsp->sideChain.settings.thresholdDb = -30.0f;
    dsp->sideChain.settings.link = false;
    dsp->reset (48000.0f);
    // Each sample's peak keeps the smaller gain of the pair: the loud left
    // channel's, which lies below the quiet right channel's.
    for (int i = 0; i < 4800; ++i)
    {
        const float s = std::sin (float (i) * 2.0f * 3.14159265f * 4000.0f / 48000.0f);
        dsp->process ({0.5f * s, 0.05f * s});
    }
    dsp->publishPeakLevels();
    const auto gr = dsp->takePeakLevel (2);
    EXPECT_LT (gr.left, gr.right);
    EXPECT_LT (gr.left, 0.5f);

    dsp->bypass = true;
    dsp->process ({0.5f, 0.5f});
    dsp->publishPeakLevels();
    EXPECT_EQ (dsp->takePeakLevel (2).left, 1.0f);
}
