/*
 * Reads and writes whole audio files for the host. A read opens the file and wraps its stream in a
 * ShortReadWatch. A manager that knows only WAV, AIFF and FLAC then picks a reader, and the header
 * is checked against the limits and the file's size before the sample buffer is sized. FLAC frames
 * are also counted, and every sample is then read in one call. A write picks the format from the
 * name's extension, checks the bit depth, and writes through replaceFile into a temporary file.
 * Each call builds its own Formats.
 */
#include "host/AudioFile.h"

#include "host/FlacStream.h"
#include "host/OutputFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <limits>
#include <memory>

namespace Zorv::Host
{
namespace
{
// FLAC's smallest frame, a header, one constant subframe per channel and a
// checksum, takes at least 9 bytes and holds at most 65535 frames of audio.
constexpr juce::int64 smallestFlacFrameBytes = 9;
constexpr juce::int64 largestFlacFrameLength = 65535;

// WAV, AIFF and FLAC, one by one: JUCE's basic formats would bring Ogg
// Vorbis too, whose length the file's size does not bound.
struct Formats
{
    Formats()
    {
        // The true makes WAV the manager's default format; AIFF and FLAC are only alternatives.
        manager.registerFormat (wav = new juce::WavAudioFormat(), true);
        manager.registerFormat (aiff = new juce::AiffAudioFormat(), false);
        manager.registerFormat (flac = new juce::FlacAudioFormat(), false);
    }

    juce::AudioFormatManager manager;
    juce::AudioFormat* wav = nullptr; // owned by the manager
    juce::AudioFormat* aiff = nullptr;
    juce::AudioFormat* flac = nullptr;
};

// Forwards a file's stream and remembers whether a read came back short: in
// WAV and AIFF sample data, the file ends before its last frame.
class ShortReadWatch : public juce::InputStream
{
public:
    explicit ShortReadWatch (std::unique_ptr<juce::InputStream> streamToWatch)
        : source (std::move (streamToWatch))
    {
    }

    // Called just before the sample read, so short reads while the reader parsed the header are
    // forgotten.
    void startWatching() noexcept { readShort = false; }
    bool sawShortRead() const noexcept { return readShort; }

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 position) override { return source->setPosition (position); }

    int read (void* destination, int bytes) override
    {
        const int got = source->read (destination, bytes);
        // Sticky: once a read comes back short the flag stays set until startWatching clears it.
        readShort = readShort || got < bytes;
        return got;
    }

private:
    std::unique_ptr<juce::InputStream> source;
    bool readShort = false;
};

// Without an exponent: "1000000 Hz", not "1e+06 Hz".
juce::String hertz (double rate)
{
    // The 1e15 bound keeps the int64 cast in range. For example, 44100.0 gives "44100 Hz" and
    // 44100.5 gives "44100.500 Hz".
    const bool whole = rate == std::floor (rate) && std::abs (rate) < 1e15;
    return (whole ? juce::String ((juce::int64)rate) : juce::String (rate, 3)) + " Hz";
}

bool isUncompressedBitDepth (unsigned int bits)
{
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// The most frames a file of this size can hold, for what its header says.
juce::int64 mostFramesIn (juce::int64 fileSize, const juce::AudioFormatReader& reader, bool compressed)
{
    // A loose upper bound for FLAC. For example, a 900-byte file allows (900 / 9 + 1) * 65535 =
    // 6619035 frames; the +1 lets a file under 9 bytes still claim one frame.
    if (compressed)
        return (fileSize / smallestFlacFrameBytes + 1) * largestFlacFrameLength;
    // For example, 2 channels of 24 bits give 6 bytes per frame, so a 600-byte file allows 100
    // frames. Header bytes count as sample data, which only loosens the bound.
    const auto bytesPerFrame =
        (juce::int64)reader.numChannels * (juce::int64) ((reader.bitsPerSample + 7) / 8);
    return fileSize / bytesPerFrame;
}

juce::String checkHeader (const juce::AudioFormatReader& reader, juce::int64 fileSize, bool compressed,
                          const AudioFileLimits& limits)
{
    if (reader.numChannels < 1 || reader.numChannels > (unsigned int)limits.maximumChannels)
        // JUCE sign-extends the 16-bit count of WAV and AIFF headers.
        return "claims " + juce::String ((juce::uint16)reader.numChannels) + " channels; 1 to " +
               juce::String (limits.maximumChannels) + " are taken";
    // Written as a negated range test so that a NaN rate also fails.
    if (!(reader.sampleRate >= limits.lowestRate && reader.sampleRate <= limits.highestRate))
        return "has a sample rate of " + hertz (reader.sampleRate) + "; " + hertz (limits.lowestRate) +
               " to " + hertz (limits.highestRate) + " are taken";
    if (!compressed && !isUncompressedBitDepth (reader.bitsPerSample))
        return "has " + juce::String (reader.bitsPerSample) + "-bit samples; 8, 16, 24 or 32 are taken";
    // The channel and bit-depth checks above run first, so bytesPerFrame here is at least 1 and
    // the division in mostFramesIn cannot be by zero.
    if (reader.lengthInSamples < 0 || reader.lengthInSamples > mostFramesIn (fileSize, reader, compressed))
        return "claims " + juce::String (reader.lengthInSamples) + " frames, more than its " +
               juce::String (fileSize) + " bytes can hold";
    // Guards the int cast of the frame count when the buffer is sized and read.
    if (reader.lengthInSamples > std::numeric_limits<int>::max())
        return "is too long: " + juce::String (reader.lengthInSamples) + " frames";
    return {};
}
} // namespace

std::optional<Audio> readAudioFile (const juce::File& file, const AudioFileLimits& limits,
                                    juce::String& error)
{
    const auto path = file.getFullPathName();
    if (!file.existsAsFile())
    {
        error = "no such file: " + path;
        return std::nullopt;
    }
    auto fileStream = file.createInputStream();
    if (fileStream == nullptr)
    {
        error = "cannot open " + path;
        return std::nullopt;
    }
    const auto fileSize = fileStream->getTotalLength();

    Formats formats;
    // The raw pointer is kept so that the watch can still be reached once the reader owns the
    // stream; it lives as long as reader does.
    auto* watch = new ShortReadWatch (std::move (fileStream));
    std::unique_ptr<juce::InputStream> owned (watch);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.manager.createReaderFor (std::move (owned)));
    if (reader == nullptr)
    {
        error = "not a readable WAV, AIFF or FLAC file: " + path;
        return std::nullopt;
    }

