// Every editor of the family at 50, 100 and 200 % in both themes: every
// control is inside the window and inside its own frame, no two controls
// overlap, neighbouring value boxes keep a gap, and every caption, title-bar
// choice and value text fits its box in the font it is drawn with.

#include "UiRigs.h"

#include "kvAdaptiveDeEsser/kvAdaptiveDeEsser.h"
#include "kvChorus/kvChorus.h"
#include "kvCompressor/kvCompressor.h"
#include "kvDeEsser/kvDeEsser.h"
#include "kvDynamicEq/kvDynamicEq.h"
#include "kvEqualizer/kvEqualizer.h"
#include "kvFilters/kvFilters.h"
#include "kvGate/kvGate.h"
#include "kvMultiband3/kvMultiband3.h"
#include "kvRmsMeter/kvRmsMeter.h"
#include "kvTapeEcho/kvTapeEcho.h"
#include "kvTransformer/kvTransformer.h"
#include "levelDemo/levelDemo.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Rect = juce::Rectangle<int>;

// Builds the plug-in Dsp as its family instance and returns it through the base pointer, so every
// row of family can hold one function type.
template <typename Dsp>
std::unique_ptr<KvPluginAudioProcessor> make (const char* name)
{
    return std::make_unique<KvPluginInstance<Dsp>> (name);
}

struct Family
{
    // Used both to label failures and as the argument to create.
    const char* name;
    std::function<std::unique_ptr<KvPluginAudioProcessor> (const char*)> create;
};

// Every editor under test. A new member needs a row here and an include of its header.
const Family family[] = {
    {"kvAdaptiveDeEsser", make<kvAdaptiveDeEsser>},
    {"kvChorus", make<kvChorus>},
    {"kvCompressor", make<kvCompressor>},
    {"kvDeEsser", make<kvDeEsser>},
    {"kvDynamicEq", make<kvDynamicEq>},
    {"kvEqualizer", make<kvEqualizer>},
    {"kvFilters", make<kvFilters>},
    {"kvGate", make<kvGate>},
    {"kvMultiband3", make<kvMultiband3>},
    {"kvRmsMeter", make<kvRmsMeter>},
    {"kvTapeEcho", make<kvTapeEcho>},
    {"kvTransformer", make<kvTransformer>},
    {"levelDemo", make<levelDemo>},
};

// Looks only at direct children and returns the first match, or nullptr when there is none;
// callers assert on it. It finds the Label that a ComboBox or a Slider text box holds.
template <typename T>
T* childOfType (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* found = dynamic_cast<T*> (child))
            return found;
    return nullptr;
}

// One editor at one scale and theme.
class FitCheck
{
public:
    FitCheck (KvPluginAudioProcessorEditor& e, std::string w) : editor (e), where (std::move (w)) {}

    // Maps c's local bounds into the editor's coordinates, so that rectangles from any depth of
    // nesting compare in one space.
    Rect bounds (juce::Component& c) { return editor.getLocalArea (&c, c.getLocalBounds()); }

    // Laid out at all: shown, with room, inside the window.
    void placed (juce::Component& c, const juce::String& what, bool ownCell = true)
    {
        const auto r = bounds (c);
        EXPECT_FALSE (r.isEmpty()) << where << ": " << what << " has no room";
        EXPECT_TRUE (editor.getLocalBounds().contains (r))
            << where << ": " << what << " at " << r.toString() << " outside the window";
        // With ownCell false the control is still checked against the window but left out of the
        // overlap check.
        if (ownCell)
            placedControls.push_back ({r, what});
    }

    void inside (juce::Component& c, const Rect& cell, const juce::String& what)
    {
        EXPECT_TRUE (cell.contains (bounds (c))) << where << ": " << what << " at " << bounds (c).toString()
                                                 << " outside its cell " << cell.toString();
    }

    void insideAFrame (juce::Component& c, const juce::String& what)
    {
        const auto r = bounds (c);
        bool found = false;
        for (const auto& frame : editor.frameRects)
            found = found || frame.contains (r);
        EXPECT_TRUE (found) << where << ": " << what << " at " << r.toString() << " is in no frame";
    }

