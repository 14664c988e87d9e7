// The editor's size and layout: every region carved from the editor's bounds
// in a fixed order, in lengths of the layout record times the UI scale.

#include "ui/FittedFont.h"
#include "ui/KnobGrid.h"
#include "ui/KvPluginAudioProcessorEditor.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// The result is truncated toward zero: 15 × 1.25 = 18.75 becomes 18.
int scaled (float length, float scale)
{
    return static_cast<int> (length * scale);
}

constexpr float boxExtra = 50.0f;             // a title-bar box beside its widest option's text, at 100 %
constexpr float valueBoxGap = 4.0f;           // between neighbouring small knobs' value boxes
constexpr float groupTitleFontHeight = 15.0f; // a label's own, unscaled like the title's height

juce::Font plainFont (float height)
{
    return juce::Font (height, juce::Font::plain);
}

// The width of text on one line, without a width limit.
float textWidth (const juce::String& text, const juce::Font& font)
{
    juce::AttributedString attributed;
    attributed.append (text, font);
    juce::TextLayout layout;
    // The huge width limit keeps the text on one line, so the layout's width is the text's full
    // width.
    layout.createLayout (attributed, 1.0e7f);
    return layout.getWidth();
}

// Set after the label's bounds: a caption too long for its cell is drawn
// smaller rather than cut. Only a changed font repaints.
void setFittedFont (juce::Label& label, float height)
{
    const auto font = Zorv::fittedLabelFont (plainFont (height), label);
    // Heights are compared because `setFont` repaints the label even for an equal font. An
    // unchanged height therefore leaves the label untouched.
    if (label.getFont().getHeight() != font.getHeight())
        label.setFont (font);
}

// The title bar at one scale: each choice's caption as wide as its name and
// its box as wide as its widest option, then the title.
struct TitleBarPlan
{
    // This is the gap inside the bar on every side, so it counts twice in the width.
    int padding = 0;
    juce::Font font, titleFont;
    std::vector<int> captionWidths, boxWidths;
    int titleWidth = 0;

    // For padding 4, a title of 100 and captions and boxes of (40, 90) and (50, 80), the total is
    // 8 + 100 + 260 = 368.
    int width() const
    {
        int total = 2 * padding + titleWidth;
        for (size_t i = 0; i < captionWidths.size(); ++i)
            total += captionWidths[i] + boxWidths[i];
        return total;
    }
};

TitleBarPlan planTitleBar (const Zorv::UiSpec& ui, const std::vector<Zorv::OptionsSpec>& choices,
                           const juce::Label& caption, const juce::Label& title, float scale)
{
    TitleBarPlan plan;
    // The padding is 4 px at 100 % and 2 px at 50 %, after truncation.
    plan.padding = scaled (4.0f, scale);
    // The font carries the scale, so measured widths are used as they are.
    plan.font = plainFont (std::clamp (ui.fontSize * scale * 0.7f, 0.1f, 10000.0f));
    for (const auto& record : choices)
    {
        float widest = 0.0f;
        for (const auto& option : record.options)
            widest = std::max (widest, textWidth (option, plan.font));
        // The label's left and right border is added, so the caption's text fits inside the label
        // without being cut.
        plan.captionWidths.push_back (static_cast<int> (std::ceil (textWidth (record.name, plan.font))) +
                                      caption.getBorderSize().getLeftAndRight());
        // Room for the box's arrow and borders, which shrink only below 100 %.
        plan.boxWidths.push_back (static_cast<int> (std::ceil (widest)) +
                                  static_cast<int> (boxExtra * std::min (scale, 1.0f)));
    }
    // The title as high as the bar leaves it room for.
    const int inner = std::max (scaled (ui.titleBarHeight, scale) - 2 * plan.padding, 0);
    const float room = float (inner - title.getBorderSize().getTopAndBottom());
    plan.titleFont =
        juce::Font (std::clamp (std::min (ui.fontSize * scale, room), 0.1f, 10000.0f), juce::Font::italic);
    plan.titleWidth = static_cast<int> (std::ceil (textWidth (title.getText(), plan.titleFont))) +
                      title.getBorderSize().getLeftAndRight();
    return plan;
}

