// libFuzzer target: any bytes handed to a built bundle's IComponent::setState,
// as a DAW hands back the state it stored, for the level demo and the
// compressor, each loaded with JUCE's VST3 host. The bundles are built with the
// same sanitizers; after each state both still process a block of finite audio.

#include <juce_audio_processors/juce_audio_processors.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <public.sdk/source/common/memorystream.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;

void require (bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf (stderr, "component state fuzzer: %s\n", what);
        std::abort();
    }
}

struct Hosted
{
    explicit Hosted (const char* bundle)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle);
        require (!found.isEmpty(), bundle);
        juce::String error;
        instance = format.createInstanceFromDescription (*found.getFirst(), sampleRate, blockSize, error);
        require (instance != nullptr, error.toRawUTF8());

        struct ComponentOf : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override
            {
                component = client.getIComponentPtr();
            }
            Steinberg::Vst::IComponent* component = nullptr;
        } visitor;
        instance->getExtensions (visitor);
        component = visitor.component;
        require (component != nullptr, "no VST3 component");

        instance->prepareToPlay (sampleRate, blockSize);
        buffer.setSize (
            juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels()),
            blockSize);
    }

    void restoreAndProcess (const std::uint8_t* data, std::size_t size)
    {
        // The stream reads the input in place; setState only reads.
        Steinberg::MemoryStream stream (const_cast<std::uint8_t*> (data), (Steinberg::TSize)size);
        component->setState (&stream);

        buffer.clear();
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.setSample (c, 0, 1.0f);
        instance->processBlock (buffer, midi);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < blockSize; ++i)
                require (std::isfinite (buffer.getSample (c, i)), "non-finite output after a restore");
    }

    juce::VST3PluginFormat format;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    Steinberg::Vst::IComponent* component = nullptr;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

struct Fixture
{
    Fixture()
    {
        // The bundles' JUCE connects to the X server as it loads; without a
        // display it is pointed at one that no server uses.
        if (const char* display = std::getenv ("DISPLAY"); display == nullptr || *display == '\0')
            setenv ("DISPLAY", ":65500", 1);
        juce::MessageManager::getInstance();
        for (const auto* bundle : {ZORV_LEVEL_DEMO_BUNDLE, ZORV_COMPRESSOR_BUNDLE})
            plugins.push_back (std::make_unique<Hosted> (bundle));
    }

    std::vector<std::unique_ptr<Hosted>> plugins;
};

Fixture* fixture = nullptr;
} // namespace

// Loaded before fuzzing starts, so that the bundles' coverage counts from the first input.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fixture = new Fixture();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    for (auto& hosted : fixture->plugins)
        hosted->restoreAndProcess (data, size);
    return 0;
}
