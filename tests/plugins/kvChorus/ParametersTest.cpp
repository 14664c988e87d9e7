/*
 * Tests the chorus's parameters from two sides. The first side is the built bundle as a host loads
 * it, compared with a table of names, kinds, ranges and defaults. The second is the DSP object
 * itself, checked for the units and centres of its knob records, its meters, its latency and the
 * mix gains that reset() derives.
 */
#include "kvChorus.h"

#include "ChorusHost.h"

#include "ParameterTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using ParameterTable::Kind;

namespace
{
// Each row gives a parameter's name and kind, then the two ends of its range and its default, in
// the order the host must list them.
const ParameterTable::Table expected = {
    {"Rate", Kind::Float, 0.1f, 10, 0.25f},  {"Depth", Kind::Float, 0, 100, 25},
    {"Delay", Kind::Float, 0, 100, 10},      {"Mod_phase", Kind::Float, 0, 180, 90},
    {"HPF", Kind::Float, 20, 20000, 200},    {"LPF", Kind::Float, 20, 20000, 4000},
    {"Dry_Mix", Kind::Float, 0, 100, 50},    {"Bypass", Kind::Bool, 0, 1, 0},
    {"UI_Scale", Kind::Choice, 0, 6, 2},     {"Theme", Kind::Choice, 0, 1, 0},
    {"Oversampling", Kind::Choice, 0, 3, 0},
};

TEST (ChorusParameters, TheBundleShowsEveryParameterInOrderWithItsRangeAndDefault)
{
    auto plugin = BundleHost::load (KVCHORUS_BUNDLE);
    ASSERT_NE (plugin, nullptr);
    const auto& parameters = plugin->instance().getParameters();
    ASSERT_EQ (parameters.size(), int (expected.size()));
    // Bypass is entry 7 of the table, so the host takes the plug-in's own toggle as its bypass and
    // appends no extra parameter, which the size check above also requires.
    EXPECT_EQ (plugin->instance().getBypassParameter(), parameters[7]);
    ParameterTable::expectHostShows (parameters, expected);
}

// Units and centres live only in the records; so do the meters.
TEST (ChorusParameters, RecordsCarryUnitsCentresAndTheDefaultMeters)
{
    const auto dsp = std::make_unique<kvChorus>(); // the delay rings are too big for the stack
    ASSERT_EQ (dsp->knobs.size(), 3u);
    ASSERT_EQ (dsp->smallKnobs.size(), 4u);
    const std::vector<std::pair<const char*, float>> unitsAndCentres = {
        {" Hz", 1.0f},    {" %", 0.0f},     {" ms", 0.0f}, {" deg", 0.0f},
        {" Hz", 2000.0f}, {" Hz", 2000.0f}, {" %", 0.0f}};
    for (size_t i = 0; i < unitsAndCentres.size(); ++i)
    {
        // Records 0 to 2 come from knobs and records 3 to 6 from smallKnobs, matching the seven
        // pairs above.
        const auto& k = i < 3 ? dsp->knobs[i] : dsp->smallKnobs[i - 3];
        SCOPED_TRACE (k.name);
        EXPECT_EQ (k.unit, unitsAndCentres[i].first);
        EXPECT_EQ (k.centre, unitsAndCentres[i].second);
        EXPECT_FALSE (k.logScale);
    }
    ASSERT_EQ (dsp->meters.size(), 2u);
    EXPECT_EQ (dsp->meters[0].name, "IN");
    EXPECT_EQ (dsp->meters[1].name, "OUT");
    EXPECT_EQ (dsp->latencySamples, 0);
}

// Until the first update the gains are 0 and 1; every reset performs one, and
// at the default 50 % both gains are 1 / sqrt(2) rounded to float.
TEST (ChorusParameters, TheResetSetsTheEqualPowerGains)
{
    const auto dsp = std::make_unique<kvChorus>();
    EXPECT_EQ (dsp->dryGain, 0.0f);
    EXPECT_EQ (dsp->wetGain, 1.0f);
    dsp->reset (48000.0f);
    // At 50 % the wet share m is 0.5, so sqrt(1 - m) and sqrt(m) are both sqrt(0.5) =
    // 0.7071067811… The exact comparison pins the float that value rounds to.
    EXPECT_EQ (dsp->dryGain, 0.70710677f);
    EXPECT_EQ (dsp->wetGain, 0.70710677f);
}
} // namespace
