#include "ui/Toggle.h"

#include <algorithm>

namespace Zorv
{
Toggle::Toggle (const juce::String& name) : juce::TextButton (name) {}

void Toggle::paintButton (juce::Graphics& g, bool, bool)
{
    const int H = getHeight();
    const float h = float (H);

    const float d = 0.95f * h;
    const float e = (h - d) * 0.5f;
    g.setColour (colour);
    g.drawEllipse (e, e, d, d, float (double (H) / 50.0));

    const float s = 0.57f * h;
    const float f = e + (d - s) * 0.5f;
    if (getToggleState())
    {
        g.setOpacity (0.7f);
        g.fillEllipse (f, f, s, s);
        g.setOpacity (1.0f);
    }
    g.drawEllipse (f, f, s, s, float (double (H) / 100.0));

    // The text takes the rest of the width, so that it grows with the font at
    // every scale instead of being cut short at a fixed width.
    g.setFont (juce::Font (fontHeight, juce::Font::plain));
    const float textX = (h + d) * 0.5f + 0.2f * float (H);
    const float textWidth = std::max (float (getWidth()) - textX, 0.0f);
    g.drawText (getButtonText(), juce::Rectangle<float> (textX, 0.0f, textWidth, h),
                juce::Justification::centredLeft, true);
}
} // namespace Zorv
