#include "CompressorHost.h"
#include "kvCompressor.h"

#include "core/KvPluginAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

using CompressorHost::Settings;

namespace
{
constexpr float dspRate = 48000.0f;

// The DSP object on its own (too big for the stack), as the processor drives it.
std::unique_ptr<kvCompressor> makeCompressor (float sampleRate = dspRate)
{
    auto dsp = std::make_unique<kvCompressor>();
    dsp->reset (sampleRate);
    return dsp;
}

// The listened side chain for the external samples given.
std::vector<Zorv::Stereo<float>> listen (kvCompressor& dsp, const std::vector<float>& sideChain)
{
    dsp.sideChainSource = 2;
    dsp.scListen = true;
    dsp.update();
    std::vector<Zorv::Stereo<float>> out;
    for (float s : sideChain)
    {
        dsp.sideChainSample = s;
        out.push_back (dsp.process ({0.5f, -0.5f}));
    }
    return out;
}

std::vector<float> sineSamples (int length, float amplitude)
{
    std::vector<float> v ((size_t)length);
    for (int i = 0; i < length; ++i)
        v[(size_t)i] = amplitude * std::sin (2.0f * float (M_PI) * float (i) / 48.0f);
    return v;
}
} // namespace

// A non-finite side-chain value, or a finite one near the float limit that
// would overflow the boost, leaves nothing in the side-chain filters' histories.
TEST (CompressorRobustness, NonFiniteSideChainValuesDoNotStickInTheFilters)
{
    for (float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 3.0e38f})
    {
        SCOPED_TRACE (bad);
        auto reference = makeCompressor();
        auto tested = makeCompressor();
        for (auto* dsp : {reference.get(), tested.get()})
            dsp->scBoost.settings.gainDb = 24.0f;

        // Silence, the bad value (plain silence for the reference), then a sine.
        std::vector<float> clean (100, 0.0f), spoiled (100, 0.0f);
        spoiled.back() = bad;
        for (float s : sineSamples (4800, 0.5f))
        {
            clean.push_back (s);
            spoiled.push_back (s);
        }
        const auto expected = listen (*reference, clean);
        const auto heard = listen (*tested, spoiled);
        for (size_t i = 0; i < heard.size(); ++i)
        {
            ASSERT_EQ (heard[i].left, expected[i].left) << i;
            ASSERT_EQ (heard[i].right, expected[i].right) << i;
        }
    }
}

// A sample beyond +300 dBFS, on the input or the key, is the silence a
// non-finite one becomes: with every sensor, domain and detector source, per
// sample and in blocks, the output is that of the signal with silence in its
// place, bit for bit. Without that the side-chain high-pass rings from a burst
// near the float limit through every level, and the reduction it leaves takes
// seconds to release.
TEST (CompressorRobustness, SamplesBeyondThreeHundredDecibelsAreSilence)
{
    // A 1 kHz tone at -6 dBFS with a burst of a tone near the float limit and
    // single samples beyond the bound; the clean signal has silence there.
    constexpr int length = 24000;
    std::vector<float> clean (length), dirty (length);
    for (int i = 0; i < length; ++i)
        clean[size_t (i)] = dirty[size_t (i)] = 0.5f * std::sin (2.0f * float (M_PI) * float (i) / 48.0f);
    for (int i = 2400; i < 4800; ++i)
    {
        dirty[size_t (i)] = float (3.39e38 * std::sin (0.5 * i));
        clean[size_t (i)] = 0.0f;
    }
    const float isolated[] = {-3.4e38f, 1e30f, 2e15f, -1.1e15f};
    for (int k = 0; k < 4; ++k)
    {
        dirty[size_t (9600 + 2400 * k)] = isolated[k];
        clean[size_t (9600 + 2400 * k)] = 0.0f;
    }
    for (int domain = 0; domain < 2; ++domain)
        for (int sensor = 0; sensor < 2; ++sensor)
            for (int source = 0; source < 3; ++source)
                for (const bool blocks : {false, true})
                {
                    SCOPED_TRACE (testing::Message() << "domain " << domain << ", sensor " << sensor
                                                     << ", source " << source << (blocks ? ", blocks" : ""));
                    const auto run = [&] (const std::vector<float>& in)
                    {
                        auto dsp = makeCompressor();
                        dsp->domain = domain;
                        dsp->sensorType = sensor;
                        dsp->sideChainSource = source;
                        dsp->compSettings.thresholdDb = -20.0f;
                        dsp->compSettings.releaseMs = 1000.0f;
                        dsp->update();
                        std::vector<float> left = in, right = in;
                        for (int start = 0; start < length; start += 500)
                        {
                            if (blocks)
                            {
                                dsp->processBlock ({&left[size_t (start)], &right[size_t (start)],
                                                    &in[size_t (start)], 500});
                                dsp->sideChainSample = in[size_t (start + 499)];
                                continue;
                            }
                            for (int i = start; i < start + 500; ++i)
                            {
                                dsp->sideChainSample = in[size_t (i)];
                                const auto y = dsp->process ({left[size_t (i)], right[size_t (i)]});
                                left[size_t (i)] = y.left;
                                right[size_t (i)] = y.right;
                            }
                        }
                        return std::pair{left, right};
                    };
                    const auto expected = run (clean), out = run (dirty);
                    for (int i = 0; i < length; ++i)
                    {
                        ASSERT_EQ (out.first[size_t (i)], expected.first[size_t (i)]) << i;
                        ASSERT_EQ (out.second[size_t (i)], expected.second[size_t (i)]) << i;
                    }
                }
}

