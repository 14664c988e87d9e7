#include "HostBypass.h"
#include "Multiband3Host.h"

#include <gtest/gtest.h>

// "Bypass" is the host's bypass: a DAW lists one. While it is on the host
// hears the input delayed by exactly the reported latency, bit for bit, also
// through the oversampling converter; before it, the compressed output.
TEST (Multiband3Host, ItsBypassToggleIsTheHostsBypassAndKeepsTime)
{
    {
        const auto plugin = BundleHost::load (KVMULTIBAND3_BUNDLE);
        ASSERT_NE (plugin, nullptr);
        EXPECT_EQ (HostBypass::parametersNamedBypass (plugin->instance()), 1);
    }
    constexpr int blockSize = 512, from = 10, to = 20, blocks = 30;
    for (int oversampling : {0, 1, 3})
    {
        SCOPED_TRACE (oversampling);
        const auto in = BundleHost::noise (0.9, blocks * blockSize, 48000.0, 8);
        Multiband3Host::Options options;
        options.blockSize = blockSize;
        options.settings = {
            {"Oversampling", double (oversampling)}, {"Low_Threshold", -30}, {"Mid_Makeup", 6}};
        const auto plain = Multiband3Host::render (in, options);
        options.timedSettings = {{from, {"Bypass", 1.0}}, {to, {"Bypass", 0.0}}};
        const auto bypassed = Multiband3Host::render (in, options);
        const int latency = oversampling == 0 ? 0 : 23;
        ASSERT_EQ (bypassed.latency, latency);
        ASSERT_EQ (bypassed.audio.samples.getNumSamples(), blocks * blockSize);
        ASSERT_EQ (plain.audio.samples.getNumSamples(), blocks * blockSize);
        for (int c = 0; c < 2; ++c)
        {
            int mismatches = 0;
            for (int i = 0; i < to * blockSize; ++i)
            {
                const float expected = i >= from * blockSize ? in.samples.getSample (c, i - latency)
                                                             : plain.audio.samples.getSample (c, i);
                mismatches += bypassed.audio.samples.getSample (c, i) != expected;
            }
            EXPECT_EQ (mismatches, 0) << "channel " << c;
        }
    }
}
