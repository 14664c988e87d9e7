#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace Zorv::Host
{
// Decodes a whole FLAC file with the codec library, checking each frame's
// checksum and, where the encoder stored one, the signature of all its audio;
// returns how many frames it holds, or nothing when it is damaged or ends
// early. JUCE's reader pads a damaged or cut-off stream with silence.
std::optional<juce::int64> countIntactFlacFrames (const juce::File& file);
} // namespace Zorv::Host
