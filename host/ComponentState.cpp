/*
 * Converts between JUCE's VST3 host state and the raw component bytes, and splits those bytes into
 * the processor blob and JUCE's private-data trailer. The host state is binary XML whose
 * IComponent child holds the component state as base64. Both directions use the same tag names, so
 * componentStateFromHostState recovers what hostStateFromComponentState wrapped.
 */
#include "host/ComponentState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>

namespace Zorv::Host
{
namespace
{
constexpr const char* hostStateTag = "VST3PluginState";
constexpr const char* componentTag = "IComponent";
constexpr const char* privateDataMagic = "JUCEPrivateData";
} // namespace

juce::MemoryBlock componentStateFromHostState (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock component;
    // Data that is not binary XML, or lacks the child, yields an empty block rather than an error.
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int)hostState.getSize()))
        if (auto* child = xml->getChildByName (componentTag))
            component.fromBase64Encoding (child->getAllSubText());
    return component;
}

juce::MemoryBlock hostStateFromComponentState (const juce::MemoryBlock& componentState)
{
    juce::XmlElement xml (hostStateTag);
    xml.createNewChildElement (componentTag)->addTextElement (componentState.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (xml, hostState);
    return hostState;
}

SplitComponentState splitComponentState (const juce::MemoryBlock& componentState)
{
    const auto* bytes = static_cast<const char*> (componentState.getData());
    const auto size = componentState.getSize();
    const auto magicSize = std::strlen (privateDataMagic);
    // The minimum covers the zero int64, the size int64 and the 15-byte magic, 31 bytes; for a
    // 100-byte state with a private size of 8, processorSize is 100 - 31 - 8 = 61 and the last 39
    // bytes form the private part.
    const auto trailerSize = magicSize + 2 * sizeof (juce::int64);

    if (size >= trailerSize && std::memcmp (bytes + size - magicSize, privateDataMagic, magicSize) == 0)
    {
        juce::int64 privateSize = 0;
        std::memcpy (&privateSize, bytes + size - magicSize - sizeof (juce::int64), sizeof (privateSize));
        // The size is stored little-endian, so it is swapped only on big-endian machines.
        privateSize = (juce::int64)juce::ByteOrder::swapIfBigEndian ((juce::uint64)privateSize);

        // A negative size, or one larger than the bytes before the trailer, makes the ending count
        // as ordinary processor bytes.
        if (privateSize >= 0 && (juce::uint64)privateSize <= size - trailerSize)
        {
            const auto processorSize = size - trailerSize - (size_t)privateSize;
            return {juce::MemoryBlock (bytes, processorSize),
                    juce::MemoryBlock (bytes + processorSize, size - processorSize)};
        }
    }
    return {componentState, {}};
}
} // namespace Zorv::Host
