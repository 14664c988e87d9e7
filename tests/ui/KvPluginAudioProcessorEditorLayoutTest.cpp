// Layout figures worked out by hand from the layout rules: title bar, margin,
// meters from the left, sets from the right, control row and small knobs from
// the bottom, group columns from the left, the knob grid in what is left.

#include "UiRigs.h"

#include "levelDemo/levelDemo.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Rect = juce::Rectangle<int>;
using Rects = std::vector<Rect>;

constexpr int scale50 = 0, scale100 = 2, scale150 = 4, scale200 = 6; // "UI Scale" choices

template <typename Dsp>
std::unique_ptr<KvPluginAudioProcessorEditor> openAt (RigProcessor<Dsp>& p, int scaleChoice)
{
    p.setValue ("UI_Scale", float (scaleChoice));
    return p.openEditor();
}

struct LevelDemoProcessor : KvPluginInstance<levelDemo>
{
    LevelDemoProcessor() : KvPluginInstance<levelDemo> ("levelDemo") {}
};

struct LevelDemoFigures
{
    int scaleChoice;
    float scale;
    int margin;
    Rect meters;
    int gridTop, gridHeight, labelHeight, pad, knobHeight;
};

TEST (EditorLayout, LevelDemoAtThreeScales)
{
    // 100 %: one knob (150 wide) and IN, OUT with one scale ((2 x 2 + 1) x 35 = 175)
    // make 325, narrower than the title bar with its three boxes and the title,
    // which sets the width; 22 + 200 = 222 high, raised to the meters'
    // 2 x 20 + 14 x 25 + 10 = 400.
    const LevelDemoFigures cases[] = {
        {scale50, 0.5f, 5, {5, 16, 87, 179}, 16, 179, 10, 5, 80},
        {scale100, 1.0f, 10, {10, 32, 175, 358}, 32, 358, 20, 10, 160},
        {scale200, 2.0f, 20, {20, 64, 350, 716}, 64, 716, 40, 20, 320},
    };
    for (const auto& c : cases)
    {
        LevelDemoProcessor p;
        p.valueTreeState.getParameter ("UI_Scale")->setValueNotifyingHost (float (c.scaleChoice) / 6.0f);
        std::unique_ptr<KvPluginAudioProcessorEditor> e (
            static_cast<KvPluginAudioProcessorEditor*> (p.createEditor()));
        SCOPED_TRACE (c.scaleChoice);
        EXPECT_GT (e->editorWidth, 325);
        EXPECT_EQ (e->editorHeight, 400);
        const int width = int (float (e->editorWidth) * c.scale);
        // The grid takes what the meters leave; the knob is inset by the margin scaled twice.
        const int gridX = c.meters.getRight(), gridWidth = width - c.margin - gridX;
        const int inset = int (float (c.margin) * c.scale);
        EXPECT_EQ (e->getLocalBounds(), Rect (0, 0, width, int (400 * c.scale)));
        EXPECT_EQ (e->filledRects, Rects{Rect (0, 0, width, int (22 * c.scale))});
        EXPECT_EQ (e->frameRects, (Rects{c.meters, {gridX, c.gridTop, gridWidth, c.gridHeight}}));
        EXPECT_EQ (e->meterGroup.getBounds(), c.meters);
        EXPECT_EQ (e->knobLabels[0]->getBounds(), Rect (gridX, c.gridTop + c.pad, gridWidth, c.labelHeight));
        EXPECT_EQ (e->knobSliders[0]->getBounds(), Rect (gridX + inset, c.gridTop + c.pad + c.labelHeight,
                                                         gridWidth - 2 * inset, c.knobHeight));
        // The title shows, at the right of the boxes.
        const auto& title = e->titleLabel;
        EXPECT_GE (title.getX(), e->titleBoxes[2]->getRight());
        EXPECT_GE (float (title.getWidth() - title.getBorderSize().getLeftAndRight()),
                   title.getFont().getStringWidthFloat (title.getText()));
    }
}

