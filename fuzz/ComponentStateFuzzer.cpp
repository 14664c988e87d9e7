// libFuzzer target: any bytes handed to a built bundle's IComponent::setState
// through a stream, as a DAW hands back the state it stored, for the level
// demo and the compressor. The fuzzer is a bare VST3 host: it loads each
// bundle's library, creates its audio component, restores the input and
// processes one block, whose output must be finite. The bundles carry the
// same sanitizers as the fuzzer.

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <vector>

namespace
{
using namespace Steinberg;

constexpr int32 blockSize = 64;
constexpr double sampleRate = 48000.0;

void require (bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf (stderr, "component state fuzzer: %s\n", what);
        std::abort();
    }
}

// The input as a read-only, sizeable stream, the kind a DAW hands to setState.
// It lives on the caller's stack, so reference counts are not acted on.
class InputStream final : public IBStream, public ISizeableStream
{
public:
    InputStream (const std::uint8_t* bytes, std::size_t count) : data (bytes), size ((int64)count) {}

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (FUnknownPrivate::iidEqual (iid, IBStream_iid) || FUnknownPrivate::iidEqual (iid, FUnknown_iid))
            *object = static_cast<IBStream*> (this);
        else if (FUnknownPrivate::iidEqual (iid, ISizeableStream_iid))
            *object = static_cast<ISizeableStream*> (this);
        else
        {
            *object = nullptr;
            return kNoInterface;
        }
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const auto count = std::clamp<int64> (numBytes, 0, size - position);
        if (count > 0)
            std::memcpy (buffer, data + position, (std::size_t)count);
        position += count;
        if (numBytesRead != nullptr)
            *numBytesRead = (int32)count;
        return kResultOk;
    }
    tresult PLUGIN_API write (void*, int32, int32* numBytesWritten) override
    {
        if (numBytesWritten != nullptr)
            *numBytesWritten = 0;
        return kResultFalse;
    }
    tresult PLUGIN_API seek (int64 offset, int32 mode, int64* result) override
    {
        const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : size;
        if (mode < kIBSeekSet || mode > kIBSeekEnd || offset < -base || offset > size - base)
            return kResultFalse;
        position = base + offset;
        if (result != nullptr)
            *result = position;
        return kResultOk;
    }
    tresult PLUGIN_API tell (int64* result) override
    {
        if (result == nullptr)
            return kInvalidArgument;
        *result = position;
        return kResultOk;
    }
    tresult PLUGIN_API getStreamSize (int64& result) override
    {
        result = size;
        return kResultOk;
    }
    tresult PLUGIN_API setStreamSize (int64) override { return kResultFalse; }

private:
    const std::uint8_t* data;
    int64 size;
    int64 position = 0;
};

// One bus's channels for a block.
struct Bus
{
    explicit Bus (int32 channels)
        : samples ((std::size_t) (channels * blockSize)), pointers ((std::size_t)channels)
    {
        for (int32 c = 0; c < channels; ++c)
            pointers[(std::size_t)c] = samples.data() + c * blockSize;
        buffers.numChannels = channels;
        buffers.channelBuffers32 = pointers.data();
    }

    std::vector<float> samples;
    std::vector<float*> pointers;
    Vst::AudioBusBuffers buffers{};
};

// A bundle's audio component, set up and processing as in a DAW.
class Component
{
public:
    explicit Component (const char* library)
    {
        handle = dlopen (library, RTLD_NOW | RTLD_LOCAL);
        require (handle != nullptr, dlerror());
        auto* moduleEntry = reinterpret_cast<bool (*) (void*)> (dlsym (handle, "ModuleEntry"));
        auto* getFactory = reinterpret_cast<IPluginFactory* (*)()> (dlsym (handle, "GetPluginFactory"));
        require (moduleEntry != nullptr && getFactory != nullptr && moduleEntry (handle),
                 "not a VST3 module");
        auto* factory = getFactory();
        require (factory != nullptr, "no plug-in factory");

        for (int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
        {
            PClassInfo info;
            if (factory->getClassInfo (i, &info) == kResultOk &&
                std::strcmp (info.category, kVstAudioEffectClass) == 0)
                factory->createInstance (info.cid, Vst::IComponent_iid,
                                         reinterpret_cast<void**> (&component));
        }
        require (component != nullptr && component->initialize (nullptr) == kResultOk, "no audio component");
        require (component->queryInterface (Vst::IAudioProcessor_iid,
                                            reinterpret_cast<void**> (&processor)) == kResultOk &&
                     processor != nullptr,
                 "no audio processor");

        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, blockSize, sampleRate};
        require (processor->setupProcessing (setup) == kResultOk, "setupProcessing refused");
        setUpBuses (Vst::kInput, inputs, inputBuffers);
        setUpBuses (Vst::kOutput, outputs, outputBuffers);
        require (component->setActive (true) == kResultOk, "setActive refused");
        processor->setProcessing (true);
    }

    void restoreAndProcess (const std::uint8_t* data, std::size_t size)
    {
        InputStream stream (data, size);
        component->setState (&stream);

        for (auto& bus : inputs)
        {
            std::fill (bus->samples.begin(), bus->samples.end(), 0.0f);
            for (auto* channel : bus->pointers)
                channel[0] = 1.0f;
        }
        Vst::ProcessData block;
        block.processMode = Vst::kRealtime;
        block.symbolicSampleSize = Vst::kSample32;
        block.numSamples = blockSize;
        block.numInputs = (int32)inputBuffers.size();
        block.inputs = inputBuffers.data();
        block.numOutputs = (int32)outputBuffers.size();
        block.outputs = outputBuffers.data();
        require (processor->process (block) == kResultOk, "process refused");

        for (const auto& bus : outputs)
            for (auto sample : bus->samples)
                require (std::isfinite (sample), "non-finite output after a restore");
    }

private:
    // Every bus of the direction active, in the arrangement the plug-in chose.
    void setUpBuses (Vst::BusDirection direction, std::vector<std::unique_ptr<Bus>>& buses,
                     std::vector<Vst::AudioBusBuffers>& buffers)
    {
        for (int32 i = 0; i < component->getBusCount (Vst::kAudio, direction); ++i)
        {
            Vst::SpeakerArrangement arrangement = 0;
            processor->getBusArrangement (direction, i, arrangement);
            component->activateBus (Vst::kAudio, direction, i, true);
            buses.push_back (std::make_unique<Bus> (Vst::SpeakerArr::getChannelCount (arrangement)));
            buffers.push_back (buses.back()->buffers);
        }
    }

    void* handle = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    std::vector<std::unique_ptr<Bus>> inputs, outputs;
    std::vector<Vst::AudioBusBuffers> inputBuffers, outputBuffers;
};

std::vector<std::unique_ptr<Component>>* components = nullptr;
} // namespace

// The bundles are loaded before fuzzing starts, so that their coverage counts from the first input.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // A bundle's JUCE connects to the X server as it loads; without a display
    // it is pointed at one that no server uses.
    if (const char* display = std::getenv ("DISPLAY"); display == nullptr || *display == '\0')
        setenv ("DISPLAY", ":65500", 1);
    components = new std::vector<std::unique_ptr<Component>>();
    for (const auto* library : {ZORV_LEVEL_DEMO_LIBRARY, ZORV_COMPRESSOR_LIBRARY})
        components->push_back (std::make_unique<Component> (library));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    for (auto& component : *components)
        component->restoreAndProcess (data, size);
    return 0;
}