// The compressed path too: after a bad side-chain value the gain is finite and
// back to what the side chain says.
TEST (CompressorRobustness, GainRecoversAfterANonFiniteSideChainValue)
{
    auto dsp = makeCompressor();
    dsp->sideChainSource = 2;
    dsp->compSettings.thresholdDb = -20.0f;
    dsp->softClip = false;
    dsp->update();
    const auto sideChain = sineSamples (9600, 1.0f);
    Zorv::Stereo<float> y;
    for (size_t i = 0; i < sideChain.size(); ++i)
    {
        dsp->sideChainSample = i == 4800 ? std::numeric_limits<float>::quiet_NaN() : sideChain[i];
        y = dsp->process ({0.5f, 0.5f});
        ASSERT_TRUE (std::isfinite (y.left) && std::isfinite (y.right)) << i;
    }
    // 0 dB against -20 dB at 2:1 with a 12 dB knee: about 10 dB of reduction.
    EXPECT_NEAR (20.0f * std::log10 (y.left / 0.5f), -10.0f, 1.0f);
}

// Before the host prepares it, the plug-in still has a lookahead line to
// write, whatever the lookahead setting.
TEST (CompressorRobustness, ProcessingBeforeTheFirstResetIsSafe)
{
    auto dsp = std::make_unique<kvCompressor>();
    dsp->lookahead.delayMs = 10.0f;
    dsp->update();
    for (int i = 0; i < 16; ++i)
    {
        const auto y = dsp->process ({0.25f, -0.25f});
        EXPECT_TRUE (std::isfinite (y.left) && std::isfinite (y.right));
    }

    auto processor = std::make_unique<KvPluginInstance<kvCompressor>> ("kvCompressor");
    auto& lookahead = *processor->valueTreeState.getParameter ("Lookahead");
    lookahead.setValueNotifyingHost (1.0f);
    juce::AudioBuffer<float> block (3, 64);
    for (int i = 0; i < 64; ++i)
        for (int c = 0; c < 3; ++c)
            block.setSample (c, i, 0.5f);
    juce::MidiBuffer midi;
    processor->processBlock (block, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            EXPECT_TRUE (std::isfinite (block.getSample (c, i)));
}

// The boost's 20 kHz top lies above Nyquist at host rates below 40 kHz; the
// listened side chain's impulse response must be boosted, finite and die away.
TEST (CompressorRobustness, BoostAtTwentyKilohertzStaysStableAtLowHostRates)
{
    for (double hostRate : {8000.0, 16000.0, 22050.0, 32000.0, 44100.0})
    {
        SCOPED_TRACE (hostRate);
        const int length = int (hostRate), at = 100;
        const auto in = CompressorHost::makeAudio (2, length, hostRate,
                                                   [] (int, int i) { return i == at ? 0.1f : 0.0f; });
        CompressorHost::Options options;
        options.sampleRate = hostRate;
        options.settings = Settings{{"SC_Listen", 1.0}, {"SC_Boost_Gain", 24.0}, {"SC_Boost_Freq", 20000.0}};
        const auto out = CompressorHost::render (in, options);
        ASSERT_EQ (out.audio.samples.getNumSamples(), length);
        EXPECT_GT (out.audio.samples.getMagnitude (0, 0, length), 0.1f);
        EXPECT_LT (out.audio.samples.getMagnitude (0, length / 2, length / 2), 1e-6f);
    }
}

// The meters: IN the input as received, GR the gain, OUT the compressed signal
// even while SC Listen plays the side chain.
TEST (CompressorRobustness, MetersShowInputGainAndCompressedOutput)
{
    auto dsp = makeCompressor();
    dsp->compSettings.thresholdDb = -20.0f;
    dsp->scListen = true;
    dsp->softClip = false;
    dsp->update();
    for (int i = 0; i < 3; ++i)
        dsp->takePeakLevel (size_t (i));
    Zorv::Stereo<float> heard, lastIn;
    for (float s : sineSamples (4800, 1.0f))
    {
        lastIn = {s, 0.5f * s};
        heard = dsp->process (lastIn);
    }
    dsp->publishPeakLevels(); // as the processor does at the end of a block
    const auto in = dsp->takePeakLevel (0), out = dsp->takePeakLevel (1), gr = dsp->takePeakLevel (2);
    EXPECT_FLOAT_EQ (std::fabs (in.left), 1.0f);
    EXPECT_LT (gr.left, 0.5f);
    EXPECT_GT (gr.left, 0.0f);
    EXPECT_LT (std::fabs (out.left), 0.5f);       // compressed, not the listened side chain
    EXPECT_NEAR (heard.left, lastIn.left, 0.05f); // a 1 kHz sine passes the 20 Hz high-pass
}
