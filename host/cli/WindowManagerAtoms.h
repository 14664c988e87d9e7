#pragma once

namespace Zorv::Host
{
// A bare X server has no window manager to create the window-manager atoms;
// JUCE looks them up once, without creating them, when its windowing starts,
// and its windows then fail on the missing ones. Creates them on the server
// named by DISPLAY; call before JUCE opens a window.
void createWindowManagerAtoms();
} // namespace Zorv::Host
