/*
 * Runs kvhost as a separate process against crafted and real audio files and checks what it
 * accepts, refuses and writes. WAV bytes are assembled by hand so that their headers can claim
 * channels, rates, depths or data sizes the bytes do not bear out. The KvhostFiles fixture adds
 * write on top of Kvhost's file helper, putting those bytes on disk and handing back paths for the
 * command line. Refusals must exit 1 with one stderr line that starts with "kvhost: ", and written
 * files are read back by Python's wave, scipy or aifc and by the host's own reader.
 */
#include "KvhostRun.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace KvhostRun;

namespace
{
// A plain PCM WAV header followed by the given data; claimedDataBytes is what
// the data chunk says it holds, which a crafted file makes larger than it is.
juce::MemoryBlock wavFile (int channels, juce::uint32 rate, int bits, const juce::MemoryBlock& data,
                           juce::uint32 claimedDataBytes)
{
    // Bytes per frame in integer arithmetic: stereo 16-bit gives 4, and mono 12-bit gives 1
    // because 12 / 8 truncates.
    const auto blockAlign = (juce::uint16) (channels * bits / 8);
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    // The RIFF size is the 36 header bytes after this field plus the claimed data, clamped to 32
    // bits so that a claim such as 0xfffffff0 cannot wrap around.
    out.writeInt ((int)std::min<juce::uint64> (36ull + claimedDataBytes, 0xffffffffull));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1); // PCM
    out.writeShort ((short)(juce::uint16)channels);
    out.writeInt ((int)rate);
    // Byte rate is rate times block align, e.g. 48000 × 4 = 192000 for stereo 16-bit.
    out.writeInt ((int)(rate * blockAlign));
    out.writeShort ((short)blockAlign);
    out.writeShort ((short)bits);
    out.write ("data", 4);
    // This claim and the bytes actually appended are independent, which is how the over-claiming
    // files are built.
    out.writeInt ((int)claimedDataBytes);
    out.write (data.getData(), data.getSize());
    return out.getMemoryBlock();
}

juce::MemoryBlock sineBytes (int frames)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < frames; ++i)
        out.writeShort ((short)std::lround (10000.0 * std::sin (i / 10.0)));
    return out.getMemoryBlock();
}

juce::MemoryBlock soundWav (int channels, juce::uint32 rate, int bits, int frames)
{
    // Zeroed data of exactly the size the header states; with 0 frames the file is header only but
    // still honest, e.g. 5761 channels × 8 bits × 1 frame gives 5761 bytes.
    juce::MemoryBlock data ((size_t)(frames * channels * bits / 8), true);
    return wavFile (channels, rate, bits, data, (juce::uint32)data.getSize());
}

juce::MemoryBlock firstBytes (const juce::MemoryBlock& whole, size_t size)
{
    // Copies only the leading bytes, producing files that end early; size must not exceed the
    // source.
    return juce::MemoryBlock (whole.getData(), size);
}

// The 84-byte files: a 44-byte header and 40 bytes of stereo 16-bit data.
juce::MemoryBlock overclaimingWav (juce::uint32 claimedDataBytes)
{
    // 40 bytes are 10 stereo 16-bit frames after a 44-byte header (12 RIFF, 24 fmt and 8
    // data-chunk bytes).
    return wavFile (2, 48000, 16, juce::MemoryBlock (40, true), claimedDataBytes);
}

void expectOneLineFailure (const Outcome& result, int code, const juce::String& message,
                           const juce::String& described)
{
    // A killed or timed-out process makes the remaining checks meaningless, so this one stops the
    // helper.
    ASSERT_TRUE (result.exited) << described << " did not exit normally";
    EXPECT_EQ (result.code, code) << described << ": " << result.err;
    ASSERT_EQ (result.errLines().size(), 1) << described << ":\n" << result.err;
    EXPECT_TRUE (result.err.startsWith ("kvhost: ")) << described << ": " << result.err;
    EXPECT_TRUE (result.err.contains (message)) << described << ": " << result.err;
}

