#include "HostBypass.h"
#include "CompressorHost.h"

#include <gtest/gtest.h>

// A restored lookahead is latency the host reads at activation, before any block.
TEST (CompressorHost, ReadsARestoredLookaheadAsLatencyAtActivation)
{
    struct Case
    {
        double oversampling;
        int latency;
    };
    for (const auto c : {Case{0.0, 240}, Case{1.0, 263}})
    {
        const auto plugin = HostBypass::restoredAndActivated (
            KVCOMPRESSOR_BUNDLE, {{"Lookahead", 5.0}, {"Oversampling", c.oversampling}}, 48000.0);
        ASSERT_NE (plugin, nullptr);
        EXPECT_EQ (plugin->latencySamples(), c.latency) << "oversampling choice " << c.oversampling;
    }
}

// The compressor's own "Bypass" toggle is the host's bypass: a DAW lists one,
// and switching it keeps time with the lookahead and the converter.
TEST (CompressorHost, ItsBypassToggleIsTheHostsBypass)
{
    const auto plugin = CompressorHost::load();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (HostBypass::parametersNamedBypass (plugin->instance()), 1);
    auto* bypass = plugin->instance().getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getName (100), "Bypass");

    // Unity gain and no soft clip: the compressor's own path then equals its
    // bypass path, so the side chain, which rests while bypassed, and the
    // converter's history have nothing to catch up on afterwards.
    HostBypass::expectBypassKeepsTime (KVCOMPRESSOR_BUNDLE,
                                       {{"Lookahead", 5.0}, {"Threshold", 0.0}, {"Softclip", 0.0}}, 240);
    HostBypass::expectBypassKeepsTime (
        KVCOMPRESSOR_BUNDLE,
        {{"Lookahead", 5.0}, {"Oversampling", 1.0}, {"Threshold", 0.0}, {"Softclip", 0.0}}, 263);
}
