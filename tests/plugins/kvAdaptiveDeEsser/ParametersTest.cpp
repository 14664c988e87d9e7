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
} // namespace

TEST (AdaptiveParameters, TheBundleShowsEveryParameterInOrderWithItsRangeAndDefault)
{
    ParameterTable::expectBundleShows (KVADAPTIVEDEESSER_BUNDLE, "kvAdaptiveDeEsser", "Fx|Dynamics",
                                       expectedParameters);
}

// Units, centres and scales of the knobs, and the meters with the "GR" meter
// after the standard two.
TEST (AdaptiveParameters, KnobAndMeterRecords)
{
    const auto dsp = std::make_unique<kvAdaptiveDeEsser>();
    ParameterTable::expectKnobRecords (*dsp, 3,
                                       {
                                           {"Frequency", " Hz", 6324.555f, true},
                                           {"Threshold", " dB", 0.0f, false},
                                           {"Reduction", " %", 0.0f, false},
                                           {"Attack", " ms", 1.0f, false},
                                           {"Release", " ms", 10.0f, false},
                                       });
    ParameterTable::expectGainMeterAfterTheStandardTwo (*dsp);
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
