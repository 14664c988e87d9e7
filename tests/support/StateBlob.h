#pragma once

#include <juce_core/juce_core.h>

namespace Zorv::Test
{
// XML text wrapped as the processor writes its state: JUCE's binary XML
// header (magic number and length), the UTF-8 text and its terminating zero.
inline juce::MemoryBlock stateBlobOf (const juce::String& xmlText)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out (blob, false);
    out.writeInt (0x21324356);
    out.writeInt (xmlText.getNumBytesAsUTF8());
    out << xmlText;
    out.writeByte (0);
    return blob;
}
} // namespace Zorv::Test
