/*
 * Loads the plugin bundle through BundleHost and checks what a host sees. It compares the
 * description's name and category with FamilyPlugin, expects a stereo main input, a mono side
 * chain and a stereo output, all enabled, and tests which main-bus layouts are accepted.
 */
#include "FamilyPlugin.h"

#include <gtest/gtest.h>

using Set = juce::AudioChannelSet;

TEST (FamilyBundle, LoadsAndDescribesItself)
{
    auto plugin = BundleHost::load (FamilyPlugin::bundle());
    ASSERT_NE (plugin, nullptr);
    const auto& description = plugin->description();
    EXPECT_EQ (description.name, FamilyPlugin::name());
    EXPECT_EQ (description.manufacturerName, "Zorv");
    EXPECT_EQ (description.version, "0.2.0");
    EXPECT_EQ (description.category, FamilyPlugin::category());
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (plugin->instance().getName(), FamilyPlugin::name());
}

TEST (FamilyBundle, DeclaresStereoInputAndOutputAndAMonoSideChain)
{
    auto plugin = BundleHost::load (FamilyPlugin::bundle());
    ASSERT_NE (plugin, nullptr);
    auto& instance = plugin->instance();
    // The two inputs are the main bus and the side chain, and a wrong count stops the test before
    // getBus is called.
    ASSERT_EQ (instance.getBusCount (true), 2);
    ASSERT_EQ (instance.getBusCount (false), 1);
    const struct
    {
        bool isInput;
        int index;
        const char* name;
        Set layout;
    } buses[] = {
        {true, 0, "Input", Set::stereo()},
        {true, 1, "SideChain", Set::mono()},
        {false, 0, "Output", Set::stereo()},
    };
    for (const auto& expected : buses)
    {
        const auto* bus = instance.getBus (expected.isInput, expected.index);
        EXPECT_EQ (bus->getName(), expected.name);
        EXPECT_EQ (bus->getCurrentLayout(), expected.layout) << expected.name;
        EXPECT_TRUE (bus->isEnabled()) << expected.name;
    }
}

TEST (FamilyBundle, AcceptsEqualMonoOrStereoMainBusesOnly)
{
    auto plugin = BundleHost::load (FamilyPlugin::bundle());
    ASSERT_NE (plugin, nullptr);
    const struct
    {
        Set input, output;
        bool accepted;
    } cases[] = {
        {Set::mono(), Set::mono(), true},
        {Set::stereo(), Set::stereo(), true},
        {Set::mono(), Set::stereo(), false},
        {Set::stereo(), Set::mono(), false},
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        // The side chain stays mono in every case, and only the main buses vary. They are accepted
        // only when both are mono or both are stereo.
        layout.inputBuses = {c.input, Set::mono()};
        layout.outputBuses = {c.output};
        EXPECT_EQ (plugin->instance().checkBusesLayoutSupported (layout), c.accepted)
            << c.input.getDescription() << " in, " << c.output.getDescription() << " out";
    }
}
