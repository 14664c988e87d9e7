#include "LevelDemoFixture.h"

#include "HostBypass.h"

// With oversampling the converter's 23 samples are latency: the host reads
// them at activation, and its bypass delays the input by them.
TEST (LevelDemoHost, ReadsTheConverterLatencyAtActivation)
{
    const auto plugin =
        HostBypass::restoredAndActivated (ZORV_LEVEL_DEMO_BUNDLE, {{"Oversampling", 1.0}}, 48000.0);
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->latencySamples(), 23);
}

TEST (LevelDemoHost, BypassKeepsTimeWithTheReportedLatency)
{
    HostBypass::expectBypassKeepsTime (ZORV_LEVEL_DEMO_BUNDLE, {{"Oversampling", 1.0}, {"Gain", -6.0}}, 23);
    HostBypass::expectBypassKeepsTime (ZORV_LEVEL_DEMO_BUNDLE, {{"Gain", -6.0}}, 0);
}

// The level demo has no bypass of its own: the host's is the only one.
TEST (LevelDemoHost, ShowsOneBypassParameter)
{
    const auto plugin = BundleHost::load (ZORV_LEVEL_DEMO_BUNDLE);
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (HostBypass::parametersNamedBypass (plugin->instance()), 1);
    ASSERT_NE (plugin->instance().getBypassParameter(), nullptr);
}
