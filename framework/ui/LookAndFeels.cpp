/*
 * Paints knobs as a rotated twelve-sided outline with a pointer bar, and title-bar drop-downs as a
 * rounded box with a chevron at the right. Both look-and-feels build label fonts from their own
 * fontHeight through fittedLabelFont. In the drop-down, drawComboBox and positionComboBoxText both
 * take arrowZoneWidth scaled by shrink(), so the text label ends where the arrow zone begins.
 * Since shrink() caps at 1, the arrow and borders only ever shrink below their 100 % sizes.
 */
#include "ui/LookAndFeels.h"

#include "ui/FittedFont.h"

#include <algorithm>
#include <cmath>

namespace Zorv
{
juce::Font KnobLookAndFeel::getLabelFont (juce::Label& label)
{
    return fittedLabelFont (juce::Font (fontHeight, juce::Font::plain), label);
}

void KnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                        float sliderPosProportional, float rotaryStartAngle,
                                        float rotaryEndAngle, juce::Slider& slider)
{
    // The stroke is 2*lineWidth wide and centred on the outline, so taking 2*lineWidth off half
    // the smaller side keeps it inside the bounds: 100x80 with lineWidth 2 gives r = 40 - 4 = 36.
    const float r = std::min (float (width) * 0.5f, float (height) * 0.5f) - 2.0f * lineWidth;
    const float angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    // A regular twelve-gon with one vertex straight up.
    constexpr float sixthOfPi = 0.5235988f;
    juce::Path body;
    body.startNewSubPath (0.0f, -r);
    for (int k = 1; k < 12; ++k)
        body.lineTo (r * std::sin (float (k) * sixthOfPi), -r * std::cos (float (k) * sixthOfPi));
    body.closeSubPath();

    // Rotate about the origin first, then move to the centre of the bounds; the other order would
    // swing the shape about the component's corner.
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
    // A 4-pixel bar from the rim to half the radius, turned with the body, so at proportion 0 it
    // points at rotaryStartAngle.
    pointer.addRectangle (-2.0f, -r, 4.0f, r * 0.5f);
    pointer.applyTransform (placement);
    g.setColour (line);
    g.fillPath (pointer);
}

juce::Font TitleBarLookAndFeel::getLabelFont (juce::Label& label)
{
    return fittedLabelFont (juce::Font (fontHeight, juce::Font::plain), label);
}

void TitleBarLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                        juce::ComboBox& box)
{
    const float k = shrink();
    const juce::Rectangle<float> bounds (0.0f, 0.0f, float (width), float (height));
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (bounds, 3.0f * k);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 3.0f * k, 1.0f);

    // The zone starts arrowZoneWidth*k from the right, but the arrow spans only its left 20*k: at
    // k = 1 and width 200 the chevron runs from x 173 to 187.
    const juce::Rectangle<float> zone (float (width) - arrowZoneWidth * k, 0.0f, 20.0f * k, float (height));
    juce::Path arrow;
    arrow.startNewSubPath (zone.getX() + 3.0f * k, zone.getCentreY() - 2.0f * k);
    arrow.lineTo (zone.getCentreX(), zone.getCentreY() + 3.0f * k);
    arrow.lineTo (zone.getRight() - 3.0f * k, zone.getCentreY() - 2.0f * k);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha (box.isEnabled() ? 0.9f : 0.2f));
    g.strokePath (arrow, juce::PathStrokeType (std::max (2.0f * k, 1.0f)));
}

void TitleBarLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const int border = static_cast<int> (textBorder * shrink());
    label.setBorderSize ({1, border, 1, border});
    // At scale 0.5 a 200-wide box gets a 185-wide label with 2-pixel side borders.
    label.setBounds (1, 1, box.getWidth() - static_cast<int> (arrowZoneWidth * shrink()),
                     box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}
} // namespace Zorv
