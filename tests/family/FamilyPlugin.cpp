// Compiled once per plug-in, with FAMILY_DSP naming its DSP class (declared
// in the plug-in's header of the same name) and FAMILY_BUNDLE, FAMILY_NAME and
// FAMILY_CATEGORY describing its build.
#include "FamilyPlugin.h"
#include "Records.h"

#include <memory>

#define FAMILY_STRINGIFY(x) #x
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
    dsp->oversamplingFactor = factor;
    dsp->reset (48000.0f * float (factor));
    return dsp->latencySamples;
}
} // namespace FamilyPlugin
