#include "BundleHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace BundleHost
{
std::unique_ptr<Zorv::Host::HostedPlugin> load (const char* bundle)
{
    juce::String error;
    auto plugin = Zorv::Host::HostedPlugin::load (bundle, error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

Rendered render (const char* bundle, const Zorv::Host::Audio& input, const Options& options)
{
    Rendered result;
    auto plugin = load (bundle);
    if (plugin == nullptr)
        return result;
    Zorv::Host::RenderSettings settings;
    settings.sampleRate = options.sampleRate;
    settings.blockSize = options.blockSize;
    settings.channels = options.channels;
    settings.tempo = options.tempo;
    settings.settings = options.settings;
    settings.timedSettings = options.timedSettings;
    juce::String error;
    auto audio = Zorv::Host::render (*plugin, input, options.sideChain, settings, error);
    EXPECT_TRUE (audio.has_value()) << error;
    if (audio)
        result.audio = std::move (*audio);
    result.latency = plugin->latencySamples();
    return result;
}

Zorv::Host::Audio makeAudio (int channels, int length, double rate,
                             const std::function<float (int channel, int index)>& sample)
{
    Zorv::Host::Audio audio;
    audio.sampleRate = rate;
    audio.samples.setSize (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            audio.samples.setSample (c, i, sample (c, i));
    return audio;
}

Zorv::Host::Audio sine (double amplitude, double frequency, int length, double rate, double phase)
{
    return makeAudio (2, length, rate,
                      [=] (int, int i)
                      { return float (amplitude * std::sin (2.0 * M_PI * frequency * i / rate + phase)); });
}

Zorv::Host::Audio noise (double amplitude, int length, double rate, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> values (2 * (size_t)length);
    for (auto& v : values)
        v = float (amplitude) * uniform (generator);
    return makeAudio (2, length, rate, [&] (int c, int i) { return values[2 * (size_t)i + (size_t)c]; });
}

double gainDb (const Zorv::Host::Audio& in, const Zorv::Host::Audio& out, int channel, int start, int count)
{
    double inSquares = 0.0, outSquares = 0.0;
    for (int i = start; i < start + count; ++i)
    {
        inSquares += std::pow (in.samples.getSample (channel, i), 2.0);
        outSquares += std::pow (out.samples.getSample (channel, i), 2.0);
    }
    return 10.0 * std::log10 (outSquares / inSquares);
}
} // namespace BundleHost
