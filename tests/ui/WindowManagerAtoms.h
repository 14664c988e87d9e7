#pragma once

// A bare X server has no window manager to create the window-manager atoms;
// JUCE looks them up once, without creating them, when its windowing starts,
// and a window then fails on the missing ones. Call before JUCE opens a window.
void createWindowManagerAtoms();