size_t gridLimit (int n)
{
    // A negative limit counts as zero. With a zero limit, any non-empty grid fails to fit.
    return static_cast<size_t> (std::max (n, 0));
}
} // namespace

void KvPluginAudioProcessorEditor::_calcSliderRowsCols (size_t n, size_t& rows, size_t& cols, size_t maxRows,
                                                        size_t maxCols)
{
    // When the search fails, `rows` and `cols` keep the values the caller passed in. The layout
    // pass passes 0.
    if (Zorv::searchKnobGrid (n, rows, cols, maxRows, maxCols))
        return;
    // JUCE cannot place a window without a display (a headless host).
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return;
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::WarningIcon)
                                      .withTitle ("Bad Grid Layout")
                                      .withMessage (Zorv::badGridMessage (maxRows * maxCols))
                                      .withButton (TRANS ("OK")),
                                  nullptr);
}

// Computes the editor's unscaled size. Width is the widest of the knob grid, the small-knob row
// and the knob groups, plus the meter and side columns, and at least the title bar at every scale.
// Height stacks the title bar, grid, small-knob row and control row, raised for tall groups or
// meters. When called from the constructor, `scaledMargin` still holds its initial 10, since
// `_updateUi` sets it later.
void KvPluginAudioProcessorEditor::_calcEditorSize()
{
    const auto& plugin = audioProcessor.plugin;
    const auto& ui = plugin.uiSpec;
    // Without the warning: the layout pass that ends construction gives it.
    size_t rows = 0, cols = 0;
    // If the knobs do not fit, `rows` and `cols` stay 0, so the grid adds neither width nor
    // height.
    Zorv::searchKnobGrid (knobSliders.size(), rows, cols, gridLimit (ui.maxKnobRows),
                          gridLimit (ui.maxKnobColumns));

    float width = std::max ({float (cols) * ui.knobWidth,
                             float (plugin.smallKnobs.size()) * ui.smallKnobWidth + 2.0f * scaledMargin,
                             float (plugin.knobGroups.size()) * ui.groupColumnWidth + 2.0f * ui.groupMargin});
    if (ui.showMeters)
        width += meterGroup.getMinimalWidth();
    if (!plugin.radioButtonSets.empty() || !plugin.toggleSets.empty())
        width += ui.sideColumnWidth;
    // Title captions and title boxes are pushed together, so a non-empty `titleLabels` also means
    // `titleBoxes[0]` exists.
    if (ui.showTitleBar && !titleLabels.empty())
    {
        // Wider where the title bar needs more room than the controls, at
        // every scale the "UI Scale" box offers.
        for (int id = 1; id <= titleBoxes[0]->getNumItems(); ++id)
        {
            const float scale = float (id - 1) * 0.25f + 0.5f;
            const auto plan = planTitleBar (ui, audioProcessor.uiOptions, *titleLabels[0], titleLabel, scale);
            // Dividing by the scale turns the bar's width back into unscaled units. For example, a
            // plan 200 wide at scale 0.5 needs 400 units.
            width = std::max (width, std::ceil (float (plan.width()) / scale));
        }
    }

    const float gridHeight = float (rows) * ui.knobHeight;
    float height = (ui.showTitleBar ? ui.titleBarHeight : 0.0f) + gridHeight;
    if (!plugin.smallKnobs.empty())
        height += ui.smallKnobRowHeight;
    if (!plugin.toggles.empty() || !plugin.dropDowns.empty())
        height += ui.controlRowHeight;
    if (!plugin.knobGroups.empty())
    {
        height += ui.labelHeight;
        size_t most = 0;
        for (const auto& group : plugin.knobGroups)
            most = std::max (most, group.members.size());
        // k is the knob count of the taller column. With a split count of 4, a group of 7 is split
        // into two columns and k = 4. A group of 3 stays in one column, so k = 3.
        const size_t k = most > gridLimit (ui.groupSplitCount) ? (most + 1) / 2 : most;
        const float column =
            ui.labelHeight + float (k) * (ui.groupMargin + ui.groupRowHeight) + 2.0f * ui.groupMargin;
        // The groups share the grid's height, since the layout places them beside the grid. Only
        // the part of the column taller than the grid adds height.
        if (gridHeight < column)
            height += column - gridHeight;
    }
    if (ui.showMeters && !meterGroup.meters.empty())
    {
        // The unscaled dot geometry of the first channel.
        auto& channel = meterGroup.meters.front()->leftMeter();
        channel.refresh (false);
        // For a label height of 20, 2 meter columns, 30 dots, a pitch of 6 and a margin of 4, the
        // height is 40 + 192 + 4 = 236.
        const float meterHeight = ui.labelHeight * float (meterGroup.meterColumns) +
                                  float (channel.numDots + 2) * channel.dotPitch + channel.dotMargin;
        height = std::max (height, meterHeight);
    }
    // Both sizes are truncated to whole pixels at 100 %.
    editorWidth = static_cast<int> (width);
    editorHeight = static_cast<int> (height);
}