TEST (EditorLayout, LevelDemoMetersSitSideBySide)
{
    LevelDemoProcessor p;
    std::unique_ptr<KvPluginAudioProcessorEditor> e (
        static_cast<KvPluginAudioProcessorEditor*> (p.createEditor()));
    ASSERT_EQ (e->meterGroup.meters.size(), 2u);
    EXPECT_EQ (e->meterGroup.meters[0]->getBounds(), Rect (0, 0, 70, 358));
    EXPECT_EQ (e->meterGroup.meters[1]->getBounds(), Rect (70, 0, 70, 358));
    EXPECT_EQ (e->meterGroup.scales[0]->getBounds(), Rect (140, 20, 35, 338));
}

// Every kind of control: 3 knobs (one a spacer), 2 small knobs, a drop-down, two
// toggles (one without target), a radio set of 3 and a toggle set of 2.
TEST (EditorLayout, EveryControlKindAtFullScale)
{
    RigProcessor<uiRig> p;
    auto e = openAt (p, scale100);
    // 450 (3 knob columns) + 175 (meters) + 125 (set column); 22 + 200 + 115 + 45 = 382 -> 400.
    EXPECT_EQ (e->getLocalBounds(), Rect (0, 0, 750, 400));
    EXPECT_EQ (e->frameRects, (Rects{{10, 32, 175, 358},
                                     {615, 32, 125, 358},
                                     {185, 345, 430, 45},
                                     {185, 230, 430, 115},
                                     {185, 32, 430, 198}}));
    // The grid is 1 x 3; the spacer keeps its cell.
    EXPECT_EQ (e->knobLabels[0]->getBounds(), Rect (185, 42, 143, 20));
    EXPECT_EQ (e->knobSliders[0]->getBounds(), Rect (195, 62, 123, 158));
    EXPECT_EQ (e->knobSliders[1]->getBounds(), Rect (338, 62, 123, 158));
    EXPECT_EQ (e->knobSliders[2]->getBounds(), Rect (481, 62, 123, 158));
    EXPECT_EQ (e->knobSliders[0]->getTextBoxWidth(), 150);
    // Small knobs: 75-pixel cells inside the row's margin.
    EXPECT_EQ (e->smallKnobLabels[1]->getBounds(), Rect (270, 240, 75, 20));
    EXPECT_EQ (e->smallKnobSliders[1]->getBounds(), Rect (270, 260, 75, 75));
    // Value boxes 80 wide, but 4 narrower than their 75-pixel cells, so that neighbours keep apart.
    EXPECT_EQ (e->smallKnobSliders[1]->getTextBoxWidth(), 71);
    // Control row: three cells of 143; the drop-down's caption takes half its cell.
    EXPECT_EQ (e->dropDownLabels[0]->getBounds(), Rect (195, 355, 51, 25));
    EXPECT_EQ (e->dropDownBoxes[0]->getBounds(), Rect (266, 355, 52, 25));
    EXPECT_EQ (e->toggleControls[0]->getBounds(), Rect (338, 355, 123, 25));
    EXPECT_EQ (e->toggleControls[1]->getBounds(), Rect (481, 355, 123, 25)); // an empty cell
    // Set column: the radio set, then the toggle set, each under its caption.
    EXPECT_EQ (e->radioSetLabels[0]->getBounds(), Rect (622, 42, 118, 20));
    EXPECT_EQ (e->radioSetControls[0]->getBounds(), Rect (622, 62, 118, 75));
    EXPECT_EQ (e->toggleSetLabels[0]->getBounds(), Rect (622, 147, 118, 20));
    EXPECT_EQ (e->toggleSetControls[0]->getBounds(), Rect (622, 167, 118, 50));
}

