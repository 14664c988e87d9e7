/*
 * Reads and writes WAV files through JUCE's WAV format, to and from an Audio value that holds a
 * sample rate and a sample buffer. Each function reports failure, as empty or false, with a
 * one-line reason naming the file in error.
 */
#include "host/WavFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <limits>

namespace Zorv::Host
{
std::optional<Audio> readWav (const juce::File& file, juce::String& error)
{
    if (!file.existsAsFile())
    {
        error = "no such file: " + file.getFullPathName();
        return std::nullopt;
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (file.createInputStream().release(), true));
    // The buffer is sized with an int sample count, so a longer file is refused rather than cut
    // short.
    if (reader == nullptr || reader->numChannels == 0 || reader->sampleRate <= 0.0 ||
        reader->lengthInSamples > std::numeric_limits<int>::max())
    {
        error = "not a readable WAV file: " + file.getFullPathName();
        return std::nullopt;
    }

    Audio audio;
    audio.sampleRate = reader->sampleRate;
    audio.samples.setSize ((int)reader->numChannels, (int)reader->lengthInSamples);
    if (!reader->read (&audio.samples, 0, (int)reader->lengthInSamples, 0, true, true))
    {
        error = "cannot read WAV file: " + file.getFullPathName();
        return std::nullopt;
    }
    return audio;
}

bool writeWav (const juce::File& file, const Audio& audio, juce::String& error)
{
    // The old file is deleted first because a JUCE output stream on an existing file appends to
    // it.
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
    {
        error = "cannot write file: " + file.getFullPathName();
        return false;
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
        stream.get(), audio.sampleRate, (unsigned int)audio.samples.getNumChannels(), 32, {}, 0));
    if (writer == nullptr)
    {
        error = "cannot write WAV file: " + file.getFullPathName();
        return false;
    }
    // It is released only once the writer exists: when createWriterFor fails, the stream is still
    // owned here and is freed on return. Destroying the writer at return also deletes the stream.
    stream.release(); // the writer owns it now

    if (!writer->writeFromAudioSampleBuffer (audio.samples, 0, audio.samples.getNumSamples()))
    {
        error = "cannot write WAV file: " + file.getFullPathName();
        return false;
    }
    return true;
}
} // namespace Zorv::Host
