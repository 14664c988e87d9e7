#include "FamilyPlugin.h"

#include "host/BlockRenderer.h"
#include "host/Parameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
constexpr int at = 2000;
constexpr int renderLength = 36000; // room for an echo of the tape echo's default 500 ms
constexpr float height = 0.5f;

struct Response
{
    std::vector<float> samples; // left channel: the impulse's render less the render of silence
    int latency = 0;
};

// What an impulse adds to the plug-in's output at its defaults, with the
// given "Oversampling" choice. Taking away the render of silence leaves out
// whatever the plug-in makes of nothing (the tape echo's hiss).
Response impulseResponse (int choice)
{
    BundleHost::Options options;
    options.settings = {{"Oversampling", double (choice)}};
    const auto impulse =
        BundleHost::makeAudio (2, renderLength, 48000.0, [] (int, int i) { return i == at ? height : 0.0f; });
    const auto silence = BundleHost::makeAudio (2, renderLength, 48000.0, [] (int, int) { return 0.0f; });
    const auto out = BundleHost::render (FamilyPlugin::bundle(), impulse, options);
    const auto quiet = BundleHost::render (FamilyPlugin::bundle(), silence, options);
    Response response;
    response.latency = out.latency;
    if (out.audio.samples.getNumSamples() != renderLength ||
        quiet.audio.samples.getNumSamples() != renderLength)
        return response;
    for (int i = 0; i < renderLength; ++i)
        response.samples.push_back (out.audio.samples.getSample (0, i) -
                                    quiet.audio.samples.getSample (0, i));
    return response;
}

// The lag at which b best matches a.
int bestLag (const std::vector<float>& a, const std::vector<float>& b, int maxLag)
{
    int best = 0;
    double bestSum = -1.0;
    for (int lag = 0; lag <= maxLag; ++lag)
    {
        double sum = 0.0;
        for (size_t i = 0; i + size_t (lag) < b.size(); ++i)
            sum += double (a[i]) * b[i + size_t (lag)];
        if (sum > bestSum)
            bestSum = sum, best = lag;
    }
    return best;
}

class FamilyLatency : public testing::TestWithParam<int> // the "Oversampling" choice
{
};
} // namespace

// The host is told the converter's delay (23 samples whenever it
// oversamples) plus the DSP object's own lookahead in host samples.
TEST_P (FamilyLatency, TheReportedLatencyIsTheConvertersPlusTheLookahead)
{
    const int choice = GetParam(), factor = 1 << choice;
    const std::int64_t own = FamilyPlugin::ownLatency (factor);
    BundleHost::Options options;
    options.settings = {{"Oversampling", double (choice)}};
    const auto out =
        BundleHost::render (FamilyPlugin::bundle(), BundleHost::noise (0.1, 2048, 48000.0, 3), options);
    EXPECT_EQ (out.latency, (factor > 1 ? 23 : 0) + own / factor);
}

// Where the plug-in has no lookahead by default, nothing of an impulse comes
// out before the reported latency, and where it comes straight through, the
// response with oversampling is the one without, delayed by exactly the
// latency the converter adds.
TEST_P (FamilyLatency, AnImpulseLandsWhereTheLatencySays)
{
    const int choice = GetParam(), factor = 1 << choice;
    if (FamilyPlugin::ownLatency (factor) != 0 || FamilyPlugin::ownLatency (1) != 0)
        GTEST_SKIP() << "a lookahead by default: the plug-in's own tests place its audio";

    const auto plain = impulseResponse (0);
    const auto response = choice == 0 ? plain : impulseResponse (choice);
    ASSERT_EQ (response.samples.size(), size_t (renderLength));
    ASSERT_EQ (plain.samples.size(), size_t (renderLength));
    if (choice == 0)
    {
        for (int i = 0; i < at + response.latency; ++i)
            ASSERT_EQ (response.samples[size_t (i)], 0.0f) << "sample " << i;
        float loudest = 0.0f;
        for (const float y : response.samples)
            loudest = std::max (loudest, std::fabs (y));
        EXPECT_GT (loudest, 1e-3f * height) << "nothing of the impulse comes out";
        return;
    }
    // Where only a later part of the response comes through at the defaults
    // (the tape echo's echo), its timing at the DSP rate may differ between
    // rates by a fraction of a host sample: there is no path to time here.
    if (plain.samples[size_t (at + plain.latency)] == 0.0f)
        GTEST_SKIP() << "no direct path at the defaults: the impulse first comes out later";
    EXPECT_EQ (bestLag (plain.samples, response.samples, 100), response.latency - plain.latency);
}

