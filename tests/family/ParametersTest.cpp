#include "FamilyPlugin.h"

#include "host/Parameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using FamilyPlugin::Kind;

// What the host shows is what the DSP object's records declare: the same
// parameters in the same order, with their ranges, defaults and option texts.
TEST (FamilyParameters, TheBundleShowsTheRecordsInOrderWithRangesAndDefaults)
{
    auto plugin = BundleHost::load (FamilyPlugin::bundle());
    ASSERT_NE (plugin, nullptr);
    const auto expected = FamilyPlugin::expectedParameters();
    const auto& parameters = plugin->instance().getParameters();
    ASSERT_EQ (parameters.size(), int (expected.size()));

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& e = expected[i];
        const auto& p = *parameters[int (i)];
        SCOPED_TRACE (e.name);
        EXPECT_EQ (p.getName (1024).toStdString(), e.name);
        if (e.kind == Kind::Float)
        {
            const auto range = Zorv::Host::numericRange (p);
            ASSERT_TRUE (range.has_value());
            EXPECT_NEAR (range->start, e.min, 1e-5 * std::max (1.0f, std::fabs (e.min)));
            EXPECT_NEAR (range->end, e.max, 1e-5 * std::max (1.0f, std::fabs (e.max)));
            // Host values lie on steps of 0.01 from the start of the range,
            // the default too (a Q of 0.707 shows as 0.71).
            const double defaultOnStep = e.min + std::round ((e.defaultValue - e.min) / 0.01) * 0.01;
            EXPECT_NEAR (e.min + p.getDefaultValue() * (e.max - e.min), defaultOnStep,
                         1e-5 * (e.max - e.min) + 1e-4);
            continue;
        }
        const int steps = int (e.max) + 1;
        EXPECT_EQ (p.getNumSteps(), steps);
        EXPECT_NEAR (p.getDefaultValue() * float (steps - 1), e.defaultValue, 1e-5);
        for (size_t option = 0; option < e.options.size(); ++option)
            EXPECT_EQ (p.getText (float (option) / float (steps - 1), 1024).toStdString(), e.options[option]);
    }

    // The plug-in's own "Bypass" toggle, or else the one JUCE's VST3 client adds.
    const auto bypass =
        std::find_if (expected.begin(), expected.end(), [] (const auto& e) { return e.name == "Bypass"; });
    ASSERT_NE (bypass, expected.end());
    EXPECT_EQ (plugin->instance().getBypassParameter(), parameters[int (bypass - expected.begin())]);
}