    // The text in the font the label is drawn with, within the label's
    // borders, and no smaller than half the editor's scaled font.
    void fits (juce::Label& label, const juce::String& text, const juce::String& what)
    {
        // An empty text, such as a caption left blank, has nothing to measure.
        if (text.isEmpty())
            return;
        const auto font = label.getLookAndFeel().getLabelFont (label);
        const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
        // The 0.01 slack absorbs float rounding in the width.
        EXPECT_LE (font.getStringWidthFloat (text), float (area.getWidth()) + 0.01f)
            << where << ": " << what << " \"" << text << "\" at font " << font.getHeight() << " in "
            << area.getWidth() << " pixels";
        EXPECT_LE (font.getHeight(), float (label.getHeight()) + 0.01f)
            << where << ": " << what << " font " << font.getHeight() << " in a label " << label.getHeight()
            << " high";
        // The floor is half of fontSize × uiScale × titleFontFactor: with fontSize 12, uiScale 0.5
        // and a factor of 1, fonts under 3 fail.
        EXPECT_GE (font.getHeight(), 0.5f * smallestFont())
            << where << ": " << what << " shrunk to " << font.getHeight();
    }

    void caption (juce::Label& label, const juce::String& what)
    {
        placed (label, what);
        fits (label, label.getText(), what);
    }

    // Every choice of a box fits the box's text area.
    void box (juce::ComboBox& box, const juce::String& what)
    {
        placed (box, what);
        auto* label = childOfType<juce::Label> (box);
        ASSERT_NE (label, nullptr);
        // The selection is saved and restored, and every change uses dontSendNotification, so the
        // box and its parameter end as they were found.
        const int current = box.getSelectedItemIndex();
        for (int i = 0; i < box.getNumItems(); ++i)
        {
            box.setSelectedItemIndex (i, juce::dontSendNotification);
            fits (*label, label->getText(), what + " choice");
        }
        box.setSelectedItemIndex (current, juce::dontSendNotification);
    }

    // The slider's value box: inside the slider, its texts at both ends of the
    // range and at the current value fit.
    void knob (juce::Slider& slider, const juce::String& what)
    {
        // A hidden slider is neither checked nor recorded.
        if (!slider.isVisible())
            return;
        placed (slider, what);
        insideAFrame (slider, what);
        auto* valueBox = childOfType<juce::Label> (slider);
        ASSERT_NE (valueBox, nullptr);
        inside (*valueBox, bounds (slider), what + " value box");
        // Recorded for the gap check in noOverlaps.
        valueBoxes.push_back ({bounds (*valueBox), what});
        const double current = slider.getValue();
        // The current value comes last, so the slider is left at its original value.
        for (const double v : {slider.getMinimum(), slider.getMaximum(), current})
        {
            slider.setValue (v, juce::dontSendNotification);
            fits (*valueBox, valueBox->getText(), what + " value");
        }
    }

    // Toggles in a set share the set's cell.
    void toggle (Zorv::Toggle& toggle, const juce::String& what, bool ownCell = true)
    {
        placed (toggle, what, ownCell);
        // The text is taken to start 1.175 × height from the left. A toggle 20 high with text 60
        // wide therefore needs a width of at least 83.5.
        const float textLeft = 1.175f * float (toggle.getHeight());
        // Measured in a default-typeface font of the toggle's fontHeight.
        const float width = juce::Font (toggle.fontHeight).getStringWidthFloat (toggle.getButtonText());
        EXPECT_LE (textLeft + width, float (toggle.getWidth()) + 0.01f)
            << where << ": " << what << " text " << width << " wide from " << textLeft << " in "
            << toggle.getWidth();
    }

    void noOverlaps()
    {
        // Every pair is compared once; edges that only touch do not count as an intersection.
        for (size_t i = 0; i < placedControls.size(); ++i)
            for (size_t j = i + 1; j < placedControls.size(); ++j)
                EXPECT_FALSE (placedControls[i].first.intersects (placedControls[j].first))
                    << where << ": " << placedControls[i].second << " " << placedControls[i].first.toString()
                    << " overlaps " << placedControls[j].second << " " << placedControls[j].first.toString();
        // Widening one box by a pixel on each side turns a shared edge into an intersection. A box
        // ending at x 50 fails against one starting at 50, but passes against one starting at 51,
        // so one pixel of gap is enough.
        for (size_t i = 0; i < valueBoxes.size(); ++i)
            for (size_t j = i + 1; j < valueBoxes.size(); ++j)
                EXPECT_FALSE (valueBoxes[i].first.expanded (1, 0).intersects (valueBoxes[j].first))
                    << where << ": value boxes of " << valueBoxes[i].second << " "
                    << valueBoxes[i].first.toString() << " and " << valueBoxes[j].second << " "
                    << valueBoxes[j].first.toString() << " touch";
    }

private:
    float smallestFont() const
    {
        return editor.audioProcessor.plugin.uiSpec.fontSize * editor.uiScale * editor.titleFontFactor;
    }

    KvPluginAudioProcessorEditor& editor;
    std::string where;
    std::vector<std::pair<Rect, juce::String>> placedControls, valueBoxes;
};