INSTANTIATE_TEST_SUITE_P (Oversampling, FamilyLatency, testing::Values (0, 1, 2, 3),
                          [] (const auto& info) { return std::to_string (1 << info.param) + "x"; });

namespace
{
constexpr double lookaheadMs = 5.0;

// How the settings reach a new instance before the host activates it.
enum class Arrival
{
    Restored, // in a state saved by another instance
    Set       // as parameters, through the host
};

struct ActivationCase
{
    Arrival arrival;
    int oversampling;
};

void PrintTo (const ActivationCase& c, std::ostream* os)
{
    *os << (c.arrival == Arrival::Restored ? "restored" : "set") << ", oversampling choice "
        << c.oversampling;
}

void applySettings (juce::AudioProcessor& processor, const BundleHost::Settings& settings)
{
    for (const auto& setting : settings)
    {
        juce::String error;
        const auto resolved = Zorv::Host::resolveSetting (processor, setting, error);
        ASSERT_TRUE (resolved) << error;
        resolved->apply();
    }
}

class FamilyLatencyAtActivation : public testing::TestWithParam<ActivationCase>
{
};
} // namespace

// A JUCE-based host reads the latency inside its prepareToPlay, after
// setupProcessing and before setActive, and keeps that figure until the
// plug-in's notice of a change has come through its message loop. With no
// message loop run, what it holds right after prepareToPlay must be the
// latency of the first block: the converter's delay plus every lookahead at
// 5 ms in whole host samples, floor(5 ms x DSP rate) / factor, and an impulse
// must land there.
TEST_P (FamilyLatencyAtActivation, TheHostHoldsTheFirstBlocksLatency)
{
    const auto c = GetParam();
    const BundleHost::RateCase rate{48000.0, c.oversampling};
    const auto knobs = FamilyPlugin::latencyKnobs();
    BundleHost::Settings settings;
    for (const auto& knob : knobs)
        settings.push_back ({knob, lookaheadMs});
    settings.push_back ({"Oversampling", double (c.oversampling)});
    const int expected = rate.converterDelay() +
                         (knobs.empty() ? int (FamilyPlugin::ownLatency (rate.factor()) / rate.factor())
                                        : rate.lookahead (lookaheadMs));

    auto plugin = BundleHost::load (FamilyPlugin::bundle());
    ASSERT_NE (plugin, nullptr);
    if (c.arrival == Arrival::Restored)
    {
        auto source = BundleHost::load (FamilyPlugin::bundle());
        ASSERT_NE (source, nullptr);
        applySettings (source->instance(), settings);
        plugin->setState (source->getState());
    }
    else
        applySettings (plugin->instance(), settings);

    constexpr int blockSize = 512, blocks = 16, at = 2000;
    Zorv::Host::BlockRenderer renderer (plugin->instance());
    juce::String error;
    ASSERT_TRUE (renderer.prepare (rate.rate, blockSize, 2, error)) << error;
    EXPECT_EQ (plugin->instance().getLatencySamples(), expected) << "held by the host at activation";
    EXPECT_EQ (plugin->latencySamples(), expected) << "reported by the plug-in at activation";

    juce::AudioBuffer<float> out (2, blocks * blockSize);
    out.clear();
    for (int channel = 0; channel < 2; ++channel)
        out.setSample (channel, at, 0.5f);
    for (int b = 0; b < blocks; ++b)
    {
        juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), 2, b * blockSize, blockSize);
        renderer.process (block, nullptr);
    }
    const int held = plugin->instance().getLatencySamples();
    EXPECT_EQ (held, expected) << "held by the host after the blocks";

    // Activated again at another rate, the host holds the latency at that rate
    // (the family's only latencies of their own are their lookaheads).
    const BundleHost::RateCase again{96000.0, c.oversampling};
    ASSERT_TRUE (renderer.prepare (again.rate, blockSize, 2, error)) << error;
    EXPECT_EQ (plugin->instance().getLatencySamples(),
               again.converterDelay() + (knobs.empty() ? 0 : again.lookahead (lookaheadMs)))
        << "held by the host at " << again.rate << " Hz";

    // Where the plug-in passes an impulse straight through, a render as a DAW
    // makes it (settings after activation, latency asked of the plug-in) puts
    // its peak at the latency; this instance must put it at what its host holds.
    BundleHost::Options options;
    options.sampleRate = rate.rate;
    options.blockSize = blockSize;
    options.settings = settings;
    const auto impulse = BundleHost::makeAudio (2, blocks * blockSize, rate.rate,
                                                [] (int, int i) { return i == at ? 0.5f : 0.0f; });
    const auto reference = BundleHost::render (FamilyPlugin::bundle(), impulse, options);
    ASSERT_EQ (reference.latency, expected);
    if (BundleHost::peakIndex (reference.audio, 0) != at + reference.latency)
        GTEST_SKIP() << "no direct path for an impulse at these settings";
    const Zorv::Host::Audio heard{std::move (out), rate.rate};
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ (BundleHost::peakIndex (heard, channel), at + held);
}

