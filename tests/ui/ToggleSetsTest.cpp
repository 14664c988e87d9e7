#include "UiRigs.h"

#include "ui/ToggleSets.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

// Records the processor's choice after every parameter change, and the gestures.
struct ChoiceRecorder : juce::AudioProcessorParameter::Listener
{
    ChoiceRecorder (RigProcessor<uiRig>& p, const Zorv::OptionsSpec& s) : processor (p), set (s)
    {
        for (const auto& option : set.options)
            processor.parameter (Zorv::mangleName ("rb", set.name, option)).addListener (this);
    }
    ~ChoiceRecorder() override
    {
        for (const auto& option : set.options)
            processor.parameter (Zorv::mangleName ("rb", set.name, option)).removeListener (this);
    }
    void parameterValueChanged (int, float) override { choices.push_back (radioChoice (processor, set)); }
    void parameterGestureChanged (int, bool starting) override { (starting ? begun : ended)++; }

    RigProcessor<uiRig>& processor;
    const Zorv::OptionsSpec& set;
    std::vector<int> choices;
    int begun = 0, ended = 0;
};

// The "Mode" set of the rig ("Wideband", "Shelf", "Bell", default "Bell") on its own.
struct RadioFixture : ::testing::Test
{
    void build()
    {
        set = std::make_unique<Zorv::RadioButtonSet> (record(), processor.dsp().uiSpec,
                                                      processor.valueTreeState);
        set->addChangeListener (&changes);
        set->setBounds (0, 0, 118, 75);
    }
    Zorv::OptionsSpec& record() { return processor.dsp().radioButtonSets[0]; }
    bool isOn (int i)
    {
        return processor.parameter (Zorv::mangleName ("rb", "Mode", record().options[i])).getValue() >= 0.5f;
    }
    std::vector<bool> toggleStates()
    {
        std::vector<bool> states;
        for (auto& t : set->toggles)
            states.push_back (t->getToggleState());
        return states;
    }
    std::vector<bool> parameterStates() { return {isOn (0), isOn (1), isOn (2)}; }

    RigProcessor<uiRig> processor;
    ChangeCounter changes;
    std::unique_ptr<Zorv::RadioButtonSet> set;
};

