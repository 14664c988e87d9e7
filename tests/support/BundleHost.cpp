/*
 * Implements the helpers shared by the bundle tests: loading a bundle into the project's host with
 * failures reported to the calling test, and one-shot renders on a fresh instance. It also
 * provides the stereo test signals, a level measure, a peak finder, a bit-exact buffer comparison,
 * and the rate/oversampling cases with their names. render copies Options into the host's
 * RenderSettings and returns the latency read after the render.
 */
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
    // EXPECT rather than ASSERT, so the test goes on and the caller gets null with the host's
    // error printed.
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

Rendered render (const char* bundle, const Zorv::Host::Audio& input, const Options& options)
{
    Rendered result;
    auto plugin = load (bundle);
    // When the bundle does not load, the result is empty audio with latency 0.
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
    // A failed render keeps the default audio, but the latency is still read.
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
    // Both channels are the same sine, with the phase in radians added to 2πf·i/rate. For example,
    // 1000 Hz at 48000 Hz gives π/2 at sample 12.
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
    // The values are drawn interleaved, with channel c of sample i at 2i + c, so the two channels
    // differ while the sequence from a seed stays fixed.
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
    // The ratio of summed squares over the same count equals the squared RMS ratio. For example,
    // an output at half the input amplitude gives 0.25, which is -6.02 dB.
    return 10.0 * std::log10 (outSquares / inSquares);
}

int peakIndex (const Zorv::Host::Audio& audio, int c)
{
    const float* y = audio.samples.getReadPointer (c);
    int peak = 0;
    // Strict > keeps the first index when several samples share the peak magnitude.
    for (int i = 1; i < audio.samples.getNumSamples(); ++i)
        if (std::fabs (y[i]) > std::fabs (y[peak]))
            peak = i;
    return peak;
}

void expectSameSamples (const juce::AudioBuffer<float>& expected, const juce::AudioBuffer<float>& actual,
                        int from)
{
    ASSERT_EQ (actual.getNumSamples(), expected.getNumSamples());
    // Only the first two channels are compared, and ASSERT stops at the first difference.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = from; i < expected.getNumSamples(); ++i)
            ASSERT_EQ (actual.getSample (channel, i), expected.getSample (channel, i))
                << "channel " << channel << " sample " << i;
}

std::string rateCaseName (const RateCase& c)
{
    // For example, {48000, 2} becomes "48000Hz_4x" and {44100, 0} becomes
    // "44100Hz_NoOversampling".
    return std::to_string (int (c.rate)) + "Hz_" +
           (c.oversampling == 0 ? std::string ("NoOversampling") : std::to_string (c.factor()) + "x");
}

void PrintTo (const RateCase& c, std::ostream* os)
{
    *os << c.rate << " Hz, oversampling choice " << c.oversampling;
}

std::vector<RateCase> rateCases()
{
    // Each rate without oversampling, and each oversampling factor once.
    return {{44100.0, 0}, {48000.0, 0}, {44100.0, 1}, {48000.0, 2}, {48000.0, 3}};
}

Options optionsFor (const RateCase& c, Settings settings)
{
    Options options;
    options.sampleRate = c.rate;
    options.settings = std::move (settings);
    // Oversampling is appended after the given settings.
    options.settings.push_back ({"Oversampling", double (c.oversampling)});
    return options;
}
} // namespace BundleHost
