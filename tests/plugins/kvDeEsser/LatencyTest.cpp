#include "DeEsserHost.h"
#include "kvDeEsser.h"

#include "host/BlockRenderer.h"
#include "host/Parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using DeEsserHost::RateCase;

namespace
{
struct LatencyCase
{
    RateCase rate;
    double lookaheadMs;
};

void PrintTo (const LatencyCase& c, std::ostream* os)
{
    DeEsserHost::PrintTo (c.rate, os);
    *os << ", lookahead " << c.lookaheadMs << " ms";
}

std::vector<LatencyCase> latencyCases()
{
    std::vector<LatencyCase> cases;
    for (double rate : {44100.0, 48000.0})
        for (double lookaheadMs : {0.0, 0.1, 2.5, 7.3, 10.0})
            for (int oversampling : {0, 1, 2, 3})
                cases.push_back ({{rate, oversampling}, lookaheadMs});
    return cases;
}

std::string caseName (const testing::TestParamInfo<LatencyCase>& info)
{
    return DeEsserHost::rateCaseName (info.param.rate) + "_" +
           std::to_string (int (std::lround (info.param.lookaheadMs * 10.0))) + "tenthMs";
}

DeEsserHost::Settings withLookahead (double ms)
{
    auto settings = DeEsserHost::modeSettings ("Wideband");
    settings.push_back ({"Lookahead", ms});
    return settings;
}

int peakIndex (const Zorv::Host::Audio& audio, int c)
{
    const float* y = audio.samples.getReadPointer (c);
    int peak = 0;
    for (int i = 1; i < audio.samples.getNumSamples(); ++i)
        if (std::fabs (y[i]) > std::fabs (y[peak]))
            peak = i;
    return peak;
}

class DeEsserLatency : public testing::TestWithParam<LatencyCase>
{
};
} // namespace