TEST_F (RadioFixture, ClickingTheChosenOptionChangesNothing)
{
    build();
    ChoiceRecorder recorder (processor, record());
    click (*set->toggles[2]);
    EXPECT_TRUE (set->toggles[2]->getToggleState());
    EXPECT_EQ (parameterStates(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ (changes.count, 0);
    EXPECT_TRUE (recorder.choices.empty()); // not even a passing write
    EXPECT_EQ (recorder.begun, 0);
}

TEST_F (RadioFixture, ClickingAnotherOptionChoosesItAtOnce)
{
    build();
    ChoiceRecorder recorder (processor, record());
    click (*set->toggles[0]);
    EXPECT_EQ (toggleStates(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ (parameterStates(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ (changes.count, 1);
    EXPECT_EQ (set->chosenOption(), 0);
    // The processor saw the old or the new choice only, each write a whole gesture.
    for (const int choice : recorder.choices)
        EXPECT_TRUE (choice == 2 || choice == 0) << choice;
    EXPECT_EQ (recorder.choices.back(), 0);
    EXPECT_EQ (recorder.begun, 2);
    EXPECT_EQ (recorder.ended, 2);

    EXPECT_EQ (processor.dsp().mode, 2); // the DSP object follows at the next block
    processor.applyChanges();
    EXPECT_EQ (processor.dsp().mode, 0);

    set->resized(); // the next layout keeps exactly that option on
    EXPECT_EQ (toggleStates(), (std::vector<bool>{true, false, false}));
    dispatchMessages();
    EXPECT_EQ (changes.count, 1);
}

// From "Bell" to "Shelf": with "Bell" off first, the processor would fall back
// to "Wideband" for a moment.
TEST_F (RadioFixture, ChoosingALowerOptionNeverPassesThroughTheFirst)
{
    build();
    ChoiceRecorder recorder (processor, record());
    click (*set->toggles[1]);
    ASSERT_FALSE (recorder.choices.empty());
    for (const int choice : recorder.choices)
        EXPECT_TRUE (choice == 2 || choice == 1) << choice;
    EXPECT_EQ (set->chosenOption(), 1);
}

// A state with two options on, saved by another writer: the processor takes
// the last and keeps only it on; the set shows it and writes nothing.
TEST_F (RadioFixture, RestoreWithTwoOptionsOnKeepsTheLast)
{
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), int (saved.getSize()));
    ASSERT_NE (xml, nullptr);
    bool edited = false;
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == "rb:Mode:Wideband")
        {
            param->setAttribute ("value", 1.0);
            edited = true;
        }
    ASSERT_TRUE (edited);
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    processor.setStateInformation (blob.getData(), int (blob.getSize()));
    EXPECT_EQ (parameterStates(), (std::vector<bool>{false, false, true}));
    build(); // lays the set out
    EXPECT_EQ (toggleStates(), (std::vector<bool>{false, false, true}));
    processor.applyChanges();
    EXPECT_EQ (processor.dsp().mode, 2);
    dispatchMessages();
    EXPECT_EQ (changes.count, 0);
}

TEST_F (RadioFixture, HostChoiceMovesTheSet)
{
    build();
    ChoiceRecorder recorder (processor, record());
    processor.setValue ("rb:Mode:Shelf", 1.0f);
    EXPECT_EQ (toggleStates(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ (parameterStates(), (std::vector<bool>{false, true, false}));
    for (const int choice : recorder.choices)
        EXPECT_TRUE (choice == 2 || choice == 1) << choice;
    dispatchMessages();
    EXPECT_EQ (changes.count, 1); // the editor relayouts on it
}

TEST_F (RadioFixture, HostTurningTheChoiceOffFallsBackToTheFirstOption)
{
    build();
    processor.setValue ("rb:Mode:Bell", 0.0f);
    EXPECT_EQ (radioChoice (processor, record()), 0); // none on: the first
    dispatchMessages();
    EXPECT_EQ (changes.count, 1);
    set->resized(); // the layout the change message brings shows it and writes nothing
    EXPECT_EQ (toggleStates(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ (parameterStates(), (std::vector<bool>{false, false, false}));
    processor.applyChanges();
    EXPECT_EQ (processor.dsp().mode, 0);
}

TEST (ToggleSet, ClickFlipsOnlyThatToggleAndBroadcasts)
{
    Zorv::UiSpec ui;
    Zorv::ToggleSet set ({"Solo", {{nullptr, "Low"}, {nullptr, "High"}}}, ui);
    ChangeCounter changes;
    set.addChangeListener (&changes);
    click (*set.toggles[1]);
    EXPECT_FALSE (set.toggles[0]->getToggleState());
    EXPECT_TRUE (set.toggles[1]->getToggleState());
    EXPECT_EQ (set.toggles[1]->getButtonText(), "High");
    EXPECT_EQ (changes.count, 1);
}

TEST (ToggleSet, ColumnLayoutInsetsAndScalesTheRows)
{
    Zorv::UiSpec ui;
    ui.foregroundColour = 0xff123456;
    Zorv::ToggleSet set ({"Bands", {{nullptr, "A"}, {nullptr, "B"}, {nullptr, "C"}}}, ui);
    set.uiScale = 2.0f;
    set.setBounds (0, 0, 236, 150);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (set.toggles[size_t (i)]->getBounds(), juce::Rectangle<int> (6, 6 + 50 * i, 224, 38)) << i;
        EXPECT_EQ (set.toggles[size_t (i)]->colour, juce::Colour (0xff123456));
        EXPECT_FLOAT_EQ (set.toggles[size_t (i)]->fontHeight, 32.0f);
    }
    set.uiScale = 1.0f;
    set.setBounds (0, 0, 118, 40); // room for one and a half rows
    EXPECT_EQ (set.toggles[0]->getBounds(), juce::Rectangle<int> (3, 3, 112, 19));
    EXPECT_EQ (set.toggles[1]->getBounds(), juce::Rectangle<int> (3, 28, 112, 9));
    EXPECT_EQ (set.toggles[2]->getBounds().getHeight(), 0);
}

// A 20-pixel toggle: outer circle 19 pixels, inner 11.4, text from 23.5.
TEST (Toggle, DrawsTwoCirclesAndTheTextBesideThem)
{
    Zorv::Toggle toggle ("Link");
    toggle.setBounds (0, 0, 140, 20);
    toggle.fontHeight = 16.0f;
    const auto alphaAt = [&] (int x, int y)
    { return toggle.createComponentSnapshot (toggle.getLocalBounds()).getPixelAt (x, y).getAlpha(); };
    EXPECT_LT (alphaAt (10, 10), 20); // off: the centre is empty
    EXPECT_GT (alphaAt (10, 0), 60);  // the outer circle's top, y 0.5 .. 19.5
    EXPECT_GT (alphaAt (10, 4), 20);  // the inner circle's top, y 4.3
    for (int x = 20; x < 23; ++x)     // between the circle and the text
        for (int y = 0; y < 20; ++y)
            EXPECT_LT (alphaAt (x, y), 10) << x << ", " << y;
    toggle.setToggleState (true, juce::dontSendNotification);
    EXPECT_NEAR (alphaAt (10, 10), 178, 3); // filled at 0.7
    const auto image = toggle.createComponentSnapshot (toggle.getLocalBounds());
    int textPixels = 0;
    for (int x = 23; x < 140; ++x)
        for (int y = 0; y < 20; ++y)
            textPixels += image.getPixelAt (x, y).getAlpha() > 100;
    EXPECT_GT (textPixels, 20);
}

// At 200 % the text grows with its font and takes the toggle's width.
TEST (Toggle, TextUsesTheWidthBesideTheCircles)
{
    Zorv::Toggle toggle ("Feedback");
    toggle.setBounds (0, 0, 224, 38);
    toggle.fontHeight = 32.0f;
    const auto image = toggle.createComponentSnapshot (toggle.getLocalBounds());
    int lastColumn = 0;
    for (int x = 0; x < 224; ++x)
        for (int y = 0; y < 38; ++y)
            if (image.getPixelAt (x, y).getAlpha() > 100)
                lastColumn = x;
    // "Feedback" at 32 pixels is about 140 wide, from x = 1.175 x 38 = 44.65.
    EXPECT_GT (lastColumn, 44 + 120);
    EXPECT_LT (lastColumn, 224);
}
} // namespace
