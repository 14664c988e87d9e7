// The compressor's editor, worked out by hand from its records: 5 knobs, 8 small
// knobs, 4 toggles, 3 radio sets ("Domain", "Sensor", "Side Chain") and the
// meters IN, OUT and GR, the last two with scales.

#include "UiRigs.h"

#include "kvCompressor/kvCompressor.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Rect = juce::Rectangle<int>;
using Rects = std::vector<Rect>;

// Gives the kvCompressor plugin instance the name "kvCompressor" and adds a way to open its editor
// at a chosen scale.
struct CompressorProcessor : KvPluginInstance<kvCompressor>
{
    CompressorProcessor() : KvPluginInstance<kvCompressor> ("kvCompressor") {}

    // Sets the scale before creating the editor, so the editor is built at that scale. The caller
    // owns the returned editor. The static_cast relies on createEditor returning a
    // KvPluginAudioProcessorEditor.
    std::unique_ptr<KvPluginAudioProcessorEditor> openEditor (int scaleChoice)
    {
        // The "UI_Scale" choices run from 0 to 6, and the normalised value is the choice divided
        // by 6. For example, choice 2 gives 0.333, which is 100 %.
        valueTreeState.getParameter ("UI_Scale")->setValueNotifyingHost (float (scaleChoice) / 6.0f);
        return std::unique_ptr<KvPluginAudioProcessorEditor> (
            static_cast<KvPluginAudioProcessorEditor*> (createEditor()));
    }
};

// Holds the expected bounds for one scale choice. The frames come in this order: meters, set
// column, control row, small-knob row, knob grid. At 100 % they start at x 10, 1020, 290, 290 and
// 290.
struct CompressorFigures
{
    int scaleChoice;
    Rect editor, titleBar;
    Rects frames;
    Rect caption, knob, smallCaption, smallKnob, toggle, radioCaption, radioSet;
};

// editorWidth and editorHeight stay at the 100 % design size of 1155 x 400. Only the bounds scale,
// with truncation: 1155 x 0.5 = 577.5 becomes 577.
TEST (CompressorEditorLayout, AtThreeScales)
{
    // 100 %: 5 x 150 = 750 (8 x 75 + 20 = 620 is less) + (3 x 2 + 2) x 35 = 280
    // of meters + 125 of sets = 1155; 22 + 200 + 115 + 45 = 382, raised to 400.
    const CompressorFigures cases[] = {
        {0,
         {0, 0, 577, 200},
         {0, 0, 577, 11},
         {{5, 16, 140, 179},
          {510, 16, 62, 179},
          {145, 173, 365, 22},
          {145, 116, 365, 57},
          {145, 16, 365, 100}},
         {145, 21, 73, 10},
         {147, 31, 69, 80},
         {150, 121, 37, 10},
         {150, 131, 37, 37},
         {150, 178, 81, 12},
         {513, 21, 59, 10},
         {513, 31, 59, 25}},
        {2,
         {0, 0, 1155, 400},
         {0, 0, 1155, 22},
         {{10, 32, 280, 358},
          {1020, 32, 125, 358},
          {290, 345, 730, 45},
          {290, 230, 730, 115},
          {290, 32, 730, 198}},
         {290, 42, 146, 20},
         {300, 62, 126, 158},
         {300, 240, 75, 20},
         {300, 260, 75, 75},
         {300, 355, 162, 25},
         {1027, 42, 118, 20},
         {1027, 62, 118, 50}},
        {6,
         {0, 0, 2310, 800},
         {0, 0, 2310, 44},
         {{20, 64, 560, 716},
          {2040, 64, 250, 716},
          {580, 690, 1460, 90},
          {580, 460, 1460, 230},
          {580, 64, 1460, 396}},
         {580, 84, 292, 40},
         {620, 124, 212, 316},
         {600, 480, 150, 40},
         {600, 520, 150, 150},
         {600, 710, 325, 50},
         {2054, 84, 236, 40},
         {2054, 124, 236, 100}},
    };
    // Each case builds a fresh processor, so the scale set by one case cannot carry into the next.
    for (const auto& c : cases)
    {
        CompressorProcessor p;
        auto e = p.openEditor (c.scaleChoice);
        SCOPED_TRACE (c.scaleChoice);
        EXPECT_EQ (e->editorWidth, 1155);
        EXPECT_EQ (e->editorHeight, 400);
        EXPECT_EQ (e->getLocalBounds(), c.editor);
        // The title bar is the only filled rectangle, at 11, 22 and 44 high for the three scales.
        EXPECT_EQ (e->filledRects, Rects{c.titleBar});
        EXPECT_EQ (e->frameRects, c.frames);
        EXPECT_EQ (e->knobLabels[0]->getBounds(), c.caption);
        EXPECT_EQ (e->knobSliders[0]->getBounds(), c.knob);
        EXPECT_EQ (e->smallKnobLabels[0]->getBounds(), c.smallCaption);
        EXPECT_EQ (e->smallKnobSliders[0]->getBounds(), c.smallKnob);
        EXPECT_EQ (e->toggleControls[0]->getBounds(), c.toggle);
        EXPECT_EQ (e->radioSetLabels[0]->getBounds(), c.radioCaption);
        EXPECT_EQ (e->radioSetControls[0]->getBounds(), c.radioSet);
    }
}

