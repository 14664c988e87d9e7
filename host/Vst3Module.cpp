/*
 * Reads the SDK version string that a VST3 bundle's plug-in factory declares for a named
 * audio-module class. vst3SdkVersion finds the bundle's shared library for this machine's
 * architecture and opens it with dlopen. It calls the library's GetPluginFactory entry and hands
 * the factory to sdkVersionFromFactory, which queries the IPluginFactory2 interface and walks its
 * class infos. Every step that fails yields an empty string, and each reference taken on the
 * library, the factory and its second interface is given back before returning.
 */
#include "host/Vst3Module.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <cstring>
#include <dlfcn.h>
#include <sys/utsname.h>

namespace Zorv::Host
{
namespace
{
// The library inside a bundle, in the folder named after this machine's
// architecture as the VST3 module layout prescribes.
juce::File moduleLibrary (const juce::File& bundle)
{
    // The machine field names the architecture, so on an x86_64 machine a bundle "Foo.vst3" maps
    // to Contents/x86_64-linux/Foo.so. If uname fails an empty File comes back, which the caller's
    // existsAsFile check treats as no library.
    utsname machine{};
    if (uname (&machine) != 0)
        return {};
    return bundle.getChildFile ("Contents")
        .getChildFile (juce::String (machine.machine) + "-linux")
        .getChildFile (bundle.getFileNameWithoutExtension() + ".so");
}

juce::String sdkVersionFromFactory (Steinberg::IPluginFactory& factory, const juce::String& className)
{
    Steinberg::IPluginFactory2* factory2 = nullptr;
    // A successful query adds a reference to factory2, which is released once the search below
    // ends.
    if (factory.queryInterface (Steinberg::IPluginFactory2::iid, reinterpret_cast<void**> (&factory2)) !=
            Steinberg::kResultOk ||
        factory2 == nullptr)
        return {};

    juce::String result;
    for (Steinberg::int32 i = 0; i < factory2->countClasses(); ++i)
    {
        Steinberg::PClassInfo2 info;
        // Only classes in the audio-effect category are compared, and the first whose name equals
        // className wins.
        if (factory2->getClassInfo2 (i, &info) == Steinberg::kResultOk &&
            std::strcmp (info.category, kVstAudioEffectClass) == 0 && className == juce::String (info.name))
        {
            result = juce::String (info.sdkVersion);
            break;
        }
    }
    factory2->release();
    return result;
}
} // namespace

juce::String vst3SdkVersion (const juce::File& bundle, const juce::String& className)
{
    const auto library = moduleLibrary (bundle);
    if (!library.existsAsFile())
        return {};

    // The host has loaded this library already; this only takes another reference.
    void* handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr)
        return {};

    juce::String result;
    using GetFactory = Steinberg::IPluginFactory* (*)();
    if (auto* getFactory = reinterpret_cast<GetFactory> (dlsym (handle, "GetPluginFactory")))
    {
        if (auto* factory = getFactory())
        {
            result = sdkVersionFromFactory (*factory, className);
            factory->release();
        }
    }
    dlclose (handle);
    return result;
}
} // namespace Zorv::Host
