#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Zorv
{
// font, made smaller where text on one line would be wider than width, so
// that a long name or value in a narrow box is shown whole instead of cut.
juce::Font fittedFont (juce::Font font, const juce::String& text, float width);

// font, made smaller where the label's own text would not fit inside its
// borders or the label is not as high as the font.
juce::Font fittedLabelFont (juce::Font font, const juce::Label& label);
} // namespace Zorv
