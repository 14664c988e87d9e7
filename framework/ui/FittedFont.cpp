#include "ui/FittedFont.h"

namespace Zorv
{
juce::Font fittedFont (juce::Font font, const juce::String& text, float width)
{
    if (text.isEmpty() || width <= 0.0f)
        return font; // nothing to fit, or not laid out yet
    const float natural = font.getStringWidthFloat (text);
    if (natural <= width)
        return font;
    // Widths follow the height nearly in proportion; hinting can add a little.
    float height = font.getHeight() * width / natural;
    font.setHeight (height);
    while (height > 0.1f && font.getStringWidthFloat (text) > width)
    {
        height *= 0.98f;
        font.setHeight (height);
    }
    return font;
}

juce::Font fittedLabelFont (juce::Font font, const juce::Label& label)
{
    // Not taller than the label, which clips what it draws.
    if (label.getHeight() > 0 && font.getHeight() > float (label.getHeight()))
        font.setHeight (float (label.getHeight()));
    const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
    return fittedFont (font, label.getText(), float (area.getWidth()));
}
} // namespace Zorv
