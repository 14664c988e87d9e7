/*
 * Drives TestRigProcessor through the juce::AudioProcessor calls a host makes: setting bus
 * layouts, preparing, processing blocks, setting parameters and supplying a play head. Each test
 * checks what the DSP object behind p.rig() receives and what the host gets back. The helpers wrap
 * processBlock with an empty MIDI buffer and set a main bus with an optional mono side-chain
 * input. Each test builds its own processor, so no state passes from one to the next.
 */
#include "TestRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr float quietNan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// A play head whose position carries a tempo only while bpm holds a value, so an empty Optional
// stands for a host that reports none.
struct TempoPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (bpm)
            info.setBpm (*bpm);
        return info;
    }
    juce::Optional<double> bpm;
};

void process (juce::AudioProcessor& p, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}

void setMainLayout (juce::AudioProcessor& p, const juce::AudioChannelSet& main, bool sideChain)
{
    juce::AudioProcessor::BusesLayout layout;
    // The second input bus is the side chain: mono when asked for, otherwise disabled.
    layout.inputBuses = {main, sideChain ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::disabled()};
    layout.outputBuses = {main};
    ASSERT_TRUE (p.setBusesLayout (layout));
}
} // namespace

TEST (AudioLoop, MonoBlockFeedsBothInputsAndWritesChannelZero)
{
    TestRigProcessor p;
    setMainLayout (p, juce::AudioChannelSet::mono(), true);
    p.prepareToPlay (48000.0, 16);
    // With gain 2, each main sample 0.25 (i + 1) should come back as 0.5 (i + 1).
    p.rig().gain = 2.0f;

    juce::AudioBuffer<float> buffer (2, 4); // main, side chain
    for (int i = 0; i < 4; ++i)
    {
        buffer.setSample (0, i, 0.25f * float (i + 1));
        buffer.setSample (1, i, -0.5f);
    }
    process (p, buffer);
    // The last sample seen is 0.25 * 4 = 1, and the single mono channel feeds both the left and
    // the right input.
    EXPECT_EQ (p.rig().lastInput.left, 1.0f);
    EXPECT_EQ (p.rig().lastInput.right, 1.0f);
    EXPECT_EQ (p.rig().lastSideChain, -0.5f);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (buffer.getSample (0, i), 0.5f * float (i + 1));
        EXPECT_EQ (buffer.getSample (1, i), -0.5f); // the side chain is not written
    }
    EXPECT_TRUE (p.monoDetected);
    EXPECT_TRUE (p.plugin.uiDirty);

    p.plugin.uiDirty = false;
    process (p, buffer);
    EXPECT_FALSE (p.plugin.uiDirty); // latched once
}

TEST (AudioLoop, StereoBlockTakesTheSideChainFromTheChannelAfterTheMainBus)
{
    TestRigProcessor p;
    p.prepareToPlay (44100.0, 16);
    juce::AudioBuffer<float> buffer (3, 2);
    // Channel 2, after the stereo main bus, is the side chain and its last sample is infinite. The
    // main channels' last samples should reach the DSP object as 0.2 and -0.4.
    const float values[3][2] = {{0.1f, 0.2f}, {-0.3f, -0.4f}, {0.7f, inf}};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 2; ++i)
            buffer.setSample (c, i, values[c][i]);
    process (p, buffer);
    EXPECT_EQ (p.rig().lastInput.left, 0.2f);
    EXPECT_EQ (p.rig().lastInput.right, -0.4f);
    EXPECT_EQ (p.rig().lastSideChain, 0.0f); // non-finite side chain is cleaned
    EXPECT_FALSE (p.monoDetected);

    // A block with only the main channels gives a side chain of 0.
    juce::AudioBuffer<float> noSideChain (2, 1);
    noSideChain.clear();
    process (p, noSideChain);
    EXPECT_EQ (p.rig().lastSideChain, 0.0f);
}

TEST (AudioLoop, NonFiniteSamplesBecomeZeroOnBothSides)
{
    TestRigProcessor p;
    p.prepareToPlay (48000.0, 16);
    juce::AudioBuffer<float> buffer (3, 3);
    // The last left sample, minus infinity, is the one lastInput holds, and it must arrive as 0.
    const float in[3] = {quietNan, inf, -inf};
    for (int i = 0; i < 3; ++i)
    {
        buffer.setSample (0, i, in[i]);
        buffer.setSample (1, i, 0.5f);
        buffer.setSample (2, i, 0.0f);
    }
    process (p, buffer);
    EXPECT_EQ (p.rig().lastInput.left, 0.0f);
    EXPECT_EQ (p.rig().lastInput.right, 0.5f);

    p.rig().gain = inf; // the DSP object misbehaves: the host still gets finite audio
    process (p, buffer);
    // Only the two main channels are checked, since channel 2 is the side-chain input.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE (std::isfinite (buffer.getSample (c, i)));
}

