#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

namespace Zorv
{
// The knobs' look: a twelve-sided body with a short pointer, drawn at the
// editor's current scale; labels under it get a plain font of fontHeight,
// smaller where their text would not fit them.
class KnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    juce::Font getLabelFont (juce::Label&) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider& slider) override;

    float fontHeight = 1.0f;
    float lineWidth = 1.0f;
    juce::Colour fillColour{0xffd3d3d3};
    juce::Colour outlineColour{0xff000000};
};

// The drop-downs' look: the label font, so the boxes' text follows the
// editor's scale and fits the box, and an arrow and text borders that shrink
// with the scale below 100 %, so that a small box keeps room for its text.
class TitleBarLookAndFeel : public juce::LookAndFeel_V4
{
public:
    juce::Font getLabelFont (juce::Label&) override;
    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;

    // The arrow's zone at the right of a box and the text's side borders at 100 %.
    static constexpr float arrowZoneWidth = 30.0f;
    static constexpr float textBorder = 5.0f;

    float fontHeight = 1.0f;
    float scale = 1.0f; // the editor's UI scale

private:
    float shrink() const { return std::min (scale, 1.0f); }
};
} // namespace Zorv