INSTANTIATE_TEST_SUITE_P (Activation, FamilyLatencyAtActivation,
                          testing::Values (ActivationCase{Arrival::Restored, 0},
                                           ActivationCase{Arrival::Restored, 1},
                                           ActivationCase{Arrival::Set, 0}, ActivationCase{Arrival::Set, 1}),
                          [] (const auto& info)
                          {
                              return std::string (info.param.arrival == Arrival::Restored ? "Restored"
                                                                                          : "Set") +
                                     "_" + std::to_string (1 << info.param.oversampling) + "x";
                          });

// While the host bypasses the plug-in (JUCE's bypass, or the plug-in's own
// "Bypass" that the host shows as its bypass), what goes out is the input
// delayed by the latency, and the output meter shows that: its peak is each
// block's output peak, and its RMS that of a 0.5 sine, 0.5 on the meter's
// scale (1 for a full-scale sine). Every knob sits at its minimum, so that
// the DSP object's own output (the level demo at -24 dB) differs from it.
TEST (FamilyBypassMeter, TheOutputMeterShowsWhatGoesOut)
{
    for (const bool ownBypass : {false, true})
    {
        SCOPED_TRACE (ownBypass ? "the plug-in's own Bypass" : "the host's bypass");
        const auto processor = FamilyPlugin::makeProcessor();
        auto& dsp = processor->plugin;
        if (dsp.meters.size() < 2 || dsp.meters[1].name != "OUT")
            GTEST_SKIP() << "no output meter: the second meter reads the input";
        if (ownBypass && processor->getBypassParameter() == nullptr)
            continue;
        for (auto* parameter : processor->getParameters())
            if (dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr)
                parameter->setValueNotifyingHost (0.0f);
        if (ownBypass)
            processor->getBypassParameter()->setValueNotifyingHost (1.0f);

        constexpr int blockSize = 512, blocks = 40;
        constexpr double rate = 48000.0;
        processor->prepareToPlay (rate, blockSize);
        juce::AudioBuffer<float> buffer (processor->getTotalNumInputChannels(), blockSize);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (
                        channel, i,
                        float (0.5 * std::sin (2.0 * M_PI * 1000.0 * (b * blockSize + i) / rate)));
            if (ownBypass)
                processor->processBlock (buffer, midi);
            else
                processor->processBlockBypassed (buffer, midi);
            float outPeak = 0.0f;
            for (int channel = 0; channel < 2; ++channel)
                outPeak = std::max (outPeak, buffer.getMagnitude (channel, 0, blockSize));
            const auto metered = dsp.takePeakLevel (1);
            ASSERT_EQ (std::max (std::fabs (metered.left), std::fabs (metered.right)), outPeak)
                << "block " << b;
        }
        if (dsp.meters[1].showRms)
            for (auto* sensor : {&dsp.rmsSensors[1].left, &dsp.rmsSensors[1].right})
                EXPECT_NEAR (sensor->currentRms(), 0.5f, 0.005f);
    }
}
