#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace Zorv::Host
{
// False, with a one-line reason in error, when the target exists as anything
// but a regular file or its folder does not exist: checked again on writing,
// and before long work whose result would have nowhere to go.
bool canReplace (const juce::File& target, juce::String& error);

// Writes a file through a temporary file beside it, which then takes its
// place, so that a failed write leaves what was there. Anything that is not a
// regular file (a directory, a link, a device) is never replaced. write fills
// the temporary file and returns false, with its reason in error, on failure.
bool replaceFile (const juce::File& target, const std::function<bool (const juce::File&)>& write,
                  juce::String& error);

// The same for a block of bytes.
bool replaceFileWithData (const juce::File& target, const juce::MemoryBlock& data, juce::String& error);
} // namespace Zorv::Host
