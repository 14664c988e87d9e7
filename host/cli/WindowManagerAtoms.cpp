/*
 * Creates each atom of a fixed list of window-manager names on the X server named by DISPLAY. It
 * uses a connection of its own, closed before returning. Without a display it does nothing.
 */
#include "host/cli/WindowManagerAtoms.h"

#include <X11/Xlib.h>

namespace Zorv::Host
{
void createWindowManagerAtoms()
{
    // Every atom JUCE's X11 windowing looks up without creating it.
    static constexpr const char* names[] = {
        "WM_PROTOCOLS",
        "WM_TAKE_FOCUS",
        "WM_DELETE_WINDOW",
        "WM_CHANGE_STATE",
        "WM_STATE",
        "_NET_WM_PING",
        "_NET_WM_WINDOW_TYPE",
        "_NET_WM_WINDOW_TYPE_NORMAL",
        "_NET_WM_WINDOW_TYPE_COMBO",
        "_NET_WM_STATE",
        "_NET_WM_STATE_HIDDEN",
        "_NET_WM_STATE_FULLSCREEN",
        "_NET_WM_STATE_SKIP_TASKBAR",
        "_NET_WM_STATE_ABOVE",
        "_NET_WM_ALLOWED_ACTIONS",
        "_NET_WM_ACTION_RESIZE",
        "_NET_WM_ACTION_FULLSCREEN",
        "_NET_WM_ACTION_MINIMIZE",
        "_NET_WM_ACTION_CLOSE",
        "_NET_FRAME_EXTENTS",
        "_NET_WORKAREA",
        "_MOTIF_WM_HINTS",
    };
    if (auto* display = XOpenDisplay (nullptr))
    {
        // Passing False for only_if_exists makes the server create any atom that is missing.
        for (const auto* name : names)
            XInternAtom (display, name, False);
        // Waits until the server has handled every request, so the atoms exist before the
        // connection closes.
        XSync (display, False);
        XCloseDisplay (display);
    }
}
} // namespace Zorv::Host
