// Colours as drawn: snapshots of whole editors at 200 %, where a frame's
// 2-pixel line covers whole pixels.

#include "UiRigs.h"

#include "levelDemo/levelDemo.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>

namespace
{
constexpr juce::uint32 black = 0xff000000, white = 0xffffffff, titleGrey = 0xff555555;
constexpr int light = 0, dark = 1; // "Theme" choices

struct ThemedLevelDemo : KvPluginInstance<levelDemo>
{
    ThemedLevelDemo() : KvPluginInstance<levelDemo> ("levelDemo") {}

    std::unique_ptr<KvPluginAudioProcessorEditor> openEditor (int theme)
    {
        valueTreeState.getParameter ("UI_Scale")->setValueNotifyingHost (1.0f); // 200 %
        valueTreeState.getParameter ("Theme")->setValueNotifyingHost (float (theme));
        return std::unique_ptr<KvPluginAudioProcessorEditor> (
            static_cast<KvPluginAudioProcessorEditor*> (createEditor()));
    }
};

juce::uint32 argb (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getARGB();
}

// Each channel within a few steps: lines at a polygon's vertex are anti-aliased.
bool near (juce::uint32 actual, juce::uint32 expected)
{
    const juce::Colour a (actual), e (expected);
    return std::abs (a.getRed() - e.getRed()) <= 0x20 && std::abs (a.getGreen() - e.getGreen()) <= 0x20 &&
           std::abs (a.getBlue() - e.getBlue()) <= 0x20;
}

// Whether some pixel of the area has exactly this colour.
bool contains (const juce::Image& image, juce::Rectangle<int> area, juce::uint32 colour)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (argb (image, x, y) == colour)
                return true;
    return false;
}

struct ThemeCase
{
    int theme;
    juce::uint32 foreground, background;
};

TEST (EditorTheme, LightAndDarkColoursAndTheFixedTitleBar)
{
    for (const auto& c : {ThemeCase{light, black, white}, ThemeCase{dark, white, black}})
    {
        ThemedLevelDemo p;
        auto e = p.openEditor (c.theme);
        SCOPED_TRACE (c.theme);
        // As wide as the title bar needs, twice the 100 % width.
        ASSERT_EQ (e->getLocalBounds(), juce::Rectangle<int> (0, 0, 2 * e->editorWidth, 800));
        const auto image = e->createComponentSnapshot (e->getLocalBounds());

        EXPECT_EQ (argb (image, 5, 400), c.background);  // between the edge and the frames
        EXPECT_EQ (argb (image, 19, 400), c.foreground); // the meter frame's line at x = 20
        EXPECT_EQ (argb (image, 20, 400), c.foreground);
        EXPECT_EQ (argb (image, 369, 400), c.foreground); // the knob-grid frame
        EXPECT_EQ (argb (image, 3, 3), titleGrey);        // the title bar, in both themes
        EXPECT_EQ (argb (image, 640, 40), titleGrey);

        // The knob: a body in the background colour with a 2-pixel outline in
        // the foreground colour, in its area above the 40-pixel value box.
        const auto knob = e->knobSliders[0]->getBounds().withTrimmedBottom (40);
        const int cx = knob.getCentreX(), cy = knob.getCentreY();
        const int r = std::min (knob.getWidth(), knob.getHeight()) / 2 - 4; // less twice the line width
        EXPECT_EQ (argb (image, cx, cy + 40), c.background);
        EXPECT_TRUE (near (argb (image, cx + r, cy), c.foreground)); // the right-hand vertex
        EXPECT_TRUE (near (argb (image, cx + r + 1, cy), c.foreground));
        EXPECT_TRUE (near (argb (image, cx + r - 2, cy), c.background)); // the fill covers the inner half
        EXPECT_EQ (argb (image, cx, cy - r * 3 / 4), c.foreground);      // the pointer at 0 dB, straight up

        // Captions in the foreground colour on the background (clear of the frame).
        const auto caption = e->knobLabels[0]->getBounds().reduced (10, 0);
        EXPECT_TRUE (contains (image, caption, c.foreground));
        EXPECT_TRUE (contains (image, caption, c.background));
        // The title bar's boxes and captions: white on grey in both themes.
        const auto box = e->titleBoxes[0]->getBounds();
        EXPECT_EQ (argb (image, box.getX() + 3, box.getCentreY()), titleGrey);
        EXPECT_TRUE (contains (image, box, white));
        EXPECT_TRUE (contains (image, e->titleLabels[0]->getBounds(), white));
        EXPECT_FALSE (contains (image, e->titleLabels[0]->getBounds(), black));
        // The meter dots: outlines in the foreground colour.
        const auto meters = e->meterGroup.getBounds();
        EXPECT_TRUE (contains (image, meters.reduced (4), c.foreground));
    }
}

