/*
 * A gtest fixture that loads a fresh levelDemo plug-in for every test and gives the tests what
 * they share. That covers setting parameters by name in their own units and rendering a buffer
 * block by block at 48 kHz. It also builds constant, impulse and seeded noise buffers and checks
 * them for non-finite values.
 */
#pragma once

#include "host/HostedPlugin.h"
#include "host/Parameters.h"
#include "host/Render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// The built levelDemo bundle, loaded in-process through the VST3 host classes
// as a DAW loads it.
class LevelDemoBundle : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;
    static constexpr int converterLatency = 23; // host samples, for every oversampling factor

    // A new instance per test keeps one test's settings out of the next.
    void SetUp() override { plugin = load(); }

    static std::unique_ptr<Zorv::Host::HostedPlugin> load()
    {
        juce::String error;
        auto loaded = Zorv::Host::HostedPlugin::load (ZORV_LEVEL_DEMO_BUNDLE, error);
        // EXPECT is used rather than ASSERT because gtest's ASSERT macros need a void function; on
        // failure the null pointer is returned.
        EXPECT_NE (loaded, nullptr) << error;
        return loaded;
    }

    juce::AudioPluginInstance& instance() { return plugin->instance(); }

    juce::AudioProcessorParameter& parameter (const juce::String& name)
    {
        auto* found = Zorv::Host::findParameter (instance(), name);
        // For the same reason, since this returns a reference, a missing name is only reported.
        EXPECT_NE (found, nullptr) << name;
        return *found;
    }

    // Through the host parameter interface, in the parameter's own units.
    void set (const juce::String& name, double value)
    {
        juce::String error;
        // resolveSetting maps the name and plain value onto the host parameter; ASSERT is allowed
        // here because set returns void.
        const auto setting = Zorv::Host::resolveSetting (instance(), {name, value}, error);
        ASSERT_TRUE (setting) << error;
        setting->apply();
    }

    // Renders input (its channel count is the render's) block by block.
    Zorv::Host::Audio render (const juce::AudioBuffer<float>& input, Zorv::Host::RenderSettings settings = {})
    {
        // These two lines overwrite whatever the caller put in settings; block size and timed
        // settings pass through unchanged.
        settings.sampleRate = sampleRate;
        settings.channels = input.getNumChannels();
        juce::String error;
        auto output = Zorv::Host::render (*plugin, {input, sampleRate}, nullptr, settings, error);
        EXPECT_TRUE (output) << error;
        if (output)
            return std::move (*output);
        // Silence of the input's shape, so that the failed test goes on safely.
        Zorv::Host::Audio silence{juce::AudioBuffer<float> (input.getNumChannels(), input.getNumSamples()),
                                  sampleRate};
        // A freshly sized juce::AudioBuffer is not cleared, so it is zeroed explicitly.
        silence.samples.clear();
        return silence;
    }

    static juce::AudioBuffer<float> constant (int channels, int samples, float value)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        for (int channel = 0; channel < channels; ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), value, samples);
        return buffer;
    }

    static juce::AudioBuffer<float> impulse (int channels, int samples, int position)
    {
        auto buffer = constant (channels, samples, 0.0f);
        for (int channel = 0; channel < channels; ++channel)
            buffer.setSample (channel, position, 1.0f);
        return buffer;
    }

    static juce::AudioBuffer<float> noise (int channels, int samples, int seed)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        // The same seed gives the same sequence, so renders with one seed compare sample for
        // sample; nextFloat lies in [0, 1), which maps to [-1, 1).
        juce::Random random (seed);
        for (int channel = 0; channel < channels; ++channel)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);
        return buffer;
    }

    static bool allFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (!std::isfinite (buffer.getSample (channel, i)))
                    return false;
        return true;
    }

    // 10^(dB / 20), the textbook level-to-gain formula.
    static double gainOf (double decibels) { return std::pow (10.0, decibels / 20.0); }

    // Replaced by tests that need a fresh instance partway through.
    std::unique_ptr<Zorv::Host::HostedPlugin> plugin;
};
