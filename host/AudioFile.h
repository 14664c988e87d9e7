#pragma once

#include "host/Audio.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace Zorv::Host
{
// What a file may hold for the host to take it: the plug-ins' buses take one
// or two channels, and run from 8 kHz to 768 kHz.
struct AudioFileLimits
{
    int maximumChannels = 2;
    double lowestRate = 8000.0;
    double highestRate = 768000.0;
};

// The whole of a WAV, AIFF or FLAC file. Its header is checked before any
// sample is read: channels and rate within the limits, no more frames than
// the file's size can hold. Empty, with a one-line reason in error, when the
// file cannot be read, is outside the limits or ends before its last frame.
std::optional<Audio> readAudioFile (const juce::File& file, const AudioFileLimits& limits,
                                    juce::String& error);

enum class SampleFormat
{
    int16,
    int24,
    float32
};

// "16", "24" or "32f".
std::optional<SampleFormat> sampleFormatFromText (const juce::String& text);

// False, with a one-line reason in error, when writeAudioFile is sure to
// refuse the file: its format cannot hold the samples, or it names something
// that is not a regular file.
bool canWriteAudioFile (const juce::File& file, SampleFormat format, juce::String& error);

// Written as AIFF for a name ending in .aif or .aiff, FLAC for .flac, else
// WAV. An existing file is replaced only once the new one is complete, and
// anything but a regular file is never replaced. False, with a one-line
// reason in error, when the format cannot hold the sample format (AIFF and
// FLAC have no float, FLAC no 8 or 32 bits) or the file cannot be written.
bool writeAudioFile (const juce::File& file, const Audio& audio, SampleFormat format, juce::String& error);
} // namespace Zorv::Host