void KvPluginAudioProcessorEditor::resized()
{
    // Before construction ends, the bounds set by the constructor do not trigger a layout here.
    if (constructed)
        _updateUi();
}

void KvPluginAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto& ui = audioProcessor.plugin.uiSpec;
    // The background fills first. The grey title bar is drawn over it, then the rounded frames,
    // whose corner radius and line width follow the scale.
    g.fillAll (juce::Colour (ui.backgroundColour));
    g.setColour (juce::Colour (titleBarGrey));
    for (const auto& r : filledRects)
        g.fillRect (r);
    g.setColour (juce::Colour (ui.foregroundColour));
    for (const auto& r : frameRects)
        g.drawRoundedRectangle (r.toFloat(), 15.0f * uiScale, uiScale);
}

//==============================================================================
void KvPluginAudioProcessorEditor::_updateUi()
{
    // The timer and theme switches can call this early, so the flag guards it.
    if (!constructed)
        return;
    const auto& ui = audioProcessor.plugin.uiSpec;
    // Each placement step below adds its rectangles again, so `paint` only draws regions of the
    // current layout.
    filledRects.clear();
    frameRects.clear();
    knobLookAndFeel.lineWidth = uiScale;
    knobLookAndFeel.fontHeight = ui.fontSize * uiScale;
    titleBarLookAndFeel.fontHeight = ui.fontSize * uiScale * titleFontFactor;
    titleBarLookAndFeel.scale = uiScale;

    // Each step cuts its region from `area` and leaves the rest. The title bar is cut from the
    // top, then comes the margin. Meters are cut from the left, the set column from the right, the
    // control row and then the small knobs from the bottom, and groups from the left. The grid
    // takes whatever remains, so reordering these calls moves regions.
    auto area = getLocalBounds();
    if (ui.showTitleBar)
        _placeTitleBar (area);
    scaledMargin = ui.margin * uiScale;
    // The margin is applied only after the title bar, so the bar spans the full editor width.
    area = area.reduced (static_cast<int> (scaledMargin));

    _placeMeters (area);
    _placeSetColumn (area);
    _placeControlRow (area);
    _placeSmallKnobs (area);
    _placeKnobGroups (area);
    _placeKnobGrid (area);
    repaint();
}

void KvPluginAudioProcessorEditor::_placeTitleBar (juce::Rectangle<int>& area)
{
    const auto& ui = audioProcessor.plugin.uiSpec;
    const auto strip = area.removeFromTop (scaled (ui.titleBarHeight, uiScale));
    filledRects.push_back (strip);
    // This reads `titleLabels[0]`, so a shown title bar needs at least one UI option.
    const auto plan = planTitleBar (ui, audioProcessor.uiOptions, *titleLabels[0], titleLabel, uiScale);
    auto inner = strip.reduced (plan.padding);
    for (size_t i = 0; i < audioProcessor.uiOptions.size() && i < titleBoxes.size(); ++i)
    {
        auto& caption = *titleLabels[i];
        caption.setFont (plan.font);
        // Captions stay white on the grey bar in either theme.
        caption.setColour (juce::Label::textColourId, juce::Colours::white);
        caption.setBounds (inner.removeFromLeft (plan.captionWidths[i]));
        // Captions and boxes alternate from left to right, and the title takes whatever width is
        // left.
        titleBoxes[i]->setBounds (inner.removeFromLeft (plan.boxWidths[i]));
    }
    titleLabel.setFont (plan.titleFont);
    titleLabel.setBounds (inner);
}

