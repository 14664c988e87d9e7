#pragma once

#include "host/HostedPlugin.h"
#include "host/Render.h"

#include <functional>
#include <memory>
#include <vector>

// A built bundle in the project's host, rendered as a DAW would: a fresh
// instance per render, parameters set through the host interface. Every
// plug-in's bundle tests share these helpers.
namespace BundleHost
{
using Settings = std::vector<Zorv::Host::ParameterSetting>;

// Loads the bundle; fails the calling test (and returns null) when it cannot.
std::unique_ptr<Zorv::Host::HostedPlugin> load (const char* bundle);

struct Rendered
{
    Zorv::Host::Audio audio;
    int latency = 0; // reported after the last block
};

struct Options
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    int channels = 2;
    Settings settings;
    std::vector<Zorv::Host::TimedSetting> timedSettings;
    const Zorv::Host::Audio* sideChain = nullptr;
    std::optional<double> tempo;
};

// Renders the input (stereo, or mono feeding both channels) through a fresh
// instance of the bundle; fails the calling test when the host refuses.
Rendered render (const char* bundle, const Zorv::Host::Audio& input, const Options& options);

// Signal makers: length samples at rate, channels as given.
Zorv::Host::Audio makeAudio (int channels, int length, double rate,
                             const std::function<float (int channel, int index)>& sample);
Zorv::Host::Audio sine (double amplitude, double frequency, int length, double rate, double phase = 0.0);
Zorv::Host::Audio noise (double amplitude, int length, double rate, unsigned seed);

// Gain in dB of channel c over [start, start + count): output RMS over input RMS.
double gainDb (const Zorv::Host::Audio& in, const Zorv::Host::Audio& out, int channel, int start, int count);
} // namespace BundleHost
