/*
 * Helpers that run the kvhost command-line program through the shell, plus a gtest fixture that
 * gives each test its own temporary folder. run joins the words into one shell command, quoting
 * each word, and sends stdout and stderr into temporary files. It then turns the wait status into
 * an Outcome and reads both files back; kvhost puts the executable in front of the words. The
 * Kvhost fixture makes the folder in SetUp and deletes it in TearDown, and its audio helpers read
 * and write inside that folder, so they only work between those two calls.
 */
#pragma once

#include "host/AudioFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>

// kvhost run as a user runs it, with a folder of files for each test.
namespace KvhostRun
{
inline const juce::String bundle = ZORV_LEVEL_DEMO_BUNDLE;

struct Outcome
{
    // Stays false when std::system returns -1 or the child did not exit normally; code then stays
    // -1.
    bool exited = false; // rather than killed by a signal
    int code = -1;
    juce::String out, err;

    // trimEnd drops the final newline, so a single message counts as one line rather than a line
    // plus an empty one.
    juce::StringArray errLines() const { return juce::StringArray::fromLines (err.trimEnd()); }
};

inline juce::String shellQuoted (const juce::String& word)
{
    // Each embedded quote closes the quoted run, adds an escaped quote and reopens it: it's
    // becomes 'it'\''s'.
    return "'" + word.replace ("'", "'\\''") + "'";
}

// Runs a command line (a prefix such as "env -u DISPLAY" may come first) and
// captures its exit status and both output streams.
inline Outcome run (const juce::StringArray& words, const juce::String& prefix = {})
{
    const juce::TemporaryFile out, err;
    // The prefix goes in unquoted, so it can hold several shell words or an already quoted path.
    juce::String command = prefix;
    for (const auto& word : words)
        command << " " << shellQuoted (word);
    command << " > " << shellQuoted (out.getFile().getFullPathName()) << " 2> "
            << shellQuoted (err.getFile().getFullPathName());

    const int status = std::system (command.toRawUTF8());
    Outcome result;
    result.exited = status != -1 && WIFEXITED (status);
    result.code = result.exited ? WEXITSTATUS (status) : -1;
    result.out = out.getFile().loadFileAsString();
    result.err = err.getFile().loadFileAsString();
    return result;
}

inline Outcome kvhost (juce::StringArray words, const juce::String& prefix = {})
{
    // The executable path is quoted like every other word.
    words.insert (0, ZORV_KVHOST);
    return run (words, prefix);
}

// A folder of its own for each test's files.
class Kvhost : public ::testing::Test
{
protected:
    juce::File file (const juce::String& name) const { return folder.getFile().getChildFile (name); }

    juce::String writeAudio (const juce::String& name, const juce::AudioBuffer<float>& samples,
                             double sampleRate = 48000.0) const
    {
        juce::String error;
        // EXPECT rather than ASSERT lets the test go on; the path is returned even when writing
        // failed.
        EXPECT_TRUE (Zorv::Host::writeAudioFile (file (name), {samples, sampleRate},
                                                 Zorv::Host::SampleFormat::float32, error))
            << error;
        return file (name).getFullPathName();
    }

    juce::AudioBuffer<float> readAudio (const juce::String& name) const
    {
        juce::String error;
        const auto audio = Zorv::Host::readAudioFile (file (name), {}, error);
        EXPECT_TRUE (audio) << error;
        // An empty buffer on failure keeps callers from dereferencing a missing result.
        return audio ? audio->samples : juce::AudioBuffer<float>();
    }

    static juce::AudioBuffer<float> noise (int channels, int samples)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        // The fixed seed makes every call with the same sizes return the same samples, each in
        // [-0.5, 0.5).
        juce::Random random (7);
        for (int channel = 0; channel < channels; ++channel)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (channel, i, random.nextFloat() - 0.5f);
        return buffer;
    }

    void SetUp() override { ASSERT_TRUE (folder.getFile().createDirectory()); }
    void TearDown() override { folder.getFile().deleteRecursively(); }

    const juce::TemporaryFile folder;
};
} // namespace KvhostRun