TEST (EditorLayout, KnobInsetIsTheMarginScaledTwice)
{
    RigProcessor<uiRig> p;
    auto e = openAt (p, scale200);
    EXPECT_EQ (e->getLocalBounds(), Rect (0, 0, 1500, 800));
    // Grid area (370, 64, 860, 396), cells of 286: the knob is 40 in from each side,
    // while the control row's gaps are 20.
    const auto caption = e->knobLabels[0]->getBounds();
    const auto knob = e->knobSliders[0]->getBounds();
    EXPECT_EQ (caption, Rect (370, 84, 286, 40));
    EXPECT_EQ (knob, Rect (410, 124, 206, 316));
    EXPECT_EQ (e->toggleControls[0]->getBounds().getX() - 656, 20);
}

TEST (EditorLayout, OpensAtTheChosenScale)
{
    RigProcessor<uiRig> p;
    auto e = openAt (p, scale150);
    EXPECT_FLOAT_EQ (e->uiScale, 1.5f);
    EXPECT_EQ (e->getWidth(), 1125);
    EXPECT_EQ (e->getHeight(), 600);
    p.setValue ("UI_Scale", float (scale50)); // from the host: the editor follows
    EXPECT_EQ (e->getWidth(), 375);
    EXPECT_EQ (e->getHeight(), 200);
    EXPECT_EQ (e->titleBoxes[0]->getSelectedId(), 1);
}

struct GroupFigures
{
    int scaleChoice;
    Rect editor;
    Rects frames;
    Rect lowTitle, lowGain, lowGainKnob, lowFreq, lowRelease, highGain, highFreq;
};

// Groups of five and two members: the five exceeds groupSplitCount 4, so both
// groups use two columns, the second lower by groupColumnExtra.
TEST (EditorLayout, KnobGroupsInTwoColumns)
{
    // 100 %: 2 x 200 + 20 = 420 + 175 meters; no main knob still counts one
    // grid row: 22 + 200 + 20, and the group column 20 + 3 x 140 + 20 = 460
    // exceeds the row by 260: 502.
    const GroupFigures cases[] = {
        {scale100,
         {0, 0, 595, 502},
         {{10, 32, 175, 460}, {185, 32, 200, 460}, {385, 32, 200, 460}},
         {195, 37, 180, 20},
         {195, 67, 85, 20},
         {195, 87, 85, 110},
         {290, 107, 85, 20},
         {195, 347, 85, 20},
         {395, 67, 85, 20},
         {490, 107, 85, 20}},
        {scale200,
         {0, 0, 1190, 1004},
         {{20, 64, 350, 920}, {370, 64, 400, 920}, {770, 64, 400, 920}},
         {390, 74, 360, 20},
         {390, 114, 170, 40},
         {390, 154, 170, 220},
         {580, 194, 170, 40},
         {390, 674, 170, 40},
         {790, 114, 170, 40},
         {980, 194, 170, 40}},
    };
    for (const auto& c : cases)
    {
        RigProcessor<groupRig> p;
        auto e = openAt (p, c.scaleChoice);
        SCOPED_TRACE (c.scaleChoice);
        EXPECT_EQ (e->getLocalBounds(), c.editor);
        EXPECT_EQ (e->frameRects, c.frames);
        EXPECT_EQ (e->groupTitleLabels[0]->getBounds(), c.lowTitle); // 20 high at every scale
        EXPECT_EQ (e->groupLabels[0][0]->getBounds(), c.lowGain);
        EXPECT_EQ (e->groupSliders[0][0]->getBounds(), c.lowGainKnob);
        EXPECT_EQ (e->groupLabels[0][1]->getBounds(), c.lowFreq);
        EXPECT_EQ (e->groupLabels[0][4]->getBounds(), c.lowRelease);
        EXPECT_EQ (e->groupLabels[1][0]->getBounds(), c.highGain);
        EXPECT_EQ (e->groupLabels[1][1]->getBounds(), c.highFreq);
        EXPECT_EQ (e->groupSliders[0][0]->getTextBoxWidth(), c.lowGain.getWidth());
    }
}

