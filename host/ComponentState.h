#pragma once

#include <juce_core/juce_core.h>

namespace Zorv::Host
{
// JUCE's VST3 host keeps a plug-in's state as binary XML that holds the
// component's and the controller's state in base64, while a DAW stores the
// component's own bytes. These two convert between the forms; the controller
// part is left out, as JUCE's host accepts a state without it.
juce::MemoryBlock componentStateFromHostState (const juce::MemoryBlock& hostState);
juce::MemoryBlock hostStateFromComponentState (const juce::MemoryBlock& componentState);

// JUCE's VST3 client stores the processor's own blob followed by its private
// data: an int64 0, the private data (the host bypass), its size as an int64
// and the text "JUCEPrivateData". A state without that ending is all
// processor blob.
struct SplitComponentState
{
    juce::MemoryBlock processorState;
    juce::MemoryBlock privateData; // everything after the processor's blob
};

SplitComponentState splitComponentState (const juce::MemoryBlock& componentState);
} // namespace Zorv::Host
