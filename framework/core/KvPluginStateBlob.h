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

// The tree a saved state holds: one PARAM per parameter of the processor, in
// the processor's order, each with its id and its current value in its own
// range. It is made from the parameters, never from the parameter tree, which
// keeps whatever a restore left in it (entries without a value, another
// order), so that a state read back and saved again is the same bytes.
juce::ValueTree writeStateTree (juce::AudioProcessorValueTreeState& parameters);
} // namespace Zorv
