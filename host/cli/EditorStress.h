#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace Zorv::Host
{
class BlockRenderer;
class HostedPlugin;

struct EditorStressFigures
{
    int cycles = 0;
    int parameters = 0;
    juce::int64 parameterChanges = 0;
    juce::int64 blocks = 0;
};

// Opens the plug-in's editor and closes it again, cycles times, as a
// validator's editor tests do: while it is open, and on until a moment after
// it has closed, one thread sets every parameter through the host parameter
// interface and another processes noise, so that whatever the editor leaves
// behind (timers, attachments, X events) meets a live plug-in. The renderer
// must be prepared. Empty, with a one-line reason in error, when the plug-in
// has no editor.
std::optional<EditorStressFigures> stressEditor (HostedPlugin& plugin, BlockRenderer& renderer, int cycles,
                                                 juce::String& error);
} // namespace Zorv::Host
