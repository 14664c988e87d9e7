#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Zorv
{
// An on/off switch drawn as two circles, the inner one filled when on, with
// its text to the right. Hover and press do not change the look.
class Toggle : public juce::TextButton
{
public:
    explicit Toggle (const juce::String& name);

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                      bool shouldDrawButtonAsDown) override;

    float fontHeight = 10.0f;
    juce::Colour colour{0xffffffff};
};
} // namespace Zorv
