#pragma once

#include "host/Parameters.h"
#include "host/WavFile.h"

#include <optional>
#include <vector>

namespace Zorv::Host
{
class HostedPlugin;

// A parameter setting that takes effect before the given block (0 is the first).
struct TimedSetting
{
    int block = 0;
    ParameterSetting setting;
};

struct RenderSettings
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    int channels = 2;
    std::optional<double> tempo;
    std::vector<ParameterSetting> settings; // before the first block
    std::vector<TimedSetting> timedSettings;
};

// Renders the whole input through the plug-in block by block and returns as
// many samples, at the settings' rate. A mono input feeds both channels of a
// stereo render; a mono render of a wider input takes its first channel. The
// side chain, when given, is its first channel, padded with silence. Empty,
// with a one-line reason in error, when a setting or the layout is refused.
std::optional<Audio> render (HostedPlugin& plugin, const Audio& input, const Audio* sideChain,
                             const RenderSettings& settings, juce::String& error);
} // namespace Zorv::Host
