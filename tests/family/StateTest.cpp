#include "FamilyPlugin.h"
#include "StateBlob.h"

#include "host/ComponentState.h"
#include "host/HostedPlugin.h"
#include "host/Parameters.h"
#include "host/Render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

using FamilyPlugin::Kind;

namespace
{
// The host takes a choice as its option index, or as the option's number
// when its options are numbers ("50%" ... "200%").
double optionValue (const FamilyPlugin::Parameter& choice, int index)
{
    const auto number = [&] (int i) { return std::strtod (choice.options[size_t (i)].c_str(), nullptr); };
    const bool numbered = number (0) != number (int (choice.options.size()) - 1);
    return numbered ? number (index) : double (index);
}

// A value other than the default for every parameter but the bypass, which
// would leave nothing of the plug-in to hear: knobs a little over a third of
// their travel, switches flipped, choices one option on (so oversampling
// runs at 2x), and each radio-button set on the option after its default.
BundleHost::Settings nonDefaultSettings (const std::vector<FamilyPlugin::Parameter>& parameters)
{
    BundleHost::Settings settings;
    std::map<std::string, std::vector<const FamilyPlugin::Parameter*>> radioSets;
    for (const auto& p : parameters)
    {
        if (p.name == "Bypass")
            continue;
        if (!p.radioSet.empty())
        {
            radioSets[p.radioSet].push_back (&p);
            continue;
        }
        double value = 0.0;
        if (p.kind == Kind::Float)
        {
            value = std::round ((p.min + 0.37 * (p.max - p.min)) * 100.0) / 100.0;
            if (std::fabs (value - p.defaultValue) < 0.01)
                value = std::round ((p.min + 0.61 * (p.max - p.min)) * 100.0) / 100.0;
        }
        else if (p.kind == Kind::Bool)
            value = p.defaultValue > 0.5f ? 0.0 : 1.0;
        else
            value = optionValue (p, (int (p.defaultValue) + 1) % int (p.options.size()));
        settings.push_back ({p.name, value});
    }
    for (const auto& [name, options] : radioSets)
    {
        size_t on = 0;
        while (on < options.size() && options[on]->defaultValue < 0.5f)
            ++on;
        const size_t next = (on + 1) % options.size();
        for (size_t i = 0; i < options.size(); ++i)
            settings.push_back ({options[i]->name, i == next ? 1.0 : 0.0});
    }
    return settings;
}

std::vector<float> valuesOf (juce::AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters())
        values.push_back (p->getValue());
    return values;
}

// The XML text of the processor's blob inside a component state: after the
// magic number and the length, that many bytes.
std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& componentState)
{
    const auto blob = Zorv::Host::splitComponentState (componentState).processorState;
    if (blob.getSize() <= 8)
        return nullptr;
    const auto* bytes = static_cast<const char*> (blob.getData());
    const auto length =
        std::min<size_t> (size_t (juce::ByteOrder::littleEndianInt (bytes + 4)), blob.getSize() - 8);
    return juce::parseXML (juce::String::fromUTF8 (bytes + 8, int (length)));
}

Zorv::Host::Audio renderThrough (Zorv::Host::HostedPlugin& plugin, const Zorv::Host::Audio& input,
                                 const BundleHost::Settings& settings)
{
    Zorv::Host::RenderSettings renderSettings;
    renderSettings.settings = settings;
    juce::String error;
    auto audio = Zorv::Host::render (plugin, input, nullptr, renderSettings, error);
    EXPECT_TRUE (audio.has_value()) << error;
    return audio ? std::move (*audio) : Zorv::Host::Audio{};
}
} // namespace

