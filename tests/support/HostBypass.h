#pragma once

#include "BundleHost.h"

#include <gtest/gtest.h>

#include <memory>

// Checks both bundles share: what a host reads at activation, and its bypass.
namespace HostBypass
{
// A fresh instance of the bundle restores the state another instance saved
// with the given settings, and is activated at rate; no block has run yet.
inline std::unique_ptr<Zorv::Host::HostedPlugin>
restoredAndActivated (const char* bundle, const BundleHost::Settings& settings, double rate)
{
    auto source = BundleHost::load (bundle);
    if (source == nullptr)
        return nullptr;
    for (const auto& setting : settings)
    {
        juce::String error;
        const auto resolved = Zorv::Host::resolveSetting (source->instance(), setting, error);
        EXPECT_TRUE (resolved) << error;
        if (resolved)
            resolved->apply();
    }
    const auto state = source->getState();
    auto restored = BundleHost::load (bundle);
    if (restored == nullptr)
        return nullptr;
    restored->setState (state);
    restored->instance().prepareToPlay (rate, 512);
    return restored;
}

// Renders noise with the host's bypass on from block `from` to block `to` and
// checks it against a render that is never bypassed: the same before, the
// input delayed by exactly the latency while bypassed, and the same again after
// (the DSP object ran on, unheard, so nothing stale comes back).
inline void expectBypassKeepsTime (const char* bundle, const BundleHost::Settings& settings, int latency)
{
    constexpr int blockSize = 512, from = 10, to = 20, blocks = 30;
    const auto in = BundleHost::noise (0.25, blocks * blockSize, 48000.0, 7);
    BundleHost::Options options;
    options.blockSize = blockSize;
    options.settings = settings;
    const auto plain = BundleHost::render (bundle, in, options);
    options.timedSettings = {{from, {"Bypass", 1.0}}, {to, {"Bypass", 0.0}}};
    const auto bypassed = BundleHost::render (bundle, in, options);
    ASSERT_EQ (plain.latency, latency);
    ASSERT_EQ (bypassed.latency, latency);

    for (int c = 0; c < 2; ++c)
    {
        const float* x = in.samples.getReadPointer (c);
        const float* a = plain.audio.samples.getReadPointer (c);
        const float* b = bypassed.audio.samples.getReadPointer (c);
        int mismatches = 0;
        for (int i = 0; i < blocks * blockSize; ++i)
        {
            const bool inBypass = i >= from * blockSize && i < to * blockSize;
            const float expected = inBypass ? x[i - latency] : a[i];
            mismatches += b[i] != expected;
            if (b[i] != expected && mismatches < 4)
                ADD_FAILURE() << "channel " << c << " sample " << i << (inBypass ? " (bypassed)" : "") << ": "
                              << b[i] << " instead of " << expected;
        }
        EXPECT_EQ (mismatches, 0) << "channel " << c;
    }
}

// The parameters the host sees by the name "Bypass".
inline int parametersNamedBypass (juce::AudioProcessor& processor)
{
    int count = 0;
    for (auto* parameter : processor.getParameters())
        count += parameter->getName (100) == "Bypass";
    return count;
}
} // namespace HostBypass