TEST (AudioLoop, ReportedLatencyAddsTheConverterDelayAndTheDspLatency)
{
    struct Case
    {
        float oversamplingIndex;
        std::int64_t dspLatency;
        int reported;
    };
    // Each case is oversampling index, DSP latency and reported latency. At index 0 the DSP
    // latency is reported unchanged, and a negative one as 0. At index 2 with no DSP latency, the
    // converter alone gives 23.
    for (const auto& c :
         {Case{0, 0, 0}, Case{0, 96, 96}, Case{1, 96, 71}, Case{2, 0, 23}, Case{3, 100, 35}, Case{0, -5, 0}})
    {
        TestRigProcessor p;
        p.setValue ("Oversampling", c.oversamplingIndex);
        p.prepareToPlay (48000.0, 16);
        // The DSP latency is set after prepareToPlay and read back once applyChanges has run.
        p.plugin.latencySamples = c.dspLatency;
        p.applyChanges();
        EXPECT_EQ (p.getLatencySamples(), c.reported) << c.oversamplingIndex << " " << c.dspLatency;
    }
}

TEST (AudioLoop, PrepareOnlyAtANewRate)
{
    TestRigProcessor p;
    // A rate of 0 is not prepared, so no reset reaches the DSP object.
    p.prepareToPlay (0.0, 16);
    EXPECT_TRUE (p.rig().resetRates.empty());
    p.prepareToPlay (48000.0, 16);
    const auto resets = p.rig().resetRates.size();
    EXPECT_EQ (p.rig().resetRates.back(), 48000.0f);
    EXPECT_EQ (p.hostSampleRate.load(), 48000.0f);
    // The same rate with a new block size does not reset again.
    p.prepareToPlay (48000.0, 1024);
    EXPECT_EQ (p.rig().resetRates.size(), resets);
    p.prepareToPlay (96000.0, 16);
    EXPECT_EQ (p.rig().resetRates.back(), 96000.0f);
}

TEST (AudioLoop, BlockBeforePrepareIsPassedThrough)
{
    TestRigProcessor p;
    juce::AudioBuffer<float> buffer (2, 2);
    buffer.setSample (0, 0, 0.5f);
    buffer.setSample (1, 1, -0.25f);
    process (p, buffer);
    EXPECT_EQ (buffer.getSample (0, 0), 0.5f);
    EXPECT_EQ (buffer.getSample (1, 1), -0.25f);
}

TEST (AudioLoop, OnlyAChangedHostTempoReachesTheDspObject)
{
    TestRigProcessor p;
    TempoPlayHead playHead;
    p.setPlayHead (&playHead);
    p.prepareToPlay (48000.0, 16);
    juce::AudioBuffer<float> buffer (3, 8);
    buffer.clear();

    struct Step
    {
        juce::Optional<double> bpm;
        int changes;
        float stored;
    };
    // Each step gives the host's tempo, the count of tempo changes seen so far and the tempo the
    // DSP object should hold. A repeat, a missing tempo and NaN change nothing.
    const Step steps[] = {{120.0, 1, 120.0f},
                          {120.0, 1, 120.0f},
                          {90.0, 2, 90.0f},
                          {{}, 2, 90.0f},
                          {90.0, 2, 90.0f},
                          {120.3333333333, 3, 120.33333f},
                          {120.3333333334, 3, 120.33333f}, // the same float
                          {std::nan (""), 3, 120.33333f}};
    for (const auto& s : steps)
    {
        playHead.bpm = s.bpm;
        process (p, buffer);
        EXPECT_EQ (p.rig().tempoChanges, s.changes);
        EXPECT_FLOAT_EQ (p.plugin.tempo, s.stored);
    }
}

TEST (AudioLoop, HostParameterChangeReachesTheDspObjectWithoutAnEditor)
{
    TestRigProcessor p;
    p.prepareToPlay (48000.0, 16);
    // Changes pending after prepareToPlay are applied first, so the update count starts with
    // nothing pending.
    p.applyChanges();
    const int updates = p.rig().updates;
    p.setValue ("Threshold", -42.0f);
    p.setValue ("rb:Mode:Wideband", 1.0f);
    p.setValue ("rb:Mode:Bell", 0.0f);
    p.setValue ("tg:Solo:Low", 1.0f);
    p.setValue ("Detector", 1.0f);
    EXPECT_EQ (p.rig().threshold, -20.0f); // not before the next block
    p.applyChanges();
    EXPECT_EQ (p.rig().threshold, -42.0f);
    EXPECT_EQ (p.rig().mode, 0);
    EXPECT_TRUE (p.rig().soloLow);
    EXPECT_EQ (p.rig().detector, 1);
    EXPECT_EQ (p.rig().updates, updates + 1); // one update for the whole batch
    // With nothing pending, a further applyChanges makes no update.
    p.applyChanges();
    EXPECT_EQ (p.rig().updates, updates + 1);
}

TEST (AudioLoop, OversamplingCallsTheDspObjectFactorTimesAtTheRaisedRate)
{
    for (int index : {0, 1, 2, 3})
    {
        TestRigProcessor p;
        p.prepareToPlay (48000.0, 16);
        p.setValue ("Oversampling", float (index));
        juce::AudioBuffer<float> buffer (3, 10);
        buffer.clear();
        process (p, buffer);
        // At index 3 the factor is 8, so the 10 samples take 80 calls at 384000 Hz.
        const long factor = 1L << index;
        EXPECT_EQ (p.rig().processCalls, 10 * factor);
        EXPECT_EQ (p.rig().sampleRate, 48000.0f * float (factor));
    }
}
