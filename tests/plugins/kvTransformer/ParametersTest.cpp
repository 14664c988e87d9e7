/*
 * Checks the kvTransformer plug-in in two ways. The built bundle, as a host loads it, is checked
 * for its parameter list and order, its bypass link and the Drive range and default. A directly
 * constructed kvTransformer is checked for its knob records and for the drive gain that its reset
 * derives.
 */
#include "TransformerHost.h"
#include "kvTransformer.h"

#include "host/Parameters.h"

#include <gtest/gtest.h>

#include <memory>

// "Drive" and "Bypass" and the framework's three; the blank knob records make none.
TEST (TransformerParameters, TheBundleShowsDriveBypassAndTheFrameworksParameters)
{
    auto plugin = BundleHost::load (KVTRANSFORMER_BUNDLE);
    ASSERT_NE (plugin, nullptr);
    const auto& parameters = plugin->instance().getParameters();
    ASSERT_EQ (parameters.size(), 5);
    const char* names[] = {"Drive", "Bypass", "UI_Scale", "Theme", "Oversampling"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (parameters[i]->getName (1024).toStdString(), names[i]);
    // The host's bypass control must be the very same object as the second parameter, not a
    // separate one.
    EXPECT_EQ (plugin->instance().getBypassParameter(), parameters[1]);
    const auto range = Zorv::Host::numericRange (*parameters[0]);
    ASSERT_TRUE (range.has_value());
    EXPECT_NEAR (range->start, -24.0, 1e-6);
    EXPECT_NEAR (range->end, 24.0, 1e-6);
    // The default is normalised over the 48 dB span, so -10 dB corresponds to (-10 + 24) / 48 ≈
    // 0.2917.
    EXPECT_NEAR (-24.0 + 48.0 * parameters[0]->getDefaultValue(), -10.0, 1e-3);
    EXPECT_EQ (parameters[1]->getDefaultValue(), 0.0f);
}

// "Drive" stands between two blank cells; the meters are the default IN and OUT.
TEST (TransformerParameters, RecordsPlaceDriveInTheMiddleOfThree)
{
    const auto dsp = std::make_unique<kvTransformer>();
    ASSERT_EQ (dsp->knobs.size(), 3u);
    for (std::size_t blank : {0u, 2u})
    {
        EXPECT_EQ (dsp->knobs[blank].target, nullptr);
        EXPECT_EQ (dsp->knobs[blank].name, "");
    }
    EXPECT_EQ (dsp->knobs[1].target, &dsp->drive);
    EXPECT_EQ (dsp->knobs[1].unit, " dB");
    EXPECT_EQ (dsp->knobs[1].defaultValue, -10.0f);
    EXPECT_TRUE (dsp->smallKnobs.empty());
    ASSERT_EQ (dsp->meters.size(), 2u);
    EXPECT_EQ (dsp->latencySamples, 0);
    EXPECT_EQ (dsp->driveGain, 0.3f);
    dsp->reset (48000.0f);
    // reset turns the -10 dB default into 10^(-10 / 20) ≈ 0.316228, replacing the 0.3 held before
    // it.
    EXPECT_NEAR (dsp->driveGain, 0.31622776f, 1e-7f);
}
