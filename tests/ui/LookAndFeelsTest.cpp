#include "ui/LookAndFeels.h"

#include <gtest/gtest.h>

namespace
{
constexpr float pi = 3.14159265f;

// The knob drawn into a transparent 100 x 100 image.
juce::Image drawKnob (Zorv::KnobLookAndFeel& lookAndFeel, float position, float start, float end,
                      bool enabled = true)
{
    juce::Slider slider;
    slider.setEnabled (enabled);
    juce::Image image (juce::Image::ARGB, 100, 100, true);
    juce::Graphics g (image);
    lookAndFeel.drawRotarySlider (g, 0, 0, 100, 100, position, start, end, slider);
    return image;
}

juce::uint32 argb (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getARGB();
}

TEST (KnobLookAndFeel, PointerTurnsFromStartToEnd)
{
    Zorv::KnobLookAndFeel lookAndFeel;
    const auto up = drawKnob (lookAndFeel, 0.0f, 0.0f, pi);
    EXPECT_EQ (argb (up, 50, 14), 0xff000000u); // the pointer, from the rim to half the radius
    EXPECT_EQ (argb (up, 50, 86), 0xffd3d3d3u); // the body's fill
    const auto down = drawKnob (lookAndFeel, 1.0f, 0.0f, pi);
    EXPECT_EQ (argb (down, 50, 86), 0xff000000u);
    EXPECT_EQ (argb (down, 50, 14), 0xffd3d3d3u);
    const auto right = drawKnob (lookAndFeel, 0.5f, 0.0f, pi); // clockwise on screen
    EXPECT_EQ (argb (right, 86, 50), 0xff000000u);
    EXPECT_EQ (argb (right, 14, 50), 0xffd3d3d3u);
}

TEST (KnobLookAndFeel, DisabledKnobDimsOutlineAndPointerOnly)
{
    Zorv::KnobLookAndFeel lookAndFeel;
    const auto image = drawKnob (lookAndFeel, 0.0f, 0.0f, 0.0f, false);
    // Black at alpha 0x5f over the light grey: 0xd3 x (1 - 0x5f / 255) = 0x84.
    const auto pointer = image.getPixelAt (50, 14);
    EXPECT_NEAR (pointer.getRed(), 0x84, 2);
    EXPECT_EQ (argb (image, 50, 60), 0xffd3d3d3u);
}

TEST (KnobLookAndFeel, OutlineIsLineWidthOutsideTheBody)
{
    Zorv::KnobLookAndFeel lookAndFeel;
    lookAndFeel.fillColour = juce::Colours::white;
    for (const float width : {1.0f, 2.0f})
    {
        lookAndFeel.lineWidth = width;
        const auto image = drawKnob (lookAndFeel, 0.0f, 0.0f, 0.0f);
        SCOPED_TRACE (width);
        // Along the row through the right-hand vertex, at 50 + 50 - 2 x lineWidth,
        // the black outside the white body adds up to lineWidth (a little more
        // for the mitre of the vertex).
        const int vertex = 100 - 2 * int (width);
        EXPECT_EQ (argb (image, vertex - 3, 50), 0xffffffffu);
        float dark = 0.0f;
        for (int x = vertex - 3; x < 100; ++x)
        {
            const auto pixel = image.getPixelAt (x, 50);
            dark += pixel.getFloatAlpha() * (1.0f - pixel.getFloatRed());
        }
        EXPECT_NEAR (dark, width * 1.035f, 0.25f);
        // The pointer stays 4 pixels wide.
        EXPECT_EQ (argb (image, 48, 20), 0xff000000u);
        EXPECT_EQ (argb (image, 51, 20), 0xff000000u);
        EXPECT_EQ (argb (image, 47, 20), 0xffffffffu);
        EXPECT_EQ (argb (image, 52, 20), 0xffffffffu);
    }
}

TEST (LookAndFeels, LabelFontFollowsFontHeight)
{
    Zorv::KnobLookAndFeel knob;
    Zorv::TitleBarLookAndFeel titleBar;
    juce::Label a, b;
    knob.fontHeight = 16.0f;
    titleBar.fontHeight = 11.2f;
    EXPECT_EQ (knob.getLabelFont (a), knob.getLabelFont (b));
    EXPECT_FLOAT_EQ (knob.getLabelFont (a).getHeight(), 16.0f);
    EXPECT_FLOAT_EQ (titleBar.getLabelFont (a).getHeight(), 11.2f);
    EXPECT_FALSE (knob.getLabelFont (a).isBold() || knob.getLabelFont (a).isItalic());
    knob.fontHeight = 32.0f;
    EXPECT_FLOAT_EQ (knob.getLabelFont (a).getHeight(), 32.0f);
}
} // namespace
