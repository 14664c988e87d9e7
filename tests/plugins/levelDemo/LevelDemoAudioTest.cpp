/*
 * Drives the loaded bundle's audio path through the fixture for each oversampling choice. It
 * checks where an impulse lands against the reported latency and how a latency change reaches the
 * host's copy. It also covers the gain on DC, stability while settings change mid-render, what
 * non-finite input becomes, mono against duplicated stereo, the side chain's absence from the
 * output and block-timed parameter changes. Each test uses one instance, so a value that is set
 * stays in force through later loop rounds unless a fresh instance is loaded.
 */
#include "LevelDemoFixture.h"

#include <algorithm>
#include <limits>

namespace
{
// Pairs a choice index with the latency, in host samples, expected once that choice is active.
struct Oversampling
{
    int choice; // index of the "Oversampling" parameter
    int latency;
};

// Every choice with the latency it adds: the converter's 23 host samples.
constexpr Oversampling oversamplingChoices[] = {{0, 0}, {1, 23}, {2, 23}, {3, 23}};

// Gives the index of the first sample of largest magnitude; with length 0, max_element returns the
// end pointer, which is index 0.
int indexOfPeak (const float* samples, int length)
{
    return (int)(std::max_element (samples, samples + length,
                                   [] (float a, float b) { return std::abs (a) < std::abs (b); }) -
                 samples);
}
} // namespace

TEST_F (LevelDemoBundle, ImpulseComesOutAtTheReportedLatency)
{
    // 4096 samples with the impulse at 1000, so even delayed by 23 it lands at 1023, well inside
    // the buffer.
    constexpr int length = 8 * blockSize, position = 1000;
    for (const auto& os : oversamplingChoices)
        for (const int channels : {1, 2})
        {
            set ("Oversampling", os.choice);
            const auto output = render (impulse (channels, length, position)).samples;
            const auto what =
                "choice " + juce::String (os.choice) + ", " + juce::String (channels) + " channel(s)";
            // This latency is read straight from the bundle, unlike the host copy's value polled
            // in the next test.
            EXPECT_EQ (plugin->latencySamples(), os.latency) << what;
            for (int channel = 0; channel < channels; ++channel)
                EXPECT_EQ (indexOfPeak (output.getReadPointer (channel), length), position + os.latency)
                    << what;
        }
}

// A DAW learns of a latency change through the plug-in's restart request,
// which reaches the host's copy through the message loop.
TEST_F (LevelDemoBundle, HostIsToldOfLatencyChanges)
{
    // Choices 2, 0 and 3 make the latency go 23, 0, 23, so every step is a change the host must
    // hear of.
    for (const auto& os : {oversamplingChoices[2], oversamplingChoices[0], oversamplingChoices[3]})
    {
        set ("Oversampling", os.choice);
        // One processed block lets the plug-in act on the new setting before the message loop is
        // pumped.
        render (constant (2, blockSize, 0.0f));
        for (int wait = 0; wait < 100 && instance().getLatencySamples() != os.latency; ++wait)
            Zorv::Host::pumpMessages (20);
        EXPECT_EQ (instance().getLatencySamples(), os.latency) << os.choice;
    }
}

TEST_F (LevelDemoBundle, DcPassesWithTheGainAtEveryOversampling)
{
    constexpr int length = 8 * blockSize;
    constexpr float level = 0.25f;
    for (const auto& os : oversamplingChoices)
        for (const double gainDb : {0.0, -24.0, 24.0, -6.0, 13.37})
        {
            set ("Oversampling", os.choice);
            set ("Gain", gainDb);
            const auto output = render (constant (2, length, level)).samples;
            // For example, -6 dB gives 0.25 · 0.50119 ≈ 0.1253. Only the last block is checked, so
            // converter delay and settling do not count.
            const double expected = level * gainOf (gainDb);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = length - blockSize; i < length; ++i)
                    ASSERT_NEAR (output.getSample (channel, i), expected, 1e-6 * expected)
                        << "choice " << os.choice << ", " << gainDb << " dB, sample " << i;
        }
}

TEST_F (LevelDemoBundle, SwitchingOversamplingWhileAudioRunsStaysFinite)
{
    constexpr int blocks = 120, block = 256;
    Zorv::Host::RenderSettings settings;
    settings.blockSize = block;
    const int sequence[] = {1, 3, 0, 2, 3, 1, 0, 3, 2, 1, 2, 0, 3};
    int at = 1;
    for (const int choice : sequence)
    {
        settings.timedSettings.push_back ({at, {"Oversampling", (double)choice}});
        settings.timedSettings.push_back ({at + 2, {"Gain", (double)(at % 48) - 24.0}});
        // The step 1 + at % 7 puts the switches at blocks 1, 3, 7, 8, 10, 14, 15, 17, 21, 22, 24,
        // 28 and 29, with each gain change two blocks later. For example, -23 dB arrives at block
        // 3 together with the next switch. All of them fall well inside the 120 blocks.
        at += 1 + at % 7;
    }
    const auto output = render (noise (2, blocks * block, 5), settings).samples;
    EXPECT_TRUE (allFinite (output));
    EXPECT_GT (output.getMagnitude (0, output.getNumSamples()), 0.0f);
    EXPECT_EQ (plugin->latencySamples(), converterLatency) << "the last choice is FIR 8X HQ";
}