// A DAW saves the state with the project and restores it into a new
// instance: every parameter comes back, and the restored instance sounds
// exactly like the one that was saved.
TEST (FamilyState, ARestoredInstanceHasTheSavedValuesAndSoundsTheSame)
{
    const auto expected = FamilyPlugin::expectedParameters();
    const auto settings = nonDefaultSettings (expected);
    const auto input = BundleHost::noise (0.3, 24000, 48000.0, 7);

    auto saved = BundleHost::load (FamilyPlugin::bundle());
    ASSERT_NE (saved, nullptr);
    const auto savedAudio = renderThrough (*saved, input, settings);
    const auto savedValues = valuesOf (saved->instance());
    const auto state = saved->getState();

    const auto& parameters = saved->instance().getParameters();
    ASSERT_EQ (savedValues.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        if (expected[i].name != "Bypass" && expected[i].radioSet.empty())
            EXPECT_NE (savedValues[i], parameters[int (i)]->getDefaultValue()) << expected[i].name;

    auto restored = BundleHost::load (FamilyPlugin::bundle());
    ASSERT_NE (restored, nullptr);
    restored->setState (state);
    const auto restoredValues = valuesOf (restored->instance());
    ASSERT_EQ (restoredValues.size(), savedValues.size());
    for (size_t i = 0; i < savedValues.size(); ++i)
        EXPECT_NEAR (restoredValues[i], savedValues[i], 1e-6f) << expected[i].name;

    const auto restoredAudio = renderThrough (*restored, input, {});
    ASSERT_EQ (restoredAudio.samples.getNumSamples(), savedAudio.samples.getNumSamples());
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < savedAudio.samples.getNumSamples(); ++i)
            ASSERT_EQ (restoredAudio.samples.getSample (channel, i),
                       savedAudio.samples.getSample (channel, i))
                << "channel " << channel << ", sample " << i;
}

// Whatever a restored state held (nothing, or values that are not numbers),
// the next saved state has every host parameter of the plug-in once, in the
// plug-in's order, each with its value; read back and saved again, it is the
// same bytes, as it is for the state of an instance whose parameters were set.
TEST (FamilyState, EverySavedStateHoldsEveryParameterWithItsValueInOneOrder)
{
    const auto expected = FamilyPlugin::expectedParameters();
    const juce::String root (FamilyPlugin::name());
    struct Case
    {
        const char* what;
        std::function<juce::MemoryBlock()> state;
    };
    const Case cases[] = {
        {"an empty state", [&]
         { return Zorv::Test::stateBlobOf ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + root + "/>"); }},
        {"values that are no numbers",
         [&]
         {
             juce::String params;
             for (const auto& p : expected)
                 params << "<PARAM id=\"" << p.name << "\" value=\"nan\"/>";
             return Zorv::Test::stateBlobOf ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + root + ">" +
                                             params + "</" + root + ">");
         }},
        {"set parameters",
         [&]
         {
             auto source = BundleHost::load (FamilyPlugin::bundle());
             for (const auto& setting : nonDefaultSettings (expected))
             {
                 juce::String error;
                 if (const auto resolved = Zorv::Host::resolveSetting (source->instance(), setting, error))
                     resolved->apply();
                 else
                     ADD_FAILURE() << error;
             }
             return source->getState();
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto plugin = BundleHost::load (FamilyPlugin::bundle());
        ASSERT_NE (plugin, nullptr);
        plugin->setState (c.state());
        const auto saved = plugin->getState();
        const auto xml = xmlOf (saved);
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->hasTagName (root));

        // The plug-in's parameters without the host's bypass that JUCE's
        // client adds last; a plug-in's own "Bypass" is a toggle, which the
        // framework's choices always follow.
        std::vector<std::string> ids;
        for (const auto& p : expected)
            ids.push_back (p.name);
        if (ids.back() == "Bypass")
            ids.pop_back();
        ASSERT_EQ (xml->getNumChildElements(), int (ids.size()));
        for (int i = 0; i < int (ids.size()); ++i)
        {
            const auto* child = xml->getChildElement (i);
            EXPECT_TRUE (child->hasTagName ("PARAM"));
            EXPECT_EQ (child->getStringAttribute ("id").toStdString(), ids[size_t (i)]) << i;
            const auto value = child->getStringAttribute ("value");
            EXPECT_TRUE (child->hasAttribute ("value") && std::isfinite (value.getDoubleValue()))
                << ids[size_t (i)] << ": \"" << value << "\"";
        }

        auto reloaded = BundleHost::load (FamilyPlugin::bundle());
        ASSERT_NE (reloaded, nullptr);
        reloaded->setState (saved);
        EXPECT_EQ (reloaded->getState(), saved) << xmlOf (reloaded->getState())->toString();
    }
}