void KvPluginAudioProcessorEditor::_placeMeters (juce::Rectangle<int>& area)
{
    const auto& ui = audioProcessor.plugin.uiSpec;
    if (!ui.showMeters || meterGroup.meters.empty())
        return;
    const bool mono = audioProcessor.monoDetected;
    for (auto& meter : meterGroup.meters)
        meter->mono = mono;
    // A mono signal shows one meter column.
    if (mono)
        meterGroup.meterColumns = 1;
    // The meter column's unscaled minimal width is scaled here. The same width is counted in
    // `_calcEditorSize` at 100 %.
    const auto column = area.removeFromLeft (static_cast<int> (meterGroup.getMinimalWidth() * uiScale));
    meterGroup.setFontSize (uiScale * ui.fontSize * 0.9f);
    for (auto& meter : meterGroup.meters)
    {
        meter->uiScale = uiScale;
        meter->updateRelease (ui.refreshRate);
    }
    meterGroup.setBounds (column);
    frameRects.push_back (column);
}

void KvPluginAudioProcessorEditor::_placeSetColumn (juce::Rectangle<int>& area)
{
    const auto& ui = audioProcessor.plugin.uiSpec;
    if (radioSetControls.empty() && toggleSetControls.empty())
        return;
    const auto column = area.removeFromRight (scaled (ui.sideColumnWidth, uiScale));
    frameRects.push_back (column);
    // The sets are inset 7 px from the column's left edge, scaled, but never by more than the
    // column's width.
    auto inner = column.withTrimmedLeft (std::min (column.getWidth(), scaled (7.0f, uiScale)));
    const int m = static_cast<int> (scaledMargin);

    const auto place = [&] (Zorv::ToggleSetBase& set, juce::Label& caption)
    {
        inner.removeFromTop (std::min (inner.getHeight(), m));
        caption.setBounds (inner.removeFromTop (scaled (ui.labelHeight, uiScale)));
        setFittedFont (caption, ui.fontSize * uiScale);
        set.uiScale = uiScale;
        // Also when the bounds stay the same: a radio set shows its choice.
        if (!set.getBounds().isEmpty() && !set.toggles.empty())
            set.resized();
        // A set is as tall as its toggles: for example, 3 toggles × 20 × 1.5 = 90 px.
        set.setBounds (
            inner.removeFromTop (static_cast<int> (float (set.toggles.size()) * ui.toggleHeight * uiScale)));
    };
    for (size_t i = 0; i < radioSetControls.size(); ++i)
        place (*radioSetControls[i], *radioSetLabels[i]);
    for (size_t i = 0; i < toggleSetControls.size(); ++i)
        place (*toggleSetControls[i], *toggleSetLabels[i]);
}

void KvPluginAudioProcessorEditor::_placeControlRow (juce::Rectangle<int>& area)
{
    const auto& plugin = audioProcessor.plugin;
    const auto& ui = plugin.uiSpec;
    const size_t cells = plugin.dropDowns.size() + plugin.toggles.size();
    if (cells == 0)
        return;
    auto row = area.removeFromBottom (scaled (ui.controlRowHeight, uiScale));
    frameRects.push_back (row);
    // All cells share the row width equally, drop-downs first and toggles after. A row of 600 with
    // 7 cells gives cells of 85 and leaves 5 px unused at the right.
    const int c = row.getWidth() / static_cast<int> (cells);
    const int m = static_cast<int> (scaledMargin);

    for (size_t i = 0; i < dropDownBoxes.size(); ++i)
    {
        auto cell = row.removeFromLeft (c);
        auto& box = *dropDownBoxes[i];
        // The drop-down boxes were made in the order of `plugin.dropDowns`, so the same index
        // names the box and its record.
        if (!plugin.dropDowns[i].hideLabel)
        {
            auto& caption = *dropDownLabels[i];
            // The caption takes the left half of the cell and the box takes the rest. With
            // `hideLabel`, the box gets the whole cell.
            caption.setBounds (cell.removeFromLeft (c / 2).reduced (m));
            setFittedFont (caption, ui.fontSize * 0.8f * uiScale);
        }
        box.setBounds (cell.reduced (m));
        box.setColour (juce::ComboBox::textColourId, juce::Colour (ui.foregroundColour));
        box.setColour (juce::ComboBox::arrowColourId, juce::Colour (ui.foregroundColour));
        box.setColour (juce::ComboBox::backgroundColourId, juce::Colour (ui.backgroundColour));
    }
    for (auto& toggle : toggleControls)
    {
        // Every toggle takes a cell, including toggles without a target, which stay hidden.
        toggle->setBounds (row.removeFromLeft (c).reduced (m));
        toggle->colour = juce::Colour (ui.foregroundColour);
        toggle->fontHeight = ui.fontSize * uiScale;
    }
}