TEST_F (LevelDemoBundle, NonFiniteInputNeverGivesNonFiniteOutput)
{
    constexpr int length = 16 * blockSize;
    constexpr float level = 0.25f;
    const float nonFinite[] = {std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity()};
    // Single samples, and a whole block of them, then clean audio again.
    auto input = constant (2, length, level);
    std::vector<int> positions;
    for (int i = 0; i < 30; ++i)
        positions.push_back (100 + 37 * i);
    // Thirty isolated samples from 100 in steps of 37, then all of block 3; k % 2 alternates the
    // channel and k % 3 cycles through NaN, +inf and -inf.
    for (int i = 3 * blockSize; i < 4 * blockSize; ++i)
        positions.push_back (i);
    for (size_t k = 0; k < positions.size(); ++k)
        input.setSample ((int)k % 2, positions[k], nonFinite[k % 3]);

    for (const auto& os : oversamplingChoices)
    {
        set ("Oversampling", os.choice);
        set ("Gain", 6.0);
        const auto output = render (input).samples;
        EXPECT_TRUE (allFinite (output)) << "choice " << os.choice;
        const double expected = level * gainOf (6.0);
        // Channel 0 of the last block must be back at 0.25 · 10^(6 / 20) ≈ 0.4988.
        for (int i = length - blockSize; i < length; ++i)
            ASSERT_NEAR (output.getSample (0, i), expected, 1e-6 * expected) << "choice " << os.choice;

        // Without the converter a replaced sample comes out as silence.
        if (os.choice == 0)
            for (size_t k = 0; k < positions.size(); ++k)
                EXPECT_EQ (output.getSample ((int)k % 2, positions[k]), 0.0f) << positions[k];
    }
}

TEST_F (LevelDemoBundle, MonoBlocksAreProcessedWithAnyOversampling)
{
    constexpr int length = 8 * blockSize;
    const auto input = noise (1, length, 9);
    juce::AudioBuffer<float> twice (2, length);
    twice.copyFrom (0, 0, input, 0, 0, length);
    twice.copyFrom (1, 0, input, 0, 0, length);

    for (const auto& os : oversamplingChoices)
    {
        // Fresh instances, so both renders start from the same state.
        const auto renderFresh = [&] (const juce::AudioBuffer<float>& audio)
        {
            // Replacing the instance discards the previous round's filter and converter state
            // along with its settings.
            plugin = load();
            set ("Oversampling", os.choice);
            set ("Gain", -12.0);
            return render (audio).samples;
        };
        const auto mono = renderFresh (input);
        ASSERT_EQ (mono.getNumChannels(), 1);
        EXPECT_TRUE (allFinite (mono));
        // Noise in [-1, 1) at -12 dB has peaks near 0.25, so 0.1 shows that there is real output.
        EXPECT_GT (mono.getMagnitude (0, length), 0.1f);

        // The same channel on both sides of a stereo layout comes out the same.
        const auto stereo = renderFresh (twice);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (mono.getSample (0, i), stereo.getSample (channel, i))
                    << "choice " << os.choice << ", channel " << channel << ", sample " << i;
    }
}

TEST_F (LevelDemoBundle, SideChainDoesNotReachTheLevelDemosOutput)
{
    for (const int channels : {1, 2})
    {
        const auto input = noise (channels, 4 * blockSize, 2);
        const auto sideChain = noise (1, 4 * blockSize, 4);
        // The fixture's render passes no side chain, so this test calls the host render directly
        // with one.
        Zorv::Host::RenderSettings settings;
        settings.sampleRate = sampleRate;
        settings.channels = channels;
        const Zorv::Host::Audio sideChainAudio{sideChain, sampleRate};
        juce::String error;
        const auto withSideChain =
            Zorv::Host::render (*plugin, {input, sampleRate}, &sideChainAudio, settings, error);
        ASSERT_TRUE (withSideChain) << error;
        // Exact equality with the main input is required, so any side-chain leak into the output
        // fails the check.
        for (int channel = 0; channel < channels; ++channel)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (withSideChain->samples.getSample (channel, i), input.getSample (channel, i));
    }
}

// With no editor ever opened, a host's parameter change reaches the sound at
// the start of the next block.
TEST_F (LevelDemoBundle, HostParameterChangesReachTheSoundWithoutAnEditor)
{
    for (const int block : {64, 512, 1000})
    {
        constexpr int changeBlock = 3;
        Zorv::Host::RenderSettings settings;
        settings.blockSize = block;
        // Changes land at blocks 3 and 5. With 64-sample blocks, -12 dB covers samples 192 to 319
        // and 9.5 dB starts at 320; the check allows no ramp across either boundary.
        settings.timedSettings = {{changeBlock, {"Gain", -12.0}}, {changeBlock + 2, {"Gain", 9.5}}};
        set ("Gain", 0.0);
        const auto input = noise (2, 6 * block, 1);
        const auto output = render (input, settings).samples;
        EXPECT_EQ (instance().getActiveEditor(), nullptr);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < input.getNumSamples(); ++i)
            {
                const double gain = gainOf (i < changeBlock * block         ? 0.0
                                            : i < (changeBlock + 2) * block ? -12.0
                                                                            : 9.5);
                ASSERT_NEAR (output.getSample (channel, i), input.getSample (channel, i) * gain, 1e-6)
                    << "block size " << block << ", sample " << i;
            }
    }
}
