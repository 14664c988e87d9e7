#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace Zorv::Host
{
// A whole piece of audio and the rate it was recorded or rendered at.
struct Audio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
};
} // namespace Zorv::Host
