/*
 * Checks what the bundle tells a host about itself: its description and SDK, and which main and
 * side-chain bus layouts it accepts. It also checks that processing continues when a host disables
 * buses, and the answers it gives on programs, MIDI and tail length.
 */
#include "LevelDemoFixture.h"

using Set = juce::AudioChannelSet;

TEST_F (LevelDemoBundle, DescribesItselfToTheHost)
{
    const auto& description = plugin->description();
    EXPECT_EQ (description.name, "levelDemo");
    EXPECT_EQ (description.manufacturerName, "Zorv");
    EXPECT_EQ (description.version, "0.2.0");
    EXPECT_EQ (description.category, "Fx");
    EXPECT_FALSE (description.isInstrument);
    // Only the SDK's major family is fixed; the rest of the version string may vary.
    EXPECT_TRUE (plugin->sdkVersion().startsWith ("VST 3.")) << plugin->sdkVersion();
    EXPECT_EQ (instance().getName(), "levelDemo");
}

TEST_F (LevelDemoBundle, AcceptsEqualMonoOrStereoMainBusesWhateverTheSideChain)
{
    // Main input and output must be equal and either mono or stereo. The side chain may be mono,
    // stereo or disabled.
    const struct
    {
        Set input, output, sideChain;
        bool accepted;
    } cases[] = {
        {Set::mono(), Set::mono(), Set::mono(), true},
        {Set::mono(), Set::mono(), Set::stereo(), true},
        {Set::mono(), Set::mono(), Set::disabled(), true},
        {Set::stereo(), Set::stereo(), Set::mono(), true},
        {Set::stereo(), Set::stereo(), Set::stereo(), true},
        {Set::stereo(), Set::stereo(), Set::disabled(), true},
        {Set::mono(), Set::stereo(), Set::mono(), false},
        {Set::stereo(), Set::mono(), Set::mono(), false},
        {Set::createLCR(), Set::createLCR(), Set::mono(), false},
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        // The second input bus is the side chain.
        layout.inputBuses = {c.input, c.sideChain};
        layout.outputBuses = {c.output};
        EXPECT_EQ (instance().checkBusesLayoutSupported (layout), c.accepted)
            << c.input.getDescription() << " in, " << c.output.getDescription() << " out, "
            << c.sideChain.getDescription() << " side chain";
    }
}

// A VST3 host may disable any bus; JUCE's VST3 client never refuses that and
// keeps the processor's own buses enabled when the processor refuses the
// layout (as it refuses a disabled main output), discarding what the host
// does not take. Processing must go on undisturbed.
TEST_F (LevelDemoBundle, KeepsProcessingWhenTheHostDisablesBuses)
{
    const struct
    {
        Set input, output, sideChain;
    } cases[] = {
        {Set::stereo(), Set::stereo(), Set::disabled()},
        {Set::stereo(), Set::disabled(), Set::mono()},
        {Set::disabled(), Set::stereo(), Set::mono()},
        {Set::disabled(), Set::disabled(), Set::disabled()},
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = {c.input, c.sideChain};
        layout.outputBuses = {c.output};
        ASSERT_TRUE (instance().setBusesLayout (layout));
        instance().prepareToPlay (sampleRate, blockSize);
        // At least one channel, so the buffer is valid even with every bus disabled.
        auto buffer = noise (
            std::max ({1, instance().getTotalNumInputChannels(), instance().getTotalNumOutputChannels()}),
            blockSize, 3);
        const auto input = buffer;
        juce::MidiBuffer midi;
        // The same buffer is processed in place four times, so state carried between blocks is
        // exercised too.
        for (int block = 0; block < 4; ++block)
            instance().processBlock (buffer, midi);
        EXPECT_TRUE (allFinite (buffer));
        // The output is compared only when both main buses are stereo, and then it must still
        // equal the untouched copy bit for bit after four passes.
        if (c.output == Set::stereo() && c.input == Set::stereo())
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    ASSERT_EQ (buffer.getSample (channel, i), input.getSample (channel, i));
        // Released each round so that the next layout is prepared from scratch.
        instance().releaseResources();
    }
}

// With a single program the VST3 client offers the host no program list and
// no program parameter; there is nothing to switch.
TEST_F (LevelDemoBundle, AnswersProgramMidiAndTailQuestions)
{
    // Prepared first so that the answers come from a ready instance.
    instance().prepareToPlay (sampleRate, blockSize);
    EXPECT_EQ (instance().getNumPrograms(), 0);
    for (auto* parameter : instance().getParameters())
        EXPECT_NE (parameter->getName (64), "Program");
    EXPECT_FALSE (instance().acceptsMidi());
    EXPECT_FALSE (instance().producesMidi());
    EXPECT_FALSE (instance().isMidiEffect());
    EXPECT_EQ (instance().getTailLengthSeconds(), 0.0);
    instance().releaseResources();
}
