/*
 * Checks how the level demo shows its parameters to a host: their order, names, VST3 identifiers
 * and automation flag, the Gain knob's linear dB range and text, and each choice parameter's
 * options and default. It also checks that Gain, when set through the host, is applied in steps of
 * 0.01 dB. The tests use the LevelDemoBundle fixture's parameter, set, render, constant and gainOf
 * helpers, and they read results only through the hosted instance and its rendered audio.
 */
#include "LevelDemoFixture.h"

namespace
{
// The number JUCE's VST3 client gives the host for a parameter identifier.
juce::String vst3IdOf (const juce::String& identifier)
{
    // hashCode gives a signed int. Casting it to uint32 and masking the top bit keeps the number
    // in 0..2^31-1, so a hash of -5 becomes 2^31-5, and its decimal text is what getParameterID
    // must return.
    return juce::String ((juce::uint32)identifier.hashCode() & 0x7fffffffu);
}
} // namespace

TEST_F (LevelDemoBundle, ParametersComeInCreationOrderWithTheirIdentifiers)
{
    // The family's parameters, then the VST3 client's own bypass.
    const char* const identifiers[] = {"Gain", "UI_Scale", "Theme", "Oversampling"};
    const auto& parameters = instance().getParameters();
    // The four listed parameters and the bypass that comes after them.
    ASSERT_EQ (parameters.size(), 5);
    for (int i = 0; i < 4; ++i)
    {
        auto* parameter = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameters[i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getName (64), identifiers[i]);
        EXPECT_EQ (parameter->getParameterID(), vst3IdOf (identifiers[i])) << identifiers[i];
        EXPECT_TRUE (parameter->isAutomatable()) << identifiers[i];
    }
    EXPECT_EQ (parameters[4]->getName (64), "Bypass");
}

TEST_F (LevelDemoBundle, GainIsLinearFromMinus24To24DefaultingTo0)
{
    auto& gain = parameter ("Gain");
    const auto range = Zorv::Host::numericRange (gain);
    ASSERT_TRUE (range);
    EXPECT_EQ (range->start, -24.0);
    EXPECT_EQ (range->end, 24.0);
    // On the linear range -24..24, 0 dB normalises to (0 + 24) / 48 = 0.5.
    EXPECT_FLOAT_EQ (gain.getDefaultValue(), 0.5f);
    EXPECT_EQ (gain.getText (gain.getDefaultValue(), 64), "0.00");
    EXPECT_FALSE (gain.isDiscrete()); // a knob, continuous to the host
    // Each dB value is normalised as (value + 24) / 48 and must read back with two decimals. For
    // example, -12.5 becomes 11.5 / 48 ≈ 0.2396 and must show as "-12.50".
    for (const double value : {-24.0, -12.5, 0.0, 6.0, 24.0})
        EXPECT_EQ (gain.getText ((float)((value + 24.0) / 48.0), 64), juce::String (value, 2)) << value;
}

TEST_F (LevelDemoBundle, ChoiceParametersListTheirOptionsAndDefaults)
{
    const struct
    {
        const char* name;
        juce::StringArray options;
        int defaultIndex;
    } choices[] = {
        {"UI_Scale", {"50%", "75%", "100%", "125%", "150%", "175%", "200%"}, 2},
        {"Theme", {"Light", "Dark"}, 0},
        {"Oversampling", {"disable", "FIR 2X HQ", "FIR 4X HQ", "FIR 8X HQ"}, 0},
    };
    for (const auto& choice : choices)
    {
        auto& p = parameter (choice.name);
        const int last = choice.options.size() - 1;
        // One step per option, for example 7 for UI_Scale.
        EXPECT_EQ (p.getNumSteps(), choice.options.size()) << choice.name;
        EXPECT_TRUE (p.isDiscrete()) << choice.name;
        // Option i sits at the normalised value i / last. For Oversampling, last is 3, so "FIR 4X
        // HQ" is at 2/3.
        for (int i = 0; i <= last; ++i)
            EXPECT_EQ (p.getText ((float)i / (float)last, 64), choice.options[i]) << choice.name;
        EXPECT_FLOAT_EQ (p.getDefaultValue(), (float)choice.defaultIndex / (float)last) << choice.name;
        EXPECT_EQ (p.getCurrentValueAsText(), choice.options[choice.defaultIndex]) << choice.name;
    }
}

// The host may send any value; the plug-in takes it in steps of 0.01 dB
// counted from the start of the range, which the level shows.
TEST_F (LevelDemoBundle, GainSnapsToStepsOfAHundredthOfADecibel)
{
    const struct
    {
        double sent, taken;
    } cases[] = {
        {-12.343, -12.34}, {5.678, 5.68}, {-23.996, -24.0}, {17.2549, 17.25}, {0.0, 0.0},
    };
    for (const auto& c : cases)
    {
        set ("Gain", c.sent);
        const auto output = render (constant (2, blockSize, 0.25f)).samples;
        // Dividing the block's last output sample by the constant 0.25 input gives the linear gain
        // that was applied.
        const double gain = output.getSample (0, blockSize - 1) / 0.25;
        EXPECT_NEAR (gain, gainOf (c.taken), 1e-6 * gainOf (c.taken)) << c.sent;
        // When the sent value was rounded, the output must also differ from the unrounded gain, so
        // a pass cannot come from applying the value as sent. For example, -12.343 against -12.34
        // is 0.003 dB, about 3.5e-4 relative, well above the 1e-5 bound.
        if (c.sent != c.taken)
            EXPECT_GT (std::abs (gain - gainOf (c.sent)), 1e-5 * gainOf (c.taken)) << c.sent;
    }
}
