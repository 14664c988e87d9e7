#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace Zorv::Host
{
// Pixels as 8-bit red, green and blue, row by row.
struct Pixels
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    bool operator== (const Pixels& other) const
    {
        return width == other.width && height == other.height && rgb == other.rgb;
    }
    bool isUniform() const;
};

// A connection to the X server named by DISPLAY, used to read what is on the
// screen. A hosted editor is a native window embedded in the host's window,
// which only the server's picture of the screen shows.
class ScreenGrab
{
public:
    ScreenGrab();
    ~ScreenGrab();
    ScreenGrab (const ScreenGrab&) = delete;
    ScreenGrab& operator= (const ScreenGrab&) = delete;

    bool isOpen() const noexcept { return display != nullptr; }

    // The area of the screen that the top-level window covers.
    std::optional<Pixels> grab (unsigned long window);

private:
    void* display = nullptr;
};
} // namespace Zorv::Host