// In "Wideband" mode an impulse far below the threshold passes at a gain of
// exactly 1, so it marks the delay of the whole path: it must land exactly on
// the reported latency, the converter's 23 samples plus the lookahead in whole
// host samples.
TEST_P (DeEsserLatency, AnImpulseComesOutAtTheReportedLatency)
{
    const auto c = GetParam();
    const int at = 3000, length = 8000;
    const float height = 0.1f;
    const auto in =
        DeEsserHost::makeAudio (2, length, c.rate.rate, [=] (int, int i) { return i == at ? height : 0.0f; });
    const auto out =
        DeEsserHost::render (in, DeEsserHost::optionsFor (c.rate, withLookahead (c.lookaheadMs)));
    ASSERT_EQ (out.audio.samples.getNumSamples(), length);
    EXPECT_EQ (out.latency, c.rate.converterDelay() + c.rate.lookahead (c.lookaheadMs));

    for (int channel = 0; channel < 2; ++channel)
    {
        const float* y = out.audio.samples.getReadPointer (channel);
        const int peak = peakIndex (out.audio, channel);
        EXPECT_EQ (peak, at + out.latency);
        if (c.rate.oversampling == 0)
        {
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (y[i], i == peak ? height : 0.0f) << i;
        }
        else
        {
            // A whole-sample delay keeps the band-limited impulse symmetric
            // about its peak; half a sample more would split the peak.
            EXPECT_NEAR (y[peak - 1], y[peak + 1], 1e-3f * height);
            EXPECT_GT (y[peak], 0.5f * height);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (RatesLookaheadsAndOversampling, DeEsserLatency, testing::ValuesIn (latencyCases()),
                          caseName);

// Each "Lookahead" change is a latency change the host learns from the very
// next block.
TEST (DeEsserLatencyChange, TheHostIsToldAtTheNextBlock)
{
    for (const RateCase c : {RateCase{48000.0, 0}, RateCase{44100.0, 1}})
    {
        SCOPED_TRACE (DeEsserHost::rateCaseName (c));
        const auto plugin = BundleHost::load (KVDEESSER_BUNDLE);
        ASSERT_NE (plugin, nullptr);
        auto& processor = plugin->instance();
        const auto set = [&] (const char* name, double value)
        {
            juce::String error;
            const auto resolved = Zorv::Host::resolveSetting (processor, {name, value}, error);
            ASSERT_TRUE (resolved) << error;
            resolved->apply();
        };
        set ("Oversampling", c.oversampling);
        Zorv::Host::BlockRenderer renderer (processor);
        juce::String error;
        ASSERT_TRUE (renderer.prepare (c.rate, 256, 2, error)) << error;
        juce::AudioBuffer<float> block (2, 256);
        block.clear();
        renderer.process (block, nullptr);
        EXPECT_EQ (plugin->latencySamples(), c.converterDelay() + c.lookahead (1.0));
        for (double lookaheadMs : {5.0, 0.0, 10.0, 1.3})
        {
            set ("Lookahead", lookaheadMs);
            renderer.process (block, nullptr);
            EXPECT_EQ (plugin->latencySamples(), c.converterDelay() + c.lookahead (lookaheadMs))
                << lookaheadMs;
        }
    }
}

namespace
{
class DeEsserKeepsTime : public testing::TestWithParam<RateCase>
{
};
} // namespace

// Bypass plays the input delayed by exactly the latency, bit for bit, and the
// lookahead line runs on meanwhile, so that switching it off and on neither
// drops nor repeats a sample and nothing stale comes back. SC Listen plays
// the detection band in time with the audio: one lookahead later than without
// lookahead.
TEST_P (DeEsserKeepsTime, BypassAndListenKeepTimeWithTheLatency)
{
    const auto c = GetParam();
    const int length = 48 * 512;
    const auto in = DeEsserHost::noise (0.5, length, c.rate, 11);
    const double lookaheadMs = 5.0;
    auto options = DeEsserHost::optionsFor (c, {{"Lookahead", lookaheadMs}, {"Threshold", -30.0}});
    const auto processed = DeEsserHost::render (in, options);
    const int latency = processed.latency;
    ASSERT_EQ (latency, c.converterDelay() + c.lookahead (lookaheadMs));

    auto bypassedOptions = options;
    bypassedOptions.settings.push_back ({"Bypass", 1.0});
    const auto bypassed = DeEsserHost::render (in, bypassedOptions);
    auto switchedOptions = options;
    switchedOptions.timedSettings = {{16, {"Bypass", 1.0}}, {32, {"Bypass", 0.0}}};
    const auto switched = DeEsserHost::render (in, switchedOptions);
    ASSERT_EQ (bypassed.latency, latency);
    ASSERT_EQ (switched.latency, latency);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < length; ++i)
        {
            const float delayedInput = i < latency ? 0.0f : in.samples.getSample (channel, i - latency);
            if (c.oversampling == 0)
                ASSERT_EQ (bypassed.audio.samples.getSample (channel, i), delayedInput) << i;
            const float plain = processed.audio.samples.getSample (channel, i);
            const float heard = switched.audio.samples.getSample (channel, i);
            if (i < 16 * 512)
                ASSERT_EQ (heard, plain) << i;
            else if (i < 32 * 512)
            {
                if (c.oversampling == 0)
                    ASSERT_EQ (heard, delayedInput) << i;
            }
            else if (i >= 40 * 512)
            {
                // The detection filter, the side chain and the bell rested while
                // bypassed; once their release has passed, the audio is what
                // it would have been.
                ASSERT_NEAR (heard, plain, 1e-4f) << i;
            }
        }

    // The listen path without lookahead is the undelayed detection band; with
    // lookahead it comes exactly that much later.
    auto listenNow = DeEsserHost::optionsFor (c, {{"Lookahead", 0.0}, {"SC_Listen", 1.0}});
    auto listenLater = DeEsserHost::optionsFor (c, {{"Lookahead", lookaheadMs}, {"SC_Listen", 1.0}});
    const auto now = DeEsserHost::render (in, listenNow);
    const auto later = DeEsserHost::render (in, listenLater);
    ASSERT_EQ (later.latency - now.latency, c.lookahead (lookaheadMs));
    const int shift = c.lookahead (lookaheadMs);
    double energy = 0.0;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = shift; i < length; ++i)
        {
            const float a = later.audio.samples.getSample (channel, i);
            ASSERT_EQ (a, now.audio.samples.getSample (channel, i - shift)) << i;
            energy += double (a) * a;
        }
    EXPECT_GT (energy, 1.0); // the band of the noise, not silence
}

INSTANTIATE_TEST_SUITE_P (RatesAndOversampling, DeEsserKeepsTime,
                          testing::ValuesIn (DeEsserHost::rateCases()),
                          [] (const auto& info) { return DeEsserHost::rateCaseName (info.param); });

// The object's own bypass path, which the processor runs under the host's
// bypass, keeps time too: the input delayed by the latency it reports, from a
// line that was fed before the switch.
TEST (DeEsserOwnBypass, PlaysTheInputDelayedByItsLatency)
{
    const auto dsp = std::make_unique<kvDeEsser>();
    dsp->lookahead.delayMs = 2.0f;
    dsp->reset (48000.0f);
    ASSERT_EQ (dsp->latencySamples, 96);
    const auto input = [] (int i) {
        return Zorv::Stereo<float>{0.001f * float (i % 101), -0.002f * float (i % 37)};
    };
    for (int i = 0; i < 500; ++i)
        dsp->process (input (i));
    dsp->bypass = true;
    for (int i = 500; i < 1000; ++i)
    {
        const auto out = dsp->process (input (i));
        ASSERT_EQ (out.left, input (i - 96).left) << i;
        ASSERT_EQ (out.right, input (i - 96).right) << i;
    }
}
