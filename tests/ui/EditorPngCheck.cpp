// Checks a PNG of an editor window as the test host grabbed it:
//   ui_png_check <png> <width> <height> <scale percent> Light|Dark [--title]
// The size, the title bar's grey, the theme's background and the meter
// frame's line; with --title, the title in the foreground colour at the right
// end of the title bar.

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
int failures = 0;

void check (bool ok, const juce::String& what)
{
    if (!ok)
    {
        std::fprintf (stderr, "FAILED: %s\n", what.toRawUTF8());
        ++failures;
    }
}

juce::String hex (juce::Colour c)
{
    return "0x" + juce::String::toHexString ((int)c.getARGB()).paddedLeft ('0', 8);
}

bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance &&
           std::abs (a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 6)
    {
        std::fprintf (stderr, "usage: %s <png> <width> <height> <scale percent> Light|Dark [--title]\n",
                      argv[0]);
        return 2;
    }
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const auto image = juce::ImageFileFormat::loadFrom (file);
    if (!image.isValid())
    {
        std::fprintf (stderr, "cannot read %s as an image\n", argv[1]);
        return 1;
    }
    const int width = std::atoi (argv[2]), height = std::atoi (argv[3]);
    const float scale = float (std::atoi (argv[4])) / 100.0f;
    const bool dark = juce::String (argv[5]) == "Dark";
    const bool title = argc > 6 && juce::String (argv[6]) == "--title";
    const juce::Colour fg (dark ? 0xffffffff : 0xff000000), bg (dark ? 0xff000000 : 0xffffffff),
        grey (0xff555555);

    check (image.getWidth() == width && image.getHeight() == height,
           "size " + juce::String (image.getWidth()) + " x " + juce::String (image.getHeight()) +
               ", expected " + juce::String (width) + " x " + juce::String (height));
    if (failures > 0)
        return 1;

    const auto at = [&] (int x, int y) { return image.getPixelAt (x, y); };
    const int titleBar = int (22.0f * scale), margin = int (10.0f * scale);
    for (const auto& p : {juce::Point<int> (1, 1), juce::Point<int> (width - 2, 1),
                          juce::Point<int> (width / 2, titleBar - 1)})
        check (at (p.x, p.y) == grey, "title bar at " + p.toString() + " is " + hex (at (p.x, p.y)));
    for (const auto& p : {juce::Point<int> (margin / 2, height / 2),
                          juce::Point<int> (width - margin / 2, height - margin / 2),
                          juce::Point<int> (width / 2, titleBar + margin / 2)})
        check (at (p.x, p.y) == bg, "background at " + p.toString() + " is " + hex (at (p.x, p.y)));
    // The meter frame's left line, uiScale thick and centred on x = margin:
    // across it the foreground adds up to the scale in pixels.
    float line = 0.0f;
    for (int x = margin - 3; x < margin + 3; ++x)
    {
        const float brightness = at (x, height / 2).getFloatRed();
        line += dark ? brightness : 1.0f - brightness;
    }
    check (std::abs (line - scale) < 0.25f,
           "meter frame at x " + juce::String (margin) + " is " + juce::String (line) + " pixels thick");
    if (title)
    {
        bool found = false;
        for (int x = width - width / 8; x < width && !found; ++x)
            for (int y = 0; y < titleBar && !found; ++y)
                found = near (at (x, y), fg, 0x10);
        check (found, "no title in the foreground colour at the right of the title bar");
    }
    return failures == 0 ? 0 : 1;
}