void checkEditor (KvPluginAudioProcessorEditor& e, const std::string& where)
{
    FitCheck check (e, where);
    // The first filled rectangle is taken as the title bar, and every title control must lie
    // within it.
    ASSERT_FALSE (e.filledRects.empty());
    const auto titleBar = e.filledRects.front();
    // titleLabels is indexed alongside titleBoxes, so it needs at least as many entries.
    for (size_t i = 0; i < e.titleBoxes.size(); ++i)
    {
        check.caption (*e.titleLabels[i], "title caption " + e.titleLabels[i]->getText());
        check.inside (*e.titleLabels[i], titleBar, "title caption");
        check.box (*e.titleBoxes[i], "title box " + e.titleBoxes[i]->getName());
        check.inside (*e.titleBoxes[i], titleBar, "title box");
    }
    check.caption (e.titleLabel, "title");
    check.inside (e.titleLabel, titleBar, "title");

    // A generic lambda for any row of matching slider and label pointer vectors, paired by index.
    const auto knobs = [&] (auto& sliders, auto& labels, const juce::String& kind)
    {
        for (size_t i = 0; i < sliders.size(); ++i)
        {
            // An invisible slider marks an empty cell, so its caption is skipped too.
            if (!sliders[i]->isVisible())
                continue; // a spacer
            check.caption (*labels[i], kind + " caption " + labels[i]->getText());
            check.insideAFrame (*labels[i], kind + " caption");
            check.knob (*sliders[i], kind + " " + sliders[i]->getName());
        }
    };
    knobs (e.knobSliders, e.knobLabels, "knob");
    knobs (e.smallKnobSliders, e.smallKnobLabels, "small knob");
    for (size_t g = 0; g < e.groupSliders.size(); ++g)
    {
        // A group title is placed and fitted but not checked against a frame.
        check.caption (*e.groupTitleLabels[g], "group title " + e.groupTitleLabels[g]->getText());
        knobs (e.groupSliders[g], e.groupLabels[g], "group knob");
    }
    for (size_t i = 0; i < e.dropDownBoxes.size(); ++i)
    {
        // A drop-down marked hideLabel has its caption hidden and left unchecked; the box itself
        // is still checked.
        if (e.audioProcessor.plugin.dropDowns[i].hideLabel)
            e.dropDownLabels[i]->setVisible (false);
        else
            check.caption (*e.dropDownLabels[i], "drop-down caption " + e.dropDownLabels[i]->getText());
        check.box (*e.dropDownBoxes[i], "drop-down " + e.dropDownBoxes[i]->getName());
        check.insideAFrame (*e.dropDownBoxes[i], "drop-down");
    }
    for (auto& toggle : e.toggleControls)
        if (toggle->isVisible())
        {
            check.toggle (*toggle, "toggle " + toggle->getButtonText());
            check.insideAFrame (*toggle, "toggle");
        }
    // A set's caption and the set control each take a cell. Its toggles share the set's cell, so
    // they are checked for window and text fit but kept out of the overlap list.
    const auto sets = [&] (auto& controls, auto& labels)
    {
        for (size_t i = 0; i < controls.size(); ++i)
        {
            check.caption (*labels[i], "set caption " + labels[i]->getText());
            check.insideAFrame (*labels[i], "set caption");
            check.placed (*controls[i], "set " + controls[i]->getName());
            check.insideAFrame (*controls[i], "set");
            for (auto& toggle : controls[i]->toggles)
                check.toggle (*toggle, "set toggle " + toggle->getButtonText(), false);
        }
    };
    sets (e.radioSetControls, e.radioSetLabels);
    sets (e.toggleSetControls, e.toggleSetLabels);
    // Runs last, once every control has recorded its rectangle.
    check.noOverlaps();
}

TEST (EditorFit, EveryControlOfEveryEditorFitsAtEveryScale)
{
    for (const auto& plugin : family)
        for (const int scaleChoice : {0, 2, 6}) // 50, 100, 200 %
            for (const int theme : {0, 1})
            {
                // A fresh processor and editor for each case, with the parameters set before
                // createEditor, so each editor is built at that scale and theme and nothing
                // carries over.
                auto processor = plugin.create (plugin.name);
                auto& state = processor->valueTreeState;
                state.getParameter ("UI_Scale")->setValueNotifyingHost (float (scaleChoice) / 6.0f);
                state.getParameter ("Theme")->setValueNotifyingHost (float (theme));
                std::unique_ptr<KvPluginAudioProcessorEditor> editor (
                    static_cast<KvPluginAudioProcessorEditor*> (processor->createEditor()));
                checkEditor (*editor, std::string (plugin.name) + " at " +
                                          std::to_string (50 + 25 * scaleChoice) + " % " +
                                          (theme == 0 ? "Light" : "Dark"));
            }
}
} // namespace