// Checks the last member of each row at 100 % against the cell arithmetic. The fifth knob label
// sits at 290 + 4 x 146 = 874. The eighth small knob sits at 300 + 7 x 75 = 825. The fourth toggle
// sits at 290 + 3 x 182 + 10 = 846.
TEST (CompressorEditorLayout, RowsAndColumnsAtFullScale)
{
    CompressorProcessor p;
    auto e = p.openEditor (2);
    EXPECT_EQ (e->knobLabels[4]->getBounds(), Rect (874, 42, 146, 20)); // five cells of 146
    EXPECT_EQ (e->knobSliders[4]->getBounds(), Rect (884, 62, 126, 158));
    EXPECT_EQ (e->smallKnobSliders[7]->getBounds(), Rect (825, 260, 75, 75)); // eight cells of 75
    EXPECT_EQ (e->toggleControls[3]->getBounds(), Rect (846, 355, 162, 25));  // four cells of 182
    EXPECT_EQ (e->radioSetLabels[2]->getBounds(), Rect (1027, 202, 118, 20));
    EXPECT_EQ (e->radioSetControls[2]->getBounds(), Rect (1027, 222, 118, 75));
    // Meter bounds are relative to the meter group. IN and OUT each take 70 (two columns of 35). A
    // 35-wide scale follows at 140, then GR at 175 with its own scale at 245, filling the group's
    // 280.
    const Rects meters{{0, 0, 70, 358}, {70, 0, 70, 358}, {175, 0, 70, 358}};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ (e->meterGroup.meters[i]->getBounds(), meters[i]);
    // Each scale starts 20 below the group's top and ends at its bottom: 358 - 20 = 338.
    EXPECT_EQ (e->meterGroup.scales[0]->getBounds(), Rect (140, 20, 35, 338));
    EXPECT_EQ (e->meterGroup.scales[1]->getBounds(), Rect (245, 20, 35, 338));
    EXPECT_EQ (e->titleLabel.getText(), "kvCompressor 0.2.0");
    // The title label must be wider than its text measured at its own font, so the title is never
    // clipped.
    EXPECT_GT (e->titleLabel.getWidth(), e->titleLabel.getFont().getStringWidth (e->titleLabel.getText()));
}

// A radio change reaches the editor's enabled states only in steps. The click writes the
// parameter, processBlock runs update() and flags a layout, and the next timer tick lays out.
TEST (CompressorEditorLayout, SensorChoiceEnablesItsKnobAfterTheNextBlockAndTick)
{
    CompressorProcessor p;
    p.prepareToPlay (48000.0, 512);
    auto e = p.openEditor (2);
    // With the timer stopped, only the explicit timerCallback calls below lay out, so the test
    // decides when each step happens.
    e->stopTimer();
    auto& rmsTime = *e->smallKnobSliders[3];
    auto& peakHold = *e->smallKnobSliders[2];
    // This first tick reflects the default sensor, "Peak".
    e->timerCallback();
    EXPECT_FALSE (rmsTime.isEnabled()); // "Peak": the RMS time has no effect
    EXPECT_TRUE (peakHold.isEnabled());
    click (*e->radioSetControls[1]->toggles[1]); // "RMS"
    // The contents of this silent 3-channel, 64-sample block do not matter; processBlock only has
    // to run.
    juce::AudioBuffer<float> block (3, 64);
    block.clear();
    juce::MidiBuffer midi;
    p.processBlock (block, midi); // update() runs and asks for a layout
    // This tick serves the layout request that the block raised.
    e->timerCallback();
    EXPECT_TRUE (rmsTime.isEnabled());
    EXPECT_FALSE (peakHold.isEnabled());
}
} // namespace