TEST (EditorLayout, HiddenSmallKnobsStillCountInTheHeight)
{
    RigProcessor<uiRig> p;
    p.dsp().uiSpec.showSmallKnobs = false;
    p.dsp().uiSpec.showMeters = false;
    auto e = p.openEditor();
    // 22 + 200 + 115 + 45, the small-knob row included although not placed.
    EXPECT_EQ (e->getLocalBounds(), Rect (0, 0, 575, 382));
    EXPECT_EQ (e->frameRects, (Rects{{440, 32, 125, 340}, {10, 327, 430, 45}, {10, 32, 430, 295}}));
}

TEST (EditorLayout, MonoNarrowsTheMetersButNotTheEditor)
{
    RigProcessor<uiRig> p;
    auto e = p.openEditor();
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses = {juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono()};
    mono.outputBuses = {juce::AudioChannelSet::mono()};
    ASSERT_TRUE (p.setBusesLayout (mono));
    juce::AudioBuffer<float> block (2, 16);
    block.clear();
    juce::MidiBuffer midi;
    p.processBlock (block, midi);
    ASSERT_TRUE (p.monoDetected);
    e->timerCallback(); // serves the layout request of the mono detection
    EXPECT_EQ (e->getLocalBounds(), Rect (0, 0, 750, 400));
    EXPECT_EQ (e->frameRects.front(), Rect (10, 32, 105, 358)); // (2 + 1) x 35
    EXPECT_EQ (e->meterGroup.meterColumns, 1);
    EXPECT_TRUE (e->meterGroup.meters[0]->mono);
}

TEST (EditorLayout, TooManyKnobsLeaveTheGridEmpty)
{
    RigProcessor<manyKnobsRig> p; // 19 knobs, at most 18
    auto e = p.openEditor();
    // No grid columns: the width is the 20 of the small-knob term (no small
    // knobs) plus 175 of meters, widened to what the title bar needs; no grid
    // rows: 22 high, raised to 400 by the meters.
    EXPECT_GT (e->getWidth(), 195);
    EXPECT_EQ (e->getLocalBounds(), Rect (0, 0, e->editorWidth, 400));
    EXPECT_GE (e->titleLabel.getWidth() - e->titleLabel.getBorderSize().getLeftAndRight(),
               e->titleLabel.getFont().getStringWidth (e->titleLabel.getText()));
    EXPECT_EQ (e->frameRects.size(), 2u); // the grid frame is still recorded
    for (auto& slider : e->knobSliders)
        EXPECT_TRUE (slider->getBounds().isEmpty());
}

TEST (EditorLayout, TitleBarMeasuresOnceAtTheScaledFont)
{
    std::vector<int> captionWidths, boxWidths;
    for (const int choice : {scale50, scale100, scale200})
    {
        RigProcessor<uiRig> p;
        auto e = openAt (p, choice);
        captionWidths.push_back (e->titleLabels[2]->getWidth()); // "Oversampling"
        boxWidths.push_back (e->titleBoxes[2]->getWidth());
        // Nothing is squeezed: the caption holds its text at its font besides the label's border.
        const auto& label = *e->titleLabels[2];
        const auto text = label.getBorderSize().subtractedFrom (label.getLocalBounds());
        EXPECT_GE (float (text.getWidth()), label.getFont().getStringWidthFloat (label.getText())) << choice;
        EXPECT_FLOAT_EQ (label.getFont().getHeight(), 16.0f * 0.7f * e->uiScale);
        EXPECT_EQ (e->titleBoxes[0]->getHeight(),
                   e->filledRects[0].getHeight() - 2 * int (4.0f * e->uiScale));
    }
    // The text part doubles with the scale; the label border does not scale,
    // nor do the box's 50 pixels for its arrow above 100 %; below, they shrink
    // with the scale.
    EXPECT_NEAR (captionWidths[2] - 10, 2 * (captionWidths[1] - 10), 2);
    EXPECT_NEAR (captionWidths[0] - 10, (captionWidths[1] - 10) / 2, 2);
    EXPECT_NEAR (boxWidths[2] - 50, 2 * (boxWidths[1] - 50), 2);
    EXPECT_NEAR (boxWidths[0] - 25, (boxWidths[1] - 50) / 2, 2);
}
} // namespace
