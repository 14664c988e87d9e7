#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <optional>

namespace Zorv::Host
{
struct Audio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
};

// The whole file; empty, with a one-line reason in error, when it cannot be read.
std::optional<Audio> readWav (const juce::File& file, juce::String& error);

// Written as 32-bit float, so that rendered values come back exactly.
bool writeWav (const juce::File& file, const Audio& audio, juce::String& error);
} // namespace Zorv::Host
