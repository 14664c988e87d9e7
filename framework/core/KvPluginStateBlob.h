#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Zorv
{
// Reads a state blob from the host: JUCE's binary XML wrapper around the
// parameter tree. The blob is outside input, so it is checked byte by byte and
// the result holds only known parameters with finite values clamped to their
// ranges. Returns an invalid tree when the blob is refused (wrong header,
// unreadable text, another plug-in's root tag).
juce::ValueTree readStateBlob (const void* data, int sizeInBytes, const juce::AudioProcessor& processor,
                               const juce::Identifier& stateType);
} // namespace Zorv
