#include "core/KvPluginStateBlob.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Zorv
{
namespace
{
constexpr std::uint32_t magic = 0x21324356;
constexpr int headerSize = 8;
constexpr int maxNesting = 16;

std::uint32_t readLittleEndian (const std::uint8_t* p)
{
    return std::uint32_t (p[0]) | (std::uint32_t (p[1]) << 8) | (std::uint32_t (p[2]) << 16)
           | (std::uint32_t (p[3]) << 24);
}

// Checks the shape of an XML text without parsing it, so that a hostile blob
// cannot drive JUCE's recursive parser off the stack, nor into the endless loop
// it enters on a processing instruction inside an element. The tree is two
// levels deep and is written with no comments, CDATA or DOCTYPE, and with a
// processing instruction only as the declaration before the root.
bool hasSafeShape (const char* text, std::size_t length)
{
    int depth = 0;
    bool rootSeen = false;
    for (std::size_t i = 0; i + 1 < length; ++i)
    {
        if (text[i] != '<')
            continue;
        const char next = text[i + 1];
        if (next == '!' || (next == '?' && rootSeen))
            return false;
        if (next == '?')
            continue;
        if (next == '/')
        {
            --depth;
            continue;
        }
        rootSeen = true;
        if (++depth > maxNesting)
            return false;
        // an empty element closes itself: scan to the end of its tag
        char quote = 0;
        std::size_t j = i + 1;
        for (; j < length; ++j)
        {
            if (quote != 0)
                quote = text[j] == quote ? 0 : quote;
            else if (text[j] == '"' || text[j] == '\'')
                quote = text[j];
            else if (text[j] == '>')
                break;
        }
        if (j < length && text[j - 1] == '/')
            --depth;
        i = j;
    }
    return true;
}

// A strict number: the whole text must be one finite value.
bool parseFinite (const juce::String& text, double& value)
{
    const auto utf8 = text.trim().toStdString();
    if (utf8.empty())
        return false;
    char* end = nullptr;
    value = std::strtod (utf8.c_str(), &end);
    return end == utf8.c_str() + utf8.size() && std::isfinite (value);
}
} // namespace

juce::ValueTree readStateBlob (const void* data, int sizeInBytes, const juce::AudioProcessor& processor,
                               const juce::Identifier& stateType)
{
    if (data == nullptr || sizeInBytes <= headerSize)
        return {};
    const auto* bytes = static_cast<const std::uint8_t*> (data);
    const auto length = static_cast<std::int32_t> (readLittleEndian (bytes + 4));
    if (readLittleEndian (bytes) != magic || length <= 0)
        return {};

    const auto textBytes = static_cast<std::size_t> (std::min (length, sizeInBytes - headerSize));
    const auto* text = reinterpret_cast<const char*> (bytes + headerSize);
    if (!juce::CharPointer_UTF8::isValidString (text, static_cast<int> (textBytes))
        || !hasSafeShape (text, textBytes))
        return {};

    const auto xml = juce::XmlDocument::parse (juce::String::fromUTF8 (text, static_cast<int> (textBytes)));
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase (stateType.toString()))
        return {};

    juce::ValueTree tree (stateType);
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;
        auto* child = xml->getChildByAttribute ("id", ranged->paramID);
        double value = 0.0;
        if (child == nullptr || child->getTagName() != "PARAM" || !parseFinite (child->getStringAttribute ("value"), value))
            continue; // the parameter returns to its default
        const auto& range = ranged->getNormalisableRange();
        value = juce::jlimit (double (range.start), double (range.end), value);
        juce::ValueTree param ("PARAM");
        param.setProperty ("id", ranged->paramID, nullptr);
        param.setProperty ("value", value, nullptr);
        tree.appendChild (param, nullptr);
    }
    return tree;
}
} // namespace Zorv