// Reads a WAV with Python's own wave module (16-bit) or scipy (24-bit and
// float), readers no one here wrote, and returns "channels rate frames" and
// every sample scaled to [-1, 1), one per line, channel after channel.
juce::StringArray readWithPython (const juce::File& wav, const juce::File& listing)
{
    // When wave rejects a file or the width assertion fails (24-bit or float), scipy reads it
    // instead; its int32 result is scaled by 2^31 and float data passes through unchanged.
    const juce::String script = R"(
import sys, wave
import numpy as np
from scipy.io import wavfile
path, out = sys.argv[1], sys.argv[2]
try:
    with wave.open(path) as w:
        assert w.getsampwidth() == 2
        rate, frames, channels = w.getframerate(), w.getnframes(), w.getnchannels()
        x = np.frombuffer(w.readframes(frames), '<i2').reshape(-1, channels) / 32768.0
except (wave.Error, AssertionError):
    rate, x = wavfile.read(path)
    x = x.reshape(len(x), -1)
    x = x / 2147483648.0 if x.dtype == np.int32 else x.astype(float)
with open(out, 'w') as f:
    f.write('%d %d %d\n' % (x.shape[1], rate, x.shape[0]))
    for c in range(x.shape[1]):
        f.writelines('%.9g\n' % v for v in x[:, c])
)";
    const auto result =
        run ({"/usr/bin/python3", "-c", script, wav.getFullPathName(), listing.getFullPathName()});
    EXPECT_EQ (result.code, 0) << result.err;
    // Trimming the final newline keeps an empty string from counting as an extra line, so the
    // count is 1 + channels × frames.
    return juce::StringArray::fromLines (listing.loadFileAsString().trimEnd());
}
} // namespace

class KvhostFiles : public Kvhost
{
protected:
    juce::String write (const juce::String& name, const juce::MemoryBlock& bytes) const
    {
        EXPECT_TRUE (file (name).replaceWithData (bytes.getData(), bytes.getSize()));
        return file (name).getFullPathName();
    }
};

