#include "ui/MeterScale.h"

namespace Zorv
{
MeterScale::MeterScale (MeterBase& channel) : meter (&channel) {}

juce::String MeterScale::figure (int dot) const
{
    return "- " + juce::String (static_cast<int> (float (dot) * meter->dbPerDot));
}

void MeterScale::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (meter->uiSpec->foregroundColour));
    g.setFont (juce::Font (meter->fontHeight, juce::Font::plain));
    for (int i = 0; i < meter->numDots; ++i)
    {
        const auto top = static_cast<int> (meter->dotMargin + float (i + 1) * meter->dotPitch);
        g.drawText (figure (i), 0, top, 1000, 10, juce::Justification::left, false);
    }
}

// The channel's geometry follows its current width (this also runs one tick of
// its ballistics).
void MeterScale::resized()
{
    meter->refresh (true);
    repaint();
}
} // namespace Zorv