    // FLAC is recognised by comparing format names, because checkHeader, the frame count and the
    // short-read test treat it differently.
    const bool isFlac = reader->getFormatName() == formats.flac->getFormatName();
    if (const auto problem = checkHeader (*reader, fileSize, isFlac, limits); problem.isNotEmpty())
    {
        error = path + " " + problem;
        return std::nullopt;
    }
    // The frames FLAC's decoder finds intact must equal the header's length. The short-read test
    // below is applied only to WAV and AIFF.
    if (isFlac && countIntactFlacFrames (file) != reader->lengthInSamples)
    {
        error = path + " is damaged or ends before its last frame";
        return std::nullopt;
    }

    const int frames = (int)reader->lengthInSamples;
    Audio audio;
    audio.sampleRate = reader->sampleRate;
    // Sized from the checked header before reading, so the allocation is bounded by the file's
    // size.
    audio.samples.setSize ((int)reader->numChannels, frames);
    watch->startWatching();
    // A short read in WAV or AIFF fails the file even when read itself reports success.
    if (!reader->read (&audio.samples, 0, frames, 0, true, true) || (!isFlac && watch->sawShortRead()))
    {
        error = path + " ends before its last frame";
        return std::nullopt;
    }
    return audio;
}

std::optional<SampleFormat> sampleFormatFromText (const juce::String& text)
{
    if (text == "16")
        return SampleFormat::int16;
    if (text == "24")
        return SampleFormat::int24;
    if (text == "32f")
        return SampleFormat::float32;
    return std::nullopt;
}

namespace
{
juce::AudioFormat& formatForName (const Formats& formats, const juce::File& file)
{
    // The extension alone decides the format. For example, "mix.out" is written as WAV.
    return file.hasFileExtension (".aif;.aiff") ? *formats.aiff
           : file.hasFileExtension (".flac")    ? *formats.flac
                                                : *formats.wav;
}

// JUCE writes WAV at 32 bits as float; the other formats take integers only.
int bitsOf (SampleFormat format)
{
    // float32 maps to 32 bits. The bit-depth test alone would let an integer-only format take it,
    // so canWriteAudioFile also requires WAV for float.
    return format == SampleFormat::int16 ? 16 : format == SampleFormat::int24 ? 24 : 32;
}

bool canWriteAudioFile (const Formats& formats, const juce::File& file, SampleFormat format,
                        juce::String& error)
{
    auto& audioFormat = formatForName (formats, file);
    if (!audioFormat.getPossibleBitDepths().contains (bitsOf (format)) ||
        (format == SampleFormat::float32 && &audioFormat != formats.wav))
    {
        error = audioFormat.getFormatName() + " cannot hold " +
                (format == SampleFormat::float32 ? juce::String ("32-bit float")
                                                 : juce::String (bitsOf (format)) + "-bit") +
                " samples: " + file.getFullPathName();
        return false;
    }
    // Whether the path may be replaced, a regular file or nothing, is left to canReplace.
    return canReplace (file, error);
}
} // namespace

bool canWriteAudioFile (const juce::File& file, SampleFormat format, juce::String& error)
{
    // Builds a Formats of its own for each call.
    return canWriteAudioFile (Formats(), file, format, error);
}

bool writeAudioFile (const juce::File& file, const Audio& audio, SampleFormat format, juce::String& error)
{
    const Formats formats;
    // The same checks a caller could run beforehand, made again with the Formats this write uses.
    if (!canWriteAudioFile (formats, file, format, error))
        return false;
    auto* audioFormat = &formatForName (formats, file);
    const int bits = bitsOf (format);

    const int channels = audio.samples.getNumChannels();
    return replaceFile (
        file,
        [&] (const juce::File& temporary)
        {
            // Everything is written to the temporary file that replaceFile passes in.
            auto stream = temporary.createOutputStream();
            std::unique_ptr<juce::AudioFormatWriter> writer;
            if (stream != nullptr)
                // WAV as discrete channels: the plain format header that every
                // reader takes, rather than the extensible one that names speakers.
                writer.reset (audioFormat == formats.wav
                                  ? audioFormat->createWriterFor (
                                        stream.get(), audio.sampleRate,
                                        juce::AudioChannelSet::discreteChannels (channels), bits, {}, 0)
                                  : audioFormat->createWriterFor (stream.get(), audio.sampleRate,
                                                                  (unsigned int)channels, bits, {}, 0));
            // Ownership moves only once a writer exists. When creation fails, stream still deletes
            // the output stream as the lambda returns.
            if (writer != nullptr)
                stream.release(); // the writer owns it now
            if (writer == nullptr ||
                !writer->writeFromAudioSampleBuffer (audio.samples, 0, audio.samples.getNumSamples()))
            {
                error = "cannot write " + audioFormat->getFormatName() + " file: " + file.getFullPathName();
                return false;
            }
            return true;
        },
        error);
}
} // namespace Zorv::Host