void KvPluginAudioProcessorEditor::_placeSmallKnobs (juce::Rectangle<int>& area)
{
    const auto& plugin = audioProcessor.plugin;
    const auto& ui = plugin.uiSpec;
    if (!ui.showSmallKnobs || smallKnobSliders.empty())
        return;
    const auto frame = area.removeFromBottom (scaled (ui.smallKnobRowHeight, uiScale));
    frameRects.push_back (frame);
    auto row = frame.reduced (static_cast<int> (scaledMargin));
    // The label is never taller than the row, so the knob below it never gets a negative height.
    const int lh = std::min (scaled (ui.labelHeight, uiScale), row.getHeight());
    for (size_t i = 0; i < smallKnobSliders.size(); ++i)
    {
        // Cells are a fixed scaled width. Once the row is used up, further cells get zero width.
        auto cell = row.removeFromLeft (scaled (ui.smallKnobWidth, uiScale));
        auto& slider = *smallKnobSliders[i];
        smallKnobLabels[i]->setBounds (cell.removeFromTop (lh));
        setFittedFont (*smallKnobLabels[i], ui.fontSize * uiScale);
        slider.setBounds (cell);
        // Narrower than the cell, so that neighbouring value boxes keep apart.
        const int boxWidth =
            std::min (scaled (80.0f, uiScale), cell.getWidth() - scaled (valueBoxGap, uiScale));
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, std::max (boxWidth, 0),
                                scaled (ui.labelHeight, uiScale));
        // The knob's active flag is read again at each layout, so a knob the DSP object turns off
        // is greyed at the next relayout.
        slider.setEnabled (plugin.smallKnobs[i].active);
    }
}

void KvPluginAudioProcessorEditor::_placeKnobGroups (juce::Rectangle<int>& area)
{
    const auto& plugin = audioProcessor.plugin;
    const auto& ui = plugin.uiSpec;
    size_t most = 0;
    for (const auto& group : plugin.knobGroups)
        most = std::max (most, group.members.size());
    // One group with more members than the split count puts every group into two columns.
    const bool twoColumns = most > gridLimit (ui.groupSplitCount);
    const int gm = scaled (ui.groupMargin, uiScale);
    const int hg = scaled (ui.groupMargin * 0.5f, uiScale);

    for (size_t g = 0; g < plugin.knobGroups.size(); ++g)
    {
        auto column = area.removeFromLeft (scaled (ui.groupColumnWidth, uiScale));
        frameRects.push_back (column);
        column.removeFromBottom (gm);
        column.removeFromLeft (gm);
        column.removeFromRight (gm);
        column.removeFromTop (hg);
        // The group title keeps the same height at every UI scale, and so does its 15 px font
        // below.
        groupTitleLabels[g]->setBounds (
            column.removeFromTop (static_cast<int> (ui.labelHeight))); // not scaled
        setFittedFont (*groupTitleLabels[g], groupTitleFontHeight);

        const size_t n = plugin.knobGroups[g].members.size();
        if (twoColumns)
        {
            // The first column is the knob size minus one margin, but never wider than the group
            // column.
            const int w1 = std::min (scaled (ui.groupKnobSize - ui.groupMargin, uiScale), column.getWidth());
            auto second = column;
            auto first = second.removeFromLeft (w1);
            first.removeFromRight (hg);
            second.removeFromLeft (hg);
            // The second column starts lower by the scaled column extra, so its knobs sit offset
            // from the first column's knobs.
            second.removeFromTop (scaled (ui.groupColumnExtra, uiScale));
            // The first column takes the odd one of an odd count. Seven members put members 0, 2,
            // 4 and 6 in the first column and 1, 3 and 5 in the second.
            _placeGruopKnobColumn (first, (n + 1) / 2, g, false);
            _placeGruopKnobColumn (second, n / 2, g, true);
        }
        else
        {
            for (size_t member = 0; member < n; ++member)
                _placeGroupKnob (column, g, member);
        }
    }
}

