// Compiled once per plug-in, with FAMILY_DSP naming its DSP class (declared
// in the plug-in's header of the same name) and FAMILY_BUNDLE, FAMILY_NAME and
// FAMILY_CATEGORY describing its build.
#include "FamilyPlugin.h"
#include "Records.h"

#include "core/Names.h"

#include <memory>

#define FAMILY_STRINGIFY(x) #x
// The two-step macro lets FAMILY_DSP expand before stringizing, so the include names "<DSP
// class>.h" rather than "FAMILY_DSP.h".
#define FAMILY_HEADER(x) FAMILY_STRINGIFY (x.h)
#include FAMILY_HEADER (FAMILY_DSP)

namespace FamilyPlugin
{
const char* name()
{
    return FAMILY_NAME;
}

const char* bundle()
{
    return FAMILY_BUNDLE;
}

const char* category()
{
    return FAMILY_CATEGORY;
}

std::vector<Parameter> expectedParameters()
{
    const auto dsp = std::make_unique<FAMILY_DSP>(); // some are too big for the stack
    return parametersOf (*dsp);
}

std::int64_t ownLatency (int factor)
{
    const auto dsp = std::make_unique<FAMILY_DSP>();
    // The factor is set before reset so that reset runs at the oversampled rate, 48000 × factor,
    // and latencySamples is in those samples.
    dsp->oversamplingFactor = factor;
    dsp->reset (48000.0f * float (factor));
    return dsp->latencySamples;
}

std::vector<std::string> latencyKnobs()
{
    // Each call builds a fresh DSP object, so one knob's setting never carries into another
    // measurement; every knob whose underscored name matches gets the value.
    const auto latencyWith = [] (const std::string& name, float value)
    {
        const auto dsp = std::make_unique<FAMILY_DSP>();
        for (auto* row : {&dsp->knobs, &dsp->smallKnobs})
            for (auto& knob : *row)
                if (knob.target != nullptr && Zorv::spacesToUnderscores (knob.name) == name)
                    *knob.target = value;
        dsp->reset (48000.0f);
        return dsp->latencySamples;
    };
    const auto dsp = std::make_unique<FAMILY_DSP>();
    std::vector<std::string> names;
    for (const auto* row : {&dsp->knobs, &dsp->smallKnobs})
        for (const auto& knob : *row)
            if (knob.target != nullptr && latencyWith (Zorv::spacesToUnderscores (knob.name), knob.min) !=
                                              latencyWith (Zorv::spacesToUnderscores (knob.name), knob.max))
                names.push_back (Zorv::spacesToUnderscores (knob.name));
    return names;
}

std::unique_ptr<KvPluginAudioProcessor> makeProcessor()
{
    return std::make_unique<KvPluginInstance<FAMILY_DSP>> (FAMILY_NAME);
}
} // namespace FamilyPlugin
