#pragma once

// The earlier name of the audio-file functions, for the tests that read and
// write their files as WAV.
#include "host/Audio.h"
#include "host/AudioFile.h"

namespace Zorv::Host
{
inline std::optional<Audio> readWav (const juce::File& file, juce::String& error)
{
    return readAudioFile (file, {}, error);
}

// 32-bit float, so that rendered values come back exactly.
inline bool writeWav (const juce::File& file, const Audio& audio, juce::String& error)
{
    return writeAudioFile (file, audio, SampleFormat::float32, error);
}
} // namespace Zorv::Host
