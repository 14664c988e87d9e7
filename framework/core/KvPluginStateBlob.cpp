/*
 * Converts parameter state to and from the host's saved data. readStateBlob checks an 8-byte
 * header (a fixed tag word, then a little-endian text length) and parses the UTF-8 XML that
 * follows. It then builds a tree with one PARAM entry for each of this processor's ranged
 * parameters that has a finite value in the XML, clamped to that parameter's range. writeStateTree
 * produces the matching tree from the live raw values.
 */
#include "core/KvPluginStateBlob.h"

#include "core/StateXml.h"

#include <charconv>
#include <cmath>

namespace Zorv
{
namespace
{
constexpr std::uint32_t magic = 0x21324356;
constexpr int headerSize = 8;

// Byte 0 is least significant: 01 02 00 00 reads as 0x201, which is 513.
std::uint32_t readLittleEndian (const std::uint8_t* p)
{
    return std::uint32_t (p[0]) | (std::uint32_t (p[1]) << 8) | (std::uint32_t (p[2]) << 16) |
           (std::uint32_t (p[3]) << 24);
}

bool equalsIgnoringCase (const std::string& a, const std::string& b)
{
    return juce::String (a).equalsIgnoreCase (juce::String (b));
}

// A strict number, whatever the host's locale: the whole text, blanks aside,
// must be one finite value.
bool parseFinite (const std::string& text, double& value)
{
    // std::from_chars ignores the locale. " 0.5 " passes; "0.5x", "nan" and an empty string fail.
    const auto trimmed = juce::String (text).trim().toStdString();
    const auto* end = trimmed.data() + trimmed.size();
    const auto [last, error] = std::from_chars (trimmed.data(), end, value);
    return !trimmed.empty() && error == std::errc() && last == end && std::isfinite (value);
}
} // namespace

juce::ValueTree readStateBlob (const void* data, int sizeInBytes, const juce::AudioProcessor& processor,
                               const juce::Identifier& stateType)
{
    // At least one byte must follow the header.
    if (data == nullptr || sizeInBytes <= headerSize)
        return {};
    const auto* bytes = static_cast<const std::uint8_t*> (data);
    // Lengths above the int32 maximum turn negative and are rejected below.
    const auto length = static_cast<std::int32_t> (readLittleEndian (bytes + 4));
    if (readLittleEndian (bytes) != magic || length <= 0)
        return {};

    // A length larger than the data is cut to what is present: 108 bytes with a stated length of
    // 200 read 100 text bytes.
    const auto textBytes = std::min (length, sizeInBytes - headerSize);
    const auto* text = reinterpret_cast<const char*> (bytes + headerSize);
    if (!juce::CharPointer_UTF8::isValidString (text, textBytes))
        return {};
    std::string_view view (text, static_cast<std::size_t> (textBytes));
    view = view.substr (0, view.find ('\0')); // the text ends at its first zero byte
    const auto xml = parseStateXml (view);
    // The root tag must match the state type, ignoring case.
    if (!xml || !equalsIgnoringCase (xml->rootTag, stateType.toString().toStdString()))
        return {};

    juce::ValueTree tree (stateType);
    // The loop walks the processor's parameters rather than the XML, so unknown ids in the XML are
    // ignored. For each parameter, the first child with a matching id is used.
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;
        const auto id = ranged->paramID.toStdString();
        const StateXml::Element* element = nullptr;
        for (const auto& child : xml->children)
            if (const auto* childId = child.attribute ("id"); childId != nullptr && *childId == id)
            {
                element = &child;
                break;
            }
        const auto* valueText =
            element != nullptr && element->tag == "PARAM" ? element->attribute ("value") : nullptr;
        double value = 0.0;
        if (valueText == nullptr || !parseFinite (*valueText, value))
            continue; // the parameter returns to its default
        const auto& range = ranged->getNormalisableRange();
        juce::ValueTree param ("PARAM");
        param.setProperty ("id", ranged->paramID, nullptr);
        // Clamped to the raw range, so 7 for a parameter ranging from 0 to 5 becomes 5.
        param.setProperty ("value", juce::jlimit (double (range.start), double (range.end), value), nullptr);
        tree.appendChild (param, nullptr);
    }
    return tree;
}

juce::ValueTree writeStateTree (juce::AudioProcessorValueTreeState& parameters)
{
    // One PARAM per ranged parameter that has a raw value, in parameter order.
    juce::ValueTree tree (parameters.state.getType());
    for (auto* parameter : parameters.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (const auto* value = parameters.getRawParameterValue (ranged->paramID))
            {
                juce::ValueTree param ("PARAM");
                param.setProperty ("id", ranged->paramID, nullptr);
                // A double, as the parameter tree holds it, so the text is the same.
                param.setProperty ("value", double (value->load()), nullptr);
                tree.appendChild (param, nullptr);
            }
    return tree;
}
} // namespace Zorv
