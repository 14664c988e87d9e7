/*
 * Tests the generic plugin editor against uiRig and meterRig. Controls are built from the DSP's
 * records and named by parameter ID. Attachments write each change to its parameter at once, but
 * the DSP sees it only after applyChanges, and host changes flow back into the controls. A timer
 * polls published peak levels into the meters and lays the editor out again only when the DSP's
 * uiDirty flag asks for it.
 */
#include "UiRigs.h"

#include "levelDemo/levelDemo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace
{
using Processor = RigProcessor<uiRig>;

// Takes a snapshot of every ranged parameter's normalised value, keyed by ID. Comparing two maps
// then checks all parameters regardless of their order. Parameters that are not ranged are
// skipped.
std::map<juce::String, float> parameterValues (juce::AudioProcessor& p)
{
    std::map<juce::String, float> values;
    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[ranged->getParameterID()] = ranged->getValue();
    return values;
}

TEST (Editor, ProcessorOpensItsEditor)
{
    Processor p;
    EXPECT_TRUE (p.hasEditor());
    auto e = p.openEditor();
    ASSERT_NE (e, nullptr);
    EXPECT_EQ (e->titleLabel.getText(), "testRig 0.2.0");
    EXPECT_TRUE (e->isTimerRunning());
    // An interval of 20 ms gives 1000 / 20 = 50 ticks a second.
    EXPECT_EQ (e->getTimerInterval(), 20); // 50 Hz
}

TEST (Editor, ControlsCarryTheirParameterIdentifiers)
{
    Processor p;
    auto e = p.openEditor();
    ASSERT_EQ (e->knobSliders.size(), 3u);
    EXPECT_EQ (e->knobSliders[2]->getName(), "SC_HPF");
    EXPECT_EQ (e->knobLabels[2]->getText(), "SC HPF");
    EXPECT_EQ (e->smallKnobSliders[1]->getName(), "SC_Boost_Gain");
    EXPECT_EQ (e->smallKnobLabels[1]->getText(), "SC Boost Gain");
    EXPECT_EQ (e->toggleControls[0]->getName(), "SC_Listen");
    EXPECT_EQ (e->toggleControls[0]->getButtonText(), "SC Listen");
    EXPECT_EQ (e->dropDownBoxes[0]->getName(), "Detector");
    EXPECT_EQ (e->titleBoxes[2]->getName(), "Oversampling");
    EXPECT_EQ (e->radioSetControls[0]->getName(), "Mode");
    EXPECT_EQ (e->toggleSetControls[0]->getName(), "Solo");
    // The spacer: invisible, unattached, with an empty caption; the toggle without target likewise.
    EXPECT_FALSE (e->knobSliders[1]->isShowing() || e->knobSliders[1]->getParentComponent() != nullptr);
    // The spacer and the toggle without a target get no attachment. That leaves knobs 0 and 2 plus
    // both small knobs as slider attachments, and the toggle plus two set members as button
    // attachments.
    EXPECT_EQ (e->knobLabels[1]->getText(), "");
    EXPECT_EQ (e->sliderAttachments.size(), 4u); // two knobs, two small knobs
    EXPECT_EQ (e->toggleControls[1]->getParentComponent(), nullptr);
    EXPECT_EQ (e->buttonAttachments.size(), 3u); // the toggle and the two set members
}

TEST (Editor, KnobShowsTheRecordCentreAtMidTravel)
{
    Processor p;
    auto e = p.openEditor();
    auto& knob = *e->knobSliders[2]; // 20 .. 2000 Hz, centre 200
    // The skew comes from the record's centre. For 20 .. 2000 Hz with centre 200: log 0.5 / log
    // ((200 - 20) / (2000 - 20)) = -0.6931 / -2.3979 = 0.28906. That puts 200 at half travel.
    EXPECT_NEAR (knob.getSkewFactor(), 0.28906, 1e-5);
    EXPECT_NEAR (knob.proportionOfLengthToValue (0.5), 200.0, 1e-3);
    EXPECT_EQ (knob.getMinimum(), 20.0);
    EXPECT_EQ (knob.getMaximum(), 2000.0);
    EXPECT_EQ (knob.getInterval(), 0.0);
    // The value is shown with two decimals and the unit after a space.
    EXPECT_EQ (knob.getTextFromValue (100.0), "100.00 Hz");
}

// Opening the editor and dispatching its queued messages must leave every parameter as it was. The
// controls take their values from the parameters rather than pushing their own.
TEST (Editor, OpeningWritesNoParameter)
{
    Processor p;
    p.setValue ("Threshold", -6.0f);
    p.setValue ("Detector", 1.0f);
    p.setValue ("tg:Solo:Low", 1.0f);
    const auto before = parameterValues (p);
    auto e = p.openEditor();
    dispatchMessages();
    EXPECT_EQ (parameterValues (p), before);
    EXPECT_DOUBLE_EQ (e->knobSliders[0]->getValue(), -6.0); // the control shows the parameter
}

TEST (Editor, KnobChangeReachesParameterAndThenTheDsp)
{
    Processor p;
    auto e = p.openEditor();
    auto& knob = *e->knobSliders[0]; // "Threshold", -60 .. 0
    knob.setValue (-12.3, juce::sendNotificationSync);
    EXPECT_NEAR (p.value ("Threshold"), -12.3f, 0.005f);
    // The DSP keeps its earlier -20 until applyChanges copies the parameter values across.
    EXPECT_EQ (p.dsp().threshold, -20.0f); // the audio thread has not run yet
    p.applyChanges();
    EXPECT_EQ (p.dsp().threshold, p.value ("Threshold"));

    // The attachment also runs the other way: a parameter change made the way a host makes one
    // moves the knob.
    p.setValue ("Threshold", -30.0f); // the host moves the knob
    EXPECT_DOUBLE_EQ (knob.getValue(), -30.0);
}

TEST (Editor, DoubleClickRestoresTheDefault)
{
    Processor p;
    auto e = p.openEditor();
    auto& knob = *e->smallKnobSliders[1]; // "SC_Boost_Gain", default 6
    knob.setValue (20.0, juce::sendNotificationSync);
    ASSERT_FLOAT_EQ (p.value ("SC_Boost_Gain"), 20.0f);
    const auto now = juce::Time::getCurrentTime();
    // Builds a double-click event with a click count of 2 at the knob's origin. This drives
    // mouseDoubleClick directly, without a real mouse.
    const juce::MouseEvent doubleClick (
        juce::Desktop::getInstance().getMainMouseSource(), {}, {}, juce::MouseInputSource::defaultPressure,
        juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
        juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &knob, &knob, now, {},
        now, 2, false);
    knob.mouseDoubleClick (doubleClick);
    // The default of 6 comes from the parameter, and the reset is written through to it as well as
    // to the knob.
    EXPECT_DOUBLE_EQ (knob.getValue(), 6.0);
    EXPECT_FLOAT_EQ (p.value ("SC_Boost_Gain"), 6.0f);
    p.applyChanges();
    EXPECT_FLOAT_EQ (p.dsp().boost, 6.0f);
}

TEST (Editor, ToggleChangeReachesParameterAndThenTheDsp)
{
    Processor p;
    auto e = p.openEditor();
    // A click flips the toggle from 0 to 1.
    click (*e->toggleControls[0]);
    EXPECT_EQ (p.value ("SC_Listen"), 1.0f);
    EXPECT_FALSE (p.dsp().listen);
    p.applyChanges();
    EXPECT_TRUE (p.dsp().listen);
    p.setValue ("SC_Listen", 0.0f);
    EXPECT_FALSE (e->toggleControls[0]->getToggleState());
}

TEST (Editor, ToggleSetMemberReachesItsParameterAndAsksForALayout)
{
    Processor p;
    auto e = p.openEditor();
    // Queued messages are flushed before clearing uiDirty. That way the flag checked below can
    // only come from the click.
    e->stopTimer(); // which would serve the request while the click is dispatched
    dispatchMessages();
    p.dsp().uiDirty = false;
    click (*e->toggleSetControls[0]->toggles[0]);
    EXPECT_EQ (p.value ("tg:Solo:Low"), 1.0f);
    // Each member of a toggle set has its own parameter, so clicking "Low" leaves "High" at its 1.
    EXPECT_EQ (p.value ("tg:Solo:High"), 1.0f); // the other member untouched
    EXPECT_TRUE (p.dsp().uiDirty);
    p.applyChanges();
    EXPECT_TRUE (p.dsp().soloLow);
    EXPECT_TRUE (p.dsp().soloHigh);
}

// A radio set has one "rb:Mode:<option>" parameter per option. Choosing one sets it to 1 and the
// others to 0. The DSP's mode is the chosen option's index: Wideband 0, Shelf 1.
TEST (Editor, RadioChoiceReachesParametersAndThenTheDsp)
{
    Processor p;
    auto e = p.openEditor();
    e->stopTimer();
    dispatchMessages();
    p.dsp().uiDirty = false;
    auto& set = *e->radioSetControls[0];
    click (*set.toggles[1]); // "Shelf"
    EXPECT_EQ (p.value ("rb:Mode:Shelf"), 1.0f);
    EXPECT_EQ (p.value ("rb:Mode:Bell"), 0.0f);
    EXPECT_EQ (p.value ("rb:Mode:Wideband"), 0.0f);
    EXPECT_TRUE (p.dsp().uiDirty);
    p.applyChanges();
    EXPECT_EQ (p.dsp().mode, 1);

    p.setValue ("rb:Mode:Wideband", 1.0f); // the host chooses
    // When the host switches Wideband on, the editor's radio buttons follow, and Shelf is shown
    // off.
    EXPECT_TRUE (set.toggles[0]->getToggleState());
    EXPECT_FALSE (set.toggles[1]->getToggleState());
    p.applyChanges();
    EXPECT_EQ (p.dsp().mode, 0);
}

TEST (Editor, DropDownChangeReachesParameterAndThenTheDsp)
{
    Processor p;
    auto e = p.openEditor();
    auto& box = *e->dropDownBoxes[0];
    // Combo item IDs are the choice index plus one. Parameter 0 ("Peak") shows as ID 1, so ID 3 is
    // choice 2.
    EXPECT_EQ (box.getSelectedId(), 1); // the parameter's "Peak", not the third item
    box.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (p.value ("Detector"), 2.0f);
    EXPECT_EQ (p.dsp().detector, 0);
    p.applyChanges();
    EXPECT_EQ (p.dsp().detector, 2);
    p.setValue ("Detector", 1.0f);
    EXPECT_EQ (box.getSelectedId(), 2);
}

// Combo ID 3 writes choice 2. The converter holds 3 only after applyChanges, so its choice is the
// parameter plus one. The DSP then runs at 48000 x 4 = 192000. Choosing the same item again must
// not run another update.
TEST (Editor, OversamplingChoiceIsAppliedByTheProcessor)
{
    Processor p;
    p.prepareToPlay (48000.0, 512);
    auto e = p.openEditor();
    e->titleBoxes[2]->setSelectedId (3, juce::sendNotificationSync); // "FIR 4X HQ"
    EXPECT_EQ (p.value ("Oversampling"), 2.0f);
    EXPECT_EQ (p.sampleRateConverter.oversamplingChoice, 1);
    p.applyChanges();
    EXPECT_EQ (p.sampleRateConverter.oversamplingChoice, 3);
    EXPECT_EQ (p.dsp().sampleRate, 192000.0f);
    const int updates = p.dsp().updates;
    e->titleBoxes[2]->setSelectedId (3, juce::sendNotificationSync); // again: nothing
    p.applyChanges();
    EXPECT_EQ (p.dsp().updates, updates);
}

// Theme choice 1 swaps the colours to a black background and white foreground, and the theme box
// shows ID 2. Item ID 7 writes UI_Scale 6, doubling the 750-wide editor to 1500.
TEST (Editor, ThemeAndScaleFollowTheirParameters)
{
    Processor p;
    auto e = p.openEditor();
    EXPECT_EQ (p.dsp().uiSpec.backgroundColour, 0xffffffffu); // "Light" by default
    p.setValue ("Theme", 1.0f);
    EXPECT_EQ (e->titleBoxes[1]->getSelectedId(), 2);
    EXPECT_EQ (p.dsp().uiSpec.backgroundColour, 0xff000000u);
    EXPECT_EQ (p.dsp().uiSpec.foregroundColour, 0xffffffffu);
    e->titleBoxes[0]->setSelectedId (7, juce::sendNotificationSync); // "200%"
    EXPECT_EQ (p.value ("UI_Scale"), 6.0f);
    EXPECT_EQ (e->getWidth(), 1500);
}

//==============================================================================
using MeterProcessor = RigProcessor<meterRig>;

// Each tick takes the published peaks and leaves resting values behind: 0 for level meters and 1
// for the reduction meter. A meter with nothing published shows 0, as do non-finite values. A
// second tick with nothing new therefore shows the resting values.
TEST (EditorTimer, TakesEachPeakAndLeavesTheRestingValue)
{
    MeterProcessor p;
    auto e = p.openEditor();
    auto& dsp = p.dsp();
    dsp.updatePeakLevel (0, {0.5f, -0.25f});
    dsp.publishPeakLevels();
    dsp.peakLevels[2].store ({0.5f, 0.7f});
    dsp.peakLevels[3].store (
        {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()});
    e->timerCallback();
    auto& meters = e->meterGroup.meters;
    EXPECT_EQ (meters[0]->leftMeter().level, 0.5f);
    EXPECT_EQ (meters[0]->rightMeter().level, -0.25f);
    EXPECT_EQ (meters[1]->leftMeter().level, 0.0f);
    EXPECT_EQ (meters[2]->leftMeter().level, 0.5f);
    EXPECT_EQ (meters[2]->rightMeter().level, 0.7f);
    EXPECT_EQ (meters[3]->leftMeter().level, 0.0f); // not finite: 0
    EXPECT_EQ (meters[3]->rightMeter().level, 0.0f);
    const auto level = dsp.peakLevels[0].load();
    const auto reduction = dsp.peakLevels[2].load();
    EXPECT_EQ (level.left, 0.0f);
    EXPECT_EQ (level.right, 0.0f);
    EXPECT_EQ (reduction.left, 1.0f);
    EXPECT_EQ (reduction.right, 1.0f);
    e->timerCallback(); // nothing new arrived
    EXPECT_EQ (meters[0]->leftMeter().level, 0.0f);
    EXPECT_EQ (meters[2]->leftMeter().level, 1.0f);
}

TEST (EditorTimer, OnlyTheInputAndOutputMetersShowRms)
{
    MeterProcessor p;
    p.prepareToPlay (48000.0, 512);
    auto e = p.openEditor();
    juce::AudioBuffer<float> block (3, 512);
    juce::MidiBuffer midi;
    // 40 blocks of 512 samples is 20480 / 48000 = 0.43 s. Channel 1 carries half the amplitude, so
    // its RMS reads 0.5, and channel 2 is silent.
    for (int b = 0; b < 40; ++b) // 0.43 s of a full-scale sine at 1 kHz
    {
        for (int i = 0; i < 512; ++i)
        {
            const float x = std::sin (2.0f * 3.14159265f * 1000.0f * float (b * 512 + i) / 48000.0f);
            block.setSample (0, i, x);
            block.setSample (1, i, 0.5f * x);
            block.setSample (2, i, 0.0f);
        }
        p.processBlock (block, midi);
    }
    e->timerCallback();
    auto& meters = e->meterGroup.meters;
    EXPECT_NEAR (meters[0]->leftMeter().rmsLevel, 1.0f, 0.01f); // the sensor reads 1 for a full-scale sine
    EXPECT_NEAR (meters[0]->rightMeter().rmsLevel, 0.5f, 0.01f);
    EXPECT_NEAR (meters[1]->leftMeter().rmsLevel, 1.0f, 0.01f);
    EXPECT_EQ (meters[2]->leftMeter().rmsLevel, 0.0f);
    EXPECT_EQ (meters[3]->rightMeter().rmsLevel, 0.0f);
}

// Layout runs only when uiDirty is set, and serving it clears the flag. Turning the record back on
// without a new request leaves the knob disabled.
TEST (EditorTimer, LaysOutOnceForEachRequest)
{
    MeterProcessor p;
    auto e = p.openEditor();
    auto& record = p.dsp().knobs[0];
    record.active = false; // as update() on the audio thread does
    e->timerCallback();
    EXPECT_TRUE (e->knobSliders[0]->isEnabled()); // no request: no layout
    p.dsp().uiDirty = true;
    e->timerCallback();
    EXPECT_FALSE (e->knobSliders[0]->isEnabled());
    EXPECT_FALSE (p.dsp().uiDirty);
    record.active = true;
    e->timerCallback();
    EXPECT_FALSE (e->knobSliders[0]->isEnabled());
}

TEST (EditorTimer, NoTimerWithoutARefreshRate)
{
    MeterProcessor p;
    // A rate of 0.5 starts no timer. A rate of 60 gives 1000 / 60 = 16 ms after integer
    // truncation.
    p.dsp().uiSpec.refreshRate = 0.5f;
    EXPECT_FALSE (p.openEditor()->isTimerRunning());
    p.dsp().uiSpec.refreshRate = 60.0f;
    EXPECT_EQ (p.openEditor()->getTimerInterval(), 16); // 1000 / 60 in integers
}
} // namespace