void KvPluginAudioProcessorEditor::_placeGruopKnobColumn (juce::Rectangle<int>& column, size_t count,
                                                          size_t group, bool second)
{
    for (size_t k = 0; k < count; ++k)
        _placeGroupKnob (column, group, 2 * k + (second ? 1 : 0));
}

void KvPluginAudioProcessorEditor::_placeGroupKnob (juce::Rectangle<int>& column, size_t group, size_t member)
{
    const auto& plugin = audioProcessor.plugin;
    const auto& ui = plugin.uiSpec;
    // Each knob cuts a margin and then its row from the top of the column, which is passed by
    // reference. The next knob therefore starts below this one.
    column.removeFromTop (scaled (ui.groupMargin, uiScale));
    auto row = column.removeFromTop (scaled (ui.groupRowHeight, uiScale));
    auto& caption = *groupLabels[group][member];
    auto& slider = *groupSliders[group][member];
    caption.setBounds (row.removeFromTop (scaled (ui.labelHeight, uiScale)));
    setFittedFont (caption, ui.fontSize * uiScale);
    slider.setBounds (row);
    // The value box is as wide as the whole column, not only the knob's row.
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, column.getWidth(),
                            scaled (ui.labelHeight, uiScale));
    slider.setEnabled (plugin.knobGroups[group].members[member].active);
}

void KvPluginAudioProcessorEditor::_placeKnobGrid (juce::Rectangle<int>& area)
{
    const auto& plugin = audioProcessor.plugin;
    const auto& ui = plugin.uiSpec;
    const size_t n = knobSliders.size();
    if (n == 0)
        return;
    size_t rows = 0, cols = 0;
    // Unlike `_calcEditorSize`, this search opens the warning when the knobs do not fit. It then
    // leaves `rows` and `cols` at 0, so no knob is placed.
    _calcSliderRowsCols (n, rows, cols, gridLimit (ui.maxKnobRows), gridLimit (ui.maxKnobColumns));
    frameRects.push_back (area);
    if (rows != 0 && cols != 0)
    {
        // Rows share the area's height but are never taller than the scaled knob height.
        const int rh = std::min (area.getHeight() / static_cast<int> (rows), scaled (ui.knobHeight, uiScale));
        const int pad = scaled (10.0f, uiScale);
        const int inset = static_cast<int> (scaledMargin * uiScale); // the margin scaled twice
        // Knob k sits in row k / cols and column k % cols. With 7 knobs and 3 columns, the last
        // row holds only knob 6.
        const int cw = area.getWidth() / static_cast<int> (cols);
        auto free = area;
        for (size_t r = 0; r < rows; ++r)
        {
            auto row = free.removeFromTop (rh);
            row.removeFromTop (pad);
            row.removeFromBottom (pad);
            const int lh = std::min (scaled (ui.labelHeight, uiScale), row.getHeight());
            // The bound stops at n, so the last row can be partly filled.
            for (size_t k = r * cols; k < std::min (n, r * cols + cols); ++k)
            {
                auto cell = row.removeFromLeft (cw);
                knobLabels[k]->setBounds (cell.removeFromTop (lh));
                cell.removeFromLeft (inset);
                cell.removeFromRight (inset);
                knobSliders[k]->setBounds (cell);
                knobSliders[k]->setEnabled (plugin.knobs[k].active);
            }
        }
    }
    // Value boxes and label fonts are set for every knob, including when the grid could not be
    // placed.
    for (size_t k = 0; k < n; ++k)
    {
        knobSliders[k]->setTextBoxStyle (juce::Slider::TextBoxBelow, false, scaled (ui.knobWidth, uiScale),
                                         scaled (ui.labelHeight, uiScale));
        setFittedFont (*knobLabels[k], ui.fontSize * uiScale);
    }
}
