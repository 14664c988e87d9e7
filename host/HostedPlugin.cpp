/*
 * Loads one plug-in into a HostedPlugin that owns its own format manager. Each load registers a
 * single format: LV2 for an "lv2:" URI, or VST3 for a bundle path resolved against the working
 * directory. The first description found for the identifier is instantiated at 48 kHz with
 * 512-sample blocks. For VST3, latency is read through the plug-in's IAudioProcessor, and state is
 * converted between JUCE's host wrapper and the raw component bytes. For LV2 both go through JUCE
 * directly.
 */
#include "host/HostedPlugin.h"

#include "host/ComponentState.h"
#include "host/Vst3Module.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

namespace Zorv::Host
{
namespace
{
constexpr const char* lv2Prefix = "lv2:";
constexpr double initialSampleRate = 48000.0;
constexpr int initialBlockSize = 512;
} // namespace

std::unique_ptr<HostedPlugin> HostedPlugin::load (const juce::String& spec, juce::String& error)
{
    std::unique_ptr<HostedPlugin> hosted (new HostedPlugin());
    juce::String identifier;

    if (spec.startsWith (lv2Prefix))
    {
        // Cutting off the prefix length leaves just the URI that follows "lv2:".
        identifier = spec.substring (juce::String (lv2Prefix).length());
        if (identifier.isEmpty())
        {
            error = "no LV2 URI after \"lv2:\"";
            return nullptr;
        }
        hosted->formats.addFormat (new juce::LV2PluginFormat());
    }
    else
    {
        // A relative path resolves against the working directory; an absolute one is used as
        // given.
        const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (spec);
        // The empty check is needed because an empty spec resolves to the working directory
        // itself, which exists.
        if (spec.isEmpty() || !bundle.exists())
        {
            error = "no such file: " + spec;
            return nullptr;
        }
        if (!bundle.isDirectory() || !bundle.hasFileExtension (".vst3"))
        {
            error = "not a VST3 bundle: " + spec;
            return nullptr;
        }
        identifier = bundle.getFullPathName();
        hosted->formats.addFormat (new juce::VST3PluginFormat());
    }

    juce::OwnedArray<juce::PluginDescription> found;
    // Index 0 is the only format added to this manager above.
    hosted->formats.getFormat (0)->findAllTypesForFile (found, identifier);
    if (found.isEmpty())
    {
        error = "cannot load plug-in: " + spec;
        return nullptr;
    }

    // Only the first type is used when the identifier yields several plug-ins.
    hosted->pluginDescription = *found.getFirst();
    juce::String reason;
    hosted->plugin = hosted->formats.createPluginInstance (hosted->pluginDescription, initialSampleRate,
                                                           initialBlockSize, reason);
    if (hosted->plugin == nullptr)
    {
        error = "cannot load plug-in: " + spec + (reason.isEmpty() ? juce::String() : " (" + reason + ")");
        return nullptr;
    }

    hosted->sdk = hosted->isVst3() ? vst3SdkVersion (juce::File (identifier), hosted->pluginDescription.name)
                                   : juce::String ("LV2");
    return hosted;
}

HostedPlugin::~HostedPlugin()
{
    // The instance goes before the format manager that made it.
    plugin.reset();
}

int HostedPlugin::latencySamples() const
{
    struct ComponentOf : juce::ExtensionsVisitor
    {
        // Only a VST3 instance calls this visitor method, so component stays null for LV2 and
        // JUCE's own value is returned.
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    plugin->getExtensions (visitor);

    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    // queryInterface adds a reference, which release gives back once the latency has been read.
    if (visitor.component != nullptr &&
        visitor.component->queryInterface (Steinberg::Vst::IAudioProcessor::iid,
                                           reinterpret_cast<void**> (&processor)) == Steinberg::kResultOk &&
        processor != nullptr)
    {
        const auto latency = processor->getLatencySamples();
        processor->release();
        return (int)latency;
    }
    return plugin->getLatencySamples();
}

juce::MemoryBlock HostedPlugin::getState()
{
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    // An LV2 state passes through unchanged in both directions.
    return isVst3() ? componentStateFromHostState (state) : state;
}

void HostedPlugin::setState (const juce::MemoryBlock& state)
{
    const auto hostState = isVst3() ? hostStateFromComponentState (state) : state;
    plugin->setStateInformation (hostState.getData(), (int)hostState.getSize());
}

void pumpMessages (int milliseconds)
{
    // Dispatches messages on the calling thread until the time is up, blocking it meanwhile.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace Zorv::Host