// Files whose headers lie or that end early: each is refused in one line
// before a sample is read, and nothing is written.
TEST_F (KvhostFiles, UntrustworthyAudioFilesFailWithOneLine)
{
    const auto good = writeAudio ("good.wav", noise (2, 1000));
    // 4800 frames are exactly the 9600 bytes claimed, 9644 in all; cutting this file gives
    // header-only (44), half (4822) and last-frame-cut (9643, one byte short of the final sample)
    // versions.
    const auto sound = wavFile (1, 48000, 16, sineBytes (4800), 9600);
    const auto flac = file ("whole.flac");
    {
        juce::String error;
        // A complete stereo FLAC from the host's own writer, halved below into a file that ends
        // mid-stream.
        ASSERT_TRUE (Zorv::Host::writeAudioFile (flac, {noise (2, 20000), 48000.0},
                                                 Zorv::Host::SampleFormat::int16, error))
            << error;
    }
    juce::MemoryBlock flacBytes;
    ASSERT_TRUE (flac.loadFileAsData (flacBytes));

    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* message;
    } files[] = {
        {"65535-channels.wav", soundWav (65535, 48000, 16, 0), "claims 65535 channels; 1 to 2 are taken"},
        {"32768-channels.wav", soundWav (32768, 48000, 16, 0), "claims 32768 channels"},
        {"5761-channels.wav", soundWav (5761, 48000, 8, 1), "claims 5761 channels"},
        {"32767-channels.wav", soundWav (32767, 48000, 8, 1), "claims 32767 channels"},
        {"3-channels.wav", soundWav (3, 48000, 16, 10), "claims 3 channels"},
        {"data-0xfffffff0.wav", overclaimingWav (0xfffffff0u), "more than its 84 bytes can hold"},
        {"data-512MiB.wav", overclaimingWav (512u << 20), "more than its 84 bytes can hold"},
        {"header-only.wav", firstBytes (sound, 44), "more than its 44 bytes can hold"},
        {"half.wav", firstBytes (sound, sound.getSize() / 2), "can hold"},
        {"last-frame-cut.wav", firstBytes (sound, sound.getSize() - 1), "ends before its last frame"},
        {"1Hz.wav", soundWav (1, 1, 16, 10), "sample rate of 1 Hz"},
        {"100Hz.wav", soundWav (1, 100, 16, 10), "sample rate of 100 Hz"},
        {"4kHz.wav", soundWav (1, 4000, 16, 10), "sample rate of 4000 Hz"},
        {"1MHz.wav", soundWav (1, 1000000, 16, 10), "sample rate of 1000000 Hz"},
        {"3MHz.wav", soundWav (1, 3000000, 16, 10), "sample rate of 3000000 Hz"},
        {"12-bit.wav", wavFile (1, 48000, 12, juce::MemoryBlock (20, true), 20), "12-bit samples"},
        {"half.flac", firstBytes (flacBytes, flacBytes.getSize() / 2), "ends before its last frame"},
        {"not-audio.wav", juce::MemoryBlock ("not audio", 9), "not a readable WAV, AIFF or FLAC file"},
    };

    // Every refused file must leave this path absent.
    const auto out = file ("out.wav");
    for (const auto& f : files)
    {
        const auto path = write (f.name, f.bytes);
        // The main input and the side chain alike; a hang ends after 20 s as a failure.
        for (const auto& role : {"--in", "--sidechain"})
        {
            // The good file fills the role not under test: for --sidechain the bad file is
            // appended, and for --in it replaces the good input.
            juce::StringArray words{"render", bundle, "--out", out.getFullPathName()};
            words.addArray (juce::StringArray{"--in", good});
            if (juce::String (role) == "--sidechain")
                words.addArray (juce::StringArray{"--sidechain", path});
            else
                words.set (words.indexOf (good), path);
            const auto described = juce::String (f.name) + " as " + role;
            // Exit code 1 is expected for every refusal, on both roles.
            expectOneLineFailure (kvhost (words, "timeout 20"), 1, f.message, described);
            EXPECT_FALSE (out.exists()) << described;
        }
    }
}

// An output or state file named by a directory, or by anything else that is
// not a regular file, is left alone.
TEST_F (KvhostFiles, OutputsNeverReplaceWhatIsNotARegularFile)
{
    const auto in = writeAudio ("in.wav", noise (2, 1000));
    const auto folder = file ("folder");
    ASSERT_TRUE (folder.createDirectory());
    const auto link = file ("link.wav");
    ASSERT_TRUE (file ("target.wav").replaceWithText ("kept"));
    // target.wav keeps "kept" so that a write through the link would show up as changed contents.
    ASSERT_TRUE (file ("target.wav").createSymbolicLink (link, true));
    const auto out = file ("out.wav").getFullPathName();

    const struct
    {
        juce::StringArray options;
        const char* message;
    } cases[] = {
        {{"--out", folder.getFullPathName()}, "is not a regular file"},
        {{"--out", out, "--save-state", folder.getFullPathName()}, "is not a regular file"},
        {{"--out", link.getFullPathName()}, "is not a regular file"},
        {{"--out", "/dev/null"}, "is not a regular file"},
        {{"--out", file ("out.flac").getFullPathName()}, "FLAC file cannot hold 32-bit float samples"},
        {{"--out", file ("out.aiff").getFullPathName()}, "AIFF file cannot hold 32-bit float samples"},
    };
    // After each case the folder must still be an empty directory, the link a link, its target
    // unchanged, and out.wav unwritten, including the --save-state case, where --out itself names
    // a regular file.
    for (const auto& c : cases)
    {
        juce::StringArray words{"render", bundle, "--in", in};
        words.addArray (c.options);
        const auto described = c.options.joinIntoString (" ");
        expectOneLineFailure (kvhost (words), 1, c.message, described);
        EXPECT_TRUE (folder.isDirectory()) << described;
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << described;
        EXPECT_TRUE (link.isSymbolicLink()) << described;
        EXPECT_EQ (file ("target.wav").loadFileAsString(), "kept") << described;
        EXPECT_FALSE (juce::File (out).exists()) << described;
    }
}