TEST (EditorTheme, ThemeChangeRepaintsInTheOtherColours)
{
    ThemedLevelDemo p;
    auto e = p.openEditor (light);
    p.valueTreeState.getParameter ("Theme")->setValueNotifyingHost (1.0f);
    const auto image = e->createComponentSnapshot (e->getLocalBounds());
    EXPECT_EQ (argb (image, 5, 400), black);
    EXPECT_EQ (argb (image, 19, 400), white);
    EXPECT_TRUE (contains (image, e->knobLabels[0]->getBounds().reduced (10, 0), white));
    EXPECT_TRUE (
        contains (image, e->knobSliders[0]->getBounds().removeFromBottom (40), white)); // the value box text
}

TEST (EditorTheme, EachEditorKeepsItsOwnColours)
{
    ThemedLevelDemo lightProcessor, darkProcessor;
    auto lightEditor = lightProcessor.openEditor (light);
    auto darkEditor = darkProcessor.openEditor (dark); // its theme step comes last
    const auto lightImage = lightEditor->createComponentSnapshot (lightEditor->getLocalBounds());
    const auto darkImage = darkEditor->createComponentSnapshot (darkEditor->getLocalBounds());
    // The caption without the frame line at its left and right ends.
    const auto caption = lightEditor->knobLabels[0]->getBounds().reduced (10, 0);
    // Black text on white in the first, white on black in the second.
    EXPECT_TRUE (contains (lightImage, caption, black));
    EXPECT_EQ (argb (lightImage, caption.getX() + 40, caption.getY() + 2), white); // clear of text and frame
    EXPECT_TRUE (contains (darkImage, caption, white));
    EXPECT_EQ (argb (darkImage, caption.getX() + 40, caption.getY() + 2), black);
    const auto valueBox = lightEditor->knobSliders[0]->getBounds().removeFromBottom (40);
    EXPECT_TRUE (contains (lightImage, valueBox, black));
    EXPECT_TRUE (contains (darkImage, valueBox, white));
}

TEST (EditorTheme, OwnColoursIgnoreTheTheme)
{
    RigProcessor<uiRig> p;
    p.dsp().uiSpec.backgroundColour = 0xff202020;
    auto e = p.openEditor();
    p.setValue ("Theme", 1.0f);
    p.setValue ("Theme", 0.0f);
    EXPECT_EQ (p.dsp().uiSpec.backgroundColour, 0xff202020u);
    EXPECT_EQ (p.dsp().uiSpec.foregroundColour, white);
    EXPECT_EQ (argb (e->createComponentSnapshot (e->getLocalBounds()), 5, 200), 0xff202020u);
}

TEST (EditorTheme, BlackOnBlackStillTakesTheTheme)
{
    RigProcessor<uiRig> p;
    p.dsp().uiSpec.foregroundColour = black;
    auto e = p.openEditor(); // "Light"
    EXPECT_EQ (p.dsp().uiSpec.foregroundColour, black);
    EXPECT_EQ (p.dsp().uiSpec.backgroundColour, white);
}
} // namespace
