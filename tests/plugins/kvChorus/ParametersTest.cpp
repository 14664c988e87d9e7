#include "kvChorus.h"

#include "ChorusHost.h"

#include "host/Parameters.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
struct Expected
{
    std::string id;
    int steps; // 0 for a continuous parameter
    float min, max, defaultValue;
};

const std::vector<Expected> expected = {
    {"Rate", 0, 0.1f, 10, 0.25f}, {"Depth", 0, 0, 100, 25},     {"Delay", 0, 0, 100, 10},
    {"Mod_phase", 0, 0, 180, 90}, {"HPF", 0, 20, 20000, 200},   {"LPF", 0, 20, 20000, 4000},
    {"Dry_Mix", 0, 0, 100, 50},   {"Bypass", 2, 0, 1, 0},       {"UI_Scale", 7, 0, 6, 2},
    {"Theme", 2, 0, 1, 0},        {"Oversampling", 4, 0, 3, 0},
};

TEST (ChorusParameters, TheBundleShowsEveryParameterInOrderWithItsRangeAndDefault)
{
    auto plugin = BundleHost::load (KVCHORUS_BUNDLE);
    ASSERT_NE (plugin, nullptr);
    const auto& parameters = plugin->instance().getParameters();
    ASSERT_EQ (parameters.size(), int (expected.size()));
    EXPECT_EQ (plugin->instance().getBypassParameter(), parameters[7]);
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& e = expected[i];
        const auto& p = *parameters[int (i)];
        SCOPED_TRACE (e.id);
        EXPECT_EQ (p.getName (1024).toStdString(), e.id);
        if (e.steps == 0)
        {
            const auto range = Zorv::Host::numericRange (p);
            ASSERT_TRUE (range.has_value());
            EXPECT_NEAR (range->start, e.min, 1e-6);
            EXPECT_NEAR (range->end, e.max, 1e-6);
            EXPECT_NEAR (e.min + p.getDefaultValue() * (e.max - e.min), e.defaultValue, 1e-3);
        }
        else
        {
            EXPECT_EQ (p.getNumSteps(), e.steps);
            EXPECT_NEAR (p.getDefaultValue() * (e.steps - 1), e.defaultValue, 1e-6);
        }
    }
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
    EXPECT_EQ (dsp->dryGain, 0.70710677f);
    EXPECT_EQ (dsp->wetGain, 0.70710677f);
}
} // namespace
