#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Zorv
{
// The knobs' look: a twelve-sided body with a short pointer, drawn at the
// editor's current scale; labels under it get a plain font of fontHeight.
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

// The drop-downs' look: only the label font, so the boxes' text follows the
// editor's scale.
class TitleBarLookAndFeel : public juce::LookAndFeel_V4
{
public:
    juce::Font getLabelFont (juce::Label&) override;

    float fontHeight = 1.0f;
};
} // namespace Zorv
