#include "CompressorHost.h"

#include "host/WavFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using CompressorHost::rate;
using CompressorHost::Settings;

namespace
{

// RMS detection on steady sines, threshold -20 dB, ratio 4, hard knee.
Settings rmsSettings()
{
    return Settings{{"Threshold", -20.0}, {"Ratio", 4.0},     {"Knee", 0.0},     {"Attack", 0.1},
                    {"Release", 10.0},    {"RMS_Time", 10.0}, {"Softclip", 0.0}, {"rb:Sensor:RMS", 1.0}};
}

double amplitude (double db)
{
    return std::pow (10.0, db / 20.0);
}

// The magnitude of an Audio EQ Cookbook section at f, from its textbook formulas.
double cookbookMagnitude (bool highPass, double f0, double gainDb, double f)
{
    const double w0 = 2.0 * M_PI * f0 / rate, alpha = std::sin (w0) / (2.0 * 0.707), cw = std::cos (w0);
    const double a = std::pow (10.0, gainDb / 40.0);
    double b[3], d[3];
    if (highPass)
    {
        b[0] = b[2] = (1 + cw) / 2, b[1] = -(1 + cw);
        d[0] = 1 + alpha, d[1] = -2 * cw, d[2] = 1 - alpha;
    }
    else
    {
        b[0] = 1 + alpha * a, b[1] = -2 * cw, b[2] = 1 - alpha * a;
        d[0] = 1 + alpha / a, d[1] = -2 * cw, d[2] = 1 - alpha / a;
    }
    const auto z = std::polar (1.0, -2.0 * M_PI * f / rate);
    return std::abs ((b[0] + b[1] * z + b[2] * z * z) / (d[0] + d[1] * z + d[2] * z * z));
}
} // namespace

TEST (CompressorSideChain, LinkGivesBothChannelsTheDeeperReduction)
{
    const int length = 24000, measured = 4800;
    const auto in = CompressorHost::makeAudio (
        2, length, rate,
        [] (int c, int i)
        { return float ((c == 0 ? 1.0 : amplitude (-30.0)) * std::sin (2.0 * M_PI * i / 48.0)); });
    for (bool link : {false, true})
    {
        SCOPED_TRACE (link);
        CompressorHost::Options options;
        options.settings = rmsSettings();
        options.settings.push_back ({"Link", link ? 1.0 : 0.0});
        const auto out = CompressorHost::render (in, options);
        // The loud left channel: 20 dB over the threshold at 4:1.
        EXPECT_NEAR (CompressorHost::gainDb (in, out.audio, 0, length - measured, measured), -15.0, 0.05);
        EXPECT_NEAR (CompressorHost::gainDb (in, out.audio, 1, length - measured, measured),
                     link ? -15.0 : 0.0, 0.05);
    }
}

// The detector hears the input times the previous sample's gain, so in steady
// state r = (level - r - threshold)(1 - 1/ratio), that is
// r = (level - threshold)(ratio - 1) / (2 ratio - 1).
TEST (CompressorSideChain, FeedbackDetectsTheCompressedSignal)
{
    const int length = 24000, measured = 4800;
    for (double levelDb : {-10.0, 0.0})
    {
        SCOPED_TRACE (levelDb);
        CompressorHost::Options options;
        options.settings = rmsSettings();
        options.settings.push_back ({"rb:Side_Chain:Feedback", 1.0});
        const auto in = CompressorHost::sine (amplitude (levelDb), 1000.0, length, rate);
        const auto out = CompressorHost::render (in, options);
        const double expected = -(levelDb + 20.0) * 3.0 / 7.0;
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_NEAR (CompressorHost::gainDb (in, out.audio, channel, length - measured, measured),
                         expected, 0.05);
    }
}

// A side chain that is silent, then loud, then silent again, from a WAV file:
// the main input (loud enough to be compressed by itself) is reduced only
// while the side chain is loud, by the side chain's level.
TEST (CompressorSideChain, ExternalSideChainDucksTheMainInputOnlyWhileItIsLoud)
{
    const int second = int (rate), length = 3 * second / 2, half = second / 2, measured = 9600;
    const auto file = juce::File::createTempFile (".wav");
    {
        juce::String error;
        const auto burst = CompressorHost::makeAudio (
            1, length, rate,
            [=] (int, int i)
            { return i >= half && i < 2 * half ? float (std::sin (2.0 * M_PI * i / 96.0)) : 0.0f; });
        ASSERT_TRUE (Zorv::Host::writeWav (file, burst, error)) << error;
    }
    juce::String error;
    const auto sideChain = Zorv::Host::readWav (file, error);
    file.deleteFile();
    ASSERT_TRUE (sideChain.has_value()) << error;

    const auto in = CompressorHost::sine (amplitude (-10.0), 1000.0, length, rate);
    CompressorHost::Options options;
    options.settings = rmsSettings();
    options.settings.push_back ({"rb:Side_Chain:External", 1.0});
    options.sideChain = &*sideChain;
    const auto out = CompressorHost::render (in, options);
    ASSERT_EQ (out.audio.samples.getNumSamples(), length);
    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_EQ (CompressorHost::gainDb (in, out.audio, channel, half - measured, measured), 0.0);
        EXPECT_NEAR (CompressorHost::gainDb (in, out.audio, channel, 2 * half - measured, measured), -15.0,
                     0.05);
        EXPECT_NEAR (CompressorHost::gainDb (in, out.audio, channel, length - measured, measured), 0.0, 1e-4);
    }

    // The control: detecting its own input, the main signal is compressed throughout.
    options.settings = rmsSettings();
    options.sideChain = nullptr;
    const auto normal = CompressorHost::render (in, options);
    EXPECT_NEAR (CompressorHost::gainDb (in, normal.audio, 0, half - measured, measured), -7.5, 0.05);
}

// SC Listen plays the detector signal: the external side chain through the
// high-pass and the boost, on both channels, delayed like the audio.
TEST (CompressorSideChain, ListenPlaysTheFilteredSideChainInTime)
{
    const int length = 24000, measured = 4800;
    for (double f : {300.0, 1000.0, 3000.0, 9000.0})
    {
        SCOPED_TRACE (f);
        const auto sideChain = CompressorHost::sine (0.25, f, length, rate);
        const auto silence = CompressorHost::makeAudio (2, length, rate, [] (int, int) { return 0.0f; });
        CompressorHost::Options options;
        options.sideChain = &sideChain;
        options.settings = Settings{{"rb:Side_Chain:External", 1.0},
                                    {"SC_Listen", 1.0},
                                    {"SC_HPF", 1000.0},
                                    {"SC_Boost_Gain", 12.0},
                                    {"SC_Boost_Freq", 3000.0}};
        const auto out = CompressorHost::render (silence, options);
        const double expected = 20.0 * std::log10 (cookbookMagnitude (true, 1000.0, 0.0, f) *
                                                   cookbookMagnitude (false, 3000.0, 12.0, f));
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_NEAR (CompressorHost::gainDb (sideChain, out.audio, channel, length - measured, measured),
                         expected, 0.05);

        // With a lookahead the same signal comes out that much later, sample for sample.
        options.settings.push_back ({"Lookahead", 5.0});
        const auto delayed = CompressorHost::render (silence, options);
        ASSERT_EQ (delayed.latency, 240);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (delayed.audio.samples.getSample (channel, i),
                           i < 240 ? 0.0f : out.audio.samples.getSample (channel, i - 240))
                    << i;
    }
}
