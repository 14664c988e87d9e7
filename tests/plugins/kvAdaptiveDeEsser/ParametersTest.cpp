#include "AdaptiveHost.h"
#include "kvAdaptiveDeEsser.h"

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
    {"Frequency", Kind::Float, 2000, 20000, 2000},
    {"Threshold", Kind::Float, 0, 24, 0},
    {"Reduction", Kind::Float, 0, 100, 100},
    {"Attack", Kind::Float, 0, 10, 0.1f},
    {"Release", Kind::Float, 1, 100, 30},
    {"Bypass", Kind::Bool, 0, 1, 0},
    {"SC_Listen", Kind::Bool, 0, 1, 0},
    {"UI_Scale", Kind::Choice, 0, 6, 2},
    {"Theme", Kind::Choice, 0, 1, 0},
    {"Oversampling", Kind::Choice, 0, 3, 0},
};

struct KnobRecord
{
    std::string name, unit;
    float centre;
    bool logScale;
};
} // namespace

TEST (AdaptiveParameters, TheBundleShowsEveryParameterInOrderWithItsRangeAndDefault)
{
    const auto plugin = BundleHost::load (KVADAPTIVEDEESSER_BUNDLE);
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->description().category.toStdString(), "Fx|Dynamics");
    EXPECT_EQ (plugin->description().name.toStdString(), "kvAdaptiveDeEsser");
    const auto& parameters = plugin->instance().getParameters();
    ASSERT_EQ (parameters.size(), int (expectedParameters.size()));
    ParameterTable::expectHostShows (parameters, expectedParameters);
    ASSERT_NE (plugin->instance().getBypassParameter(), nullptr);
    EXPECT_EQ (plugin->instance().getBypassParameter()->getName (1024), "Bypass");
}

// Units, centres and scales of the knobs, and the meters with the "GR" meter
// after the standard two.
TEST (AdaptiveParameters, KnobAndMeterRecords)
{
    const auto dsp = std::make_unique<kvAdaptiveDeEsser>();
    const std::vector<KnobRecord> expected = {
        {"Frequency", " Hz", 6324.555f, true}, {"Threshold", " dB", 0.0f, false},
        {"Reduction", " %", 0.0f, false},      {"Attack", " ms", 1.0f, false},
        {"Release", " ms", 10.0f, false},
    };
    std::vector<const Zorv::KnobSpec*> knobs;
    for (auto* row : {&dsp->knobs, &dsp->smallKnobs})
        for (auto& knob : *row)
            knobs.push_back (&knob);
    ASSERT_EQ (dsp->knobs.size(), 3u);
    ASSERT_EQ (knobs.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE (expected[i].name);
        EXPECT_EQ (knobs[i]->name, expected[i].name);
        EXPECT_EQ (knobs[i]->unit, expected[i].unit);
        EXPECT_NEAR (knobs[i]->centre, expected[i].centre, 1e-3);
        EXPECT_EQ (knobs[i]->logScale, expected[i].logScale);
        EXPECT_TRUE (knobs[i]->active);
    }
    ASSERT_EQ (dsp->meters.size(), 3u);
    EXPECT_EQ (dsp->meters[2].name, "GR");
    EXPECT_TRUE (dsp->meters[2].gainReduction);
    EXPECT_FALSE (dsp->meters[2].showScale);
    EXPECT_FALSE (dsp->meters[2].showRms);
    EXPECT_TRUE (dsp->meters[1].showScale);
    EXPECT_EQ (dsp->latencySamples, 0);
}

// The "GR" meter shows the shelf's gain, held at -24 dB; bypassed it rests.
TEST (AdaptiveParameters, TheGainMeterShowsTheLimitedShelfGain)
{
    const auto dsp = std::make_unique<kvAdaptiveDeEsser>();
    dsp->reset (48000.0f);
    for (int i = 0; i < 4800; ++i) // a lone 12 kHz tone: far more high than low band
        dsp->process ({0.5f * std::sin (float (i) * 1.5707964f), 0.0f});
    dsp->publishPeakLevels();
    const auto gr = dsp->takePeakLevel (2);
    EXPECT_NEAR (gr.left, std::pow (10.0f, -24.0f / 20.0f), 1e-6f);
    EXPECT_EQ (gr.left, gr.right);

    dsp->bypass = true;
    dsp->process ({0.5f, 0.5f});
    dsp->publishPeakLevels();
    EXPECT_EQ (dsp->takePeakLevel (2).left, 1.0f);
}
