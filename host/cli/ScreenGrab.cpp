/*
 * Reads the screen area that a window covers from an X display and turns each pixel into 8-bit
 * RGB. grab() finds the window's position on the root window, clips it to the screen, and reads
 * the root window's image there, so embedded child windows appear too. The display opened by the
 * constructor is held for the object's lifetime and closed by the destructor when it was opened.
 */
#include "host/cli/ScreenGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace Zorv::Host
{
namespace
{
Display* asDisplay (void* display)
{
    return static_cast<Display*> (display);
}

// Counts the zero bits below the mask's lowest set bit; an empty mask gives 0.
int shiftOf (unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0)
    {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Scales a masked field to 0..255. With mask 0xF800 the shift is 11 and bits is 31, so a field of
// 16 gives 16 × 255 / 31 = 131 and a field of 31 gives 255. An empty mask gives 0.
std::uint8_t channel (unsigned long pixel, unsigned long mask)
{
    const unsigned long bits = mask >> shiftOf (mask);
    return bits == 0 ? 0 : (std::uint8_t) (((pixel & mask) >> shiftOf (mask)) * 255 / bits);
}
} // namespace

bool Pixels::isUniform() const
{
    // Compares each pixel with the first; fewer than two pixels count as uniform.
    for (size_t i = 3; i < rgb.size(); i += 3)
        if (!std::equal (rgb.begin() + (long)i, rgb.begin() + (long)i + 3, rgb.begin()))
            return false;
    return true;
}

ScreenGrab::ScreenGrab() : display (XOpenDisplay (nullptr)) {}

ScreenGrab::~ScreenGrab()
{
    if (display != nullptr)
        XCloseDisplay (asDisplay (display));
}

std::optional<Pixels> ScreenGrab::grab (unsigned long window)
{
    auto* x = asDisplay (display);
    XWindowAttributes attributes;
    // An unmapped or unviewable window has nothing on screen to read.
    if (XGetWindowAttributes (x, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return std::nullopt;

    const Window root = DefaultRootWindow (x);
    int left = 0, top = 0;
    Window child = 0;
    XTranslateCoordinates (x, window, root, 0, 0, &left, &top, &child);

    // Only the part that lies on the screen can be read.
    const int right = std::min (left + attributes.width, DisplayWidth (x, DefaultScreen (x)));
    const int bottom = std::min (top + attributes.height, DisplayHeight (x, DefaultScreen (x)));
    left = std::max (left, 0);
    top = std::max (top, 0);
    if (right <= left || bottom <= top)
        return std::nullopt;

    XImage* image = XGetImage (x, root, left, top, (unsigned)(right - left), (unsigned)(bottom - top),
                               AllPlanes, ZPixmap);
    if (image == nullptr)
        return std::nullopt;

    Pixels pixels;
    pixels.width = right - left;
    pixels.height = bottom - top;
    pixels.rgb.reserve ((size_t)pixels.width * (size_t)pixels.height * 3);
    for (int row = 0; row < pixels.height; ++row)
        for (int column = 0; column < pixels.width; ++column)
        {
            const unsigned long pixel = XGetPixel (image, column, row);
            pixels.rgb.push_back (channel (pixel, image->red_mask));
            pixels.rgb.push_back (channel (pixel, image->green_mask));
            pixels.rgb.push_back (channel (pixel, image->blue_mask));
        }
    XDestroyImage (image);
    return pixels;
}
} // namespace Zorv::Host