// What --bits writes, as independent readers see it; a render at 0 dB is
// the input, within a step of the sample format.
TEST_F (KvhostFiles, RenderWritesStandardWavFilesAtEachDepth)
{
    constexpr int channels = 2, frames = 1000;
    const auto input = noise (channels, frames);
    // Written at 44100 Hz so that the reader's header line proves the rate is carried through
    // rather than defaulted.
    const auto in = writeAudio ("in.wav", input, 44100.0);
    const struct
    {
        const char* bits;
        double step; // of the sample format, in full scale
    } depths[] = {{"16", 1.0 / 32768}, {"24", 1.0 / 8388608}, {"32f", 0.0}};

    for (const auto& depth : depths)
    {
        const auto out = file (juce::String ("out-") + depth.bits + ".wav");
        const auto result =
            kvhost ({"render", bundle, "--in", in, "--out", out.getFullPathName(), "--bits", depth.bits});
        ASSERT_EQ (result.code, 0) << result.err;
        const auto lines = readWithPython (out, file ("listing.txt"));
        // One header line plus 2 × 1000 samples gives 2001 lines.
        ASSERT_EQ (lines.size(), 1 + channels * frames) << depth.bits;
        EXPECT_EQ (lines[0], "2 44100 1000") << depth.bits;
        for (int channel = 0; channel < channels; ++channel)
            for (int i = 0; i < frames; ++i)
                ASSERT_NEAR (lines[1 + channel * frames + i].getDoubleValue(), input.getSample (channel, i),
                             depth.step + 1e-9)
                    << depth.bits << " bits, channel " << channel << ", frame " << i;
    }
}

// AIFF and FLAC, by the output's name, read back as kvhost reads its inputs;
// AIFF also by Python's aifc.
TEST_F (KvhostFiles, RenderWritesAiffAndFlacByName)
{
    constexpr int frames = 3000;
    const auto input = noise (1, frames);
    const auto in = writeAudio ("in.wav", input);
    // The format is chosen from the output's extension alone; 24 bits is passed because both
    // formats refuse 32-bit float.
    for (const juce::String name : {"out.aiff", "out.flac"})
    {
        const auto result =
            kvhost ({"render", bundle, "--in", in, "--out", file (name).getFullPathName(), "--bits", "24"});
        ASSERT_EQ (result.code, 0) << result.err;
        const auto back = readAudio (name);
        ASSERT_EQ (back.getNumChannels(), 1) << name;
        ASSERT_EQ (back.getNumSamples(), frames) << name;
        // A tolerance of one 24-bit step, 1/8388608 of full scale.
        for (int i = 0; i < frames; ++i)
            ASSERT_NEAR (back.getSample (0, i), input.getSample (0, i), 1.0 / 8388608 + 1e-9)
                << name << " " << i;
    }

    // -W ignore silences Python warnings so they do not reach stderr.
    const auto aifc = run ({"/usr/bin/python3", "-W", "ignore", "-c",
                            "import aifc,sys; a=aifc.open(sys.argv[1]); "
                            "print(a.getnchannels(), a.getsampwidth(), a.getframerate(), a.getnframes())",
                            file ("out.aiff").getFullPathName()});
    // Expected header: 1 channel, 3 bytes per sample for 24 bits, 48000 Hz and all 3000 frames.
    EXPECT_EQ (aifc.out.trim(), "1 3 48000 3000") << aifc.err;
}
