#include "ui/LookAndFeels.h"

#include <algorithm>
#include <cmath>

namespace Zorv
{
juce::Font KnobLookAndFeel::getLabelFont (juce::Label&)
{
    return juce::Font (fontHeight, juce::Font::plain);
}

void KnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                        float sliderPosProportional, float rotaryStartAngle,
                                        float rotaryEndAngle, juce::Slider& slider)
{
    const float r = std::min (float (width) * 0.5f, float (height) * 0.5f) - 2.0f * lineWidth;
    const float angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    // A regular twelve-gon with one vertex straight up.
    constexpr float sixthOfPi = 0.5235988f;
    juce::Path body;
    body.startNewSubPath (0.0f, -r);
    for (int k = 1; k < 12; ++k)
        body.lineTo (r * std::sin (float (k) * sixthOfPi), -r * std::cos (float (k) * sixthOfPi));
    body.closeSubPath();

    const auto placement = juce::AffineTransform::rotation (angle).translated (
        float (x) + float (width) / 2.0f, float (y) + float (height) / 2.0f);
    body.applyTransform (placement);

    const auto line =
        slider.isEnabled() ? outlineColour : juce::Colour (outlineColour.getARGB() & 0x5fffffffu);
    g.setColour (line);
    g.strokePath (body, juce::PathStrokeType (2.0f * lineWidth, juce::PathStrokeType::mitered,
                                              juce::PathStrokeType::butt));
    // The fill covers the stroke's inner half, so lineWidth of outline shows.
    g.setColour (fillColour);
    g.fillPath (body);

    juce::Path pointer;
    pointer.addRectangle (-2.0f, -r, 4.0f, r * 0.5f);
    pointer.applyTransform (placement);
    g.setColour (line);
    g.fillPath (pointer);
}

juce::Font TitleBarLookAndFeel::getLabelFont (juce::Label&)
{
    return juce::Font (fontHeight, juce::Font::plain);
}
} // namespace Zorv
