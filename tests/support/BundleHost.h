#pragma once

#include "host/HostedPlugin.h"
#include "host/Render.h"

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// A built bundle in the project's host, rendered as a DAW would: a fresh
// instance per render, parameters set through the host interface. Every
// plug-in's bundle tests share these helpers.
namespace BundleHost
{
using Settings = std::vector<Zorv::Host::ParameterSetting>;

// The settings s followed by more.
inline Settings plus (Settings s, const Settings& more)
{
    s.insert (s.end(), more.begin(), more.end());
    return s;
}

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

// The index of the largest magnitude of channel c.
int peakIndex (const Zorv::Host::Audio& audio, int c);

// Every sample of both channels equal, bit for bit, from sample `from` on.
void expectSameSamples (const juce::AudioBuffer<float>& expected, const juce::AudioBuffer<float>& actual,
                        int from = 0);

// A host rate and an "Oversampling" choice (0 off, 1 = 2x, 2 = 4x, 3 = 8x).
struct RateCase
{
    double rate;
    int oversampling;

    int factor() const { return 1 << oversampling; }
    double dspRate() const { return rate * factor(); }
    // The converter's own delay in host samples.
    int converterDelay() const { return oversampling > 0 ? 23 : 0; }
    // A lookahead of ms at the DSP rate, kept to whole host samples, in host samples.
    int lookahead (double ms) const
    {
        const auto dsp = std::floor (double (float (ms)) * 0.001 * double (float (dspRate())));
        return int (dsp) / factor();
    }
};

std::string rateCaseName (const RateCase& c);
void PrintTo (const RateCase& c, std::ostream* os);

// Both rates, with and without oversampling.
std::vector<RateCase> rateCases();

// The settings at the case's rate, with its "Oversampling" choice last.
Options optionsFor (const RateCase& c, Settings settings);
} // namespace BundleHost
