#include "AdaptiveHost.h"
#include "kvAdaptiveDeEsser.h"

#include "host/BlockRenderer.h"
#include "host/Parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using AdaptiveHost::RateCase;

namespace
{
struct LatencyCase
{
    RateCase rate;
    double attackMs;
};

void PrintTo (const LatencyCase& c, std::ostream* os)
{
    AdaptiveHost::PrintTo (c.rate, os);
    *os << ", attack " << c.attackMs << " ms";
}

std::vector<LatencyCase> latencyCases()
{
    std::vector<LatencyCase> cases;
    for (double rate : {44100.0, 48000.0})
        for (double attackMs : {0.0, 0.1, 2.5, 7.3, 10.0})
            for (int oversampling : {0, 1, 2, 3})
                cases.push_back ({{rate, oversampling}, attackMs});
    return cases;
}

std::string caseName (const testing::TestParamInfo<LatencyCase>& info)
{
    return AdaptiveHost::rateCaseName (info.param.rate) + "_" +
           std::to_string (int (std::lround (info.param.attackMs * 10.0))) + "tenthMs";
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

class AdaptiveLatency : public testing::TestWithParam<LatencyCase>
{
};
} // namespace

// The lookahead is the attack time. At "Reduction" 0 the shelf is flat, so an
// impulse marks the delay of the whole path: it must land exactly on the
// reported latency, the converter's 23 samples plus the lookahead in whole
// host samples.
TEST_P (AdaptiveLatency, AnImpulseComesOutAtTheReportedLatency)
{
    const auto c = GetParam();
    const int at = 3000, length = 8000;
    const float height = 0.1f;
    const auto in = AdaptiveHost::makeAudio (2, length, c.rate.rate,
                                             [=] (int, int i) { return i == at ? height : 0.0f; });
    const auto out = AdaptiveHost::render (
        in, AdaptiveHost::optionsFor (c.rate, {{"Attack", c.attackMs}, {"Reduction", 0.0}}));
    ASSERT_EQ (out.audio.samples.getNumSamples(), length);
    EXPECT_EQ (out.latency, c.rate.converterDelay() + c.rate.lookahead (c.attackMs));

    for (int channel = 0; channel < 2; ++channel)
    {
        const float* y = out.audio.samples.getReadPointer (channel);
        const int peak = peakIndex (out.audio, channel);
        EXPECT_EQ (peak, at + out.latency);
        if (c.rate.oversampling == 0)
        {
            for (int i = 0; i < length; ++i)
                ASSERT_NEAR (y[i], i == peak ? height : 0.0f, 1e-6f) << i;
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

INSTANTIATE_TEST_SUITE_P (RatesAttacksAndOversampling, AdaptiveLatency, testing::ValuesIn (latencyCases()),
                          caseName);

// Each "Attack" change moves the lookahead, and the host learns the new
// latency from the very next block.
TEST (AdaptiveLatencyChange, TheHostIsToldAtTheNextBlock)
{
    for (const RateCase c : {RateCase{48000.0, 0}, RateCase{44100.0, 1}})
    {
        SCOPED_TRACE (AdaptiveHost::rateCaseName (c));
        const auto plugin = BundleHost::load (KVADAPTIVEDEESSER_BUNDLE);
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
        EXPECT_EQ (plugin->latencySamples(), c.converterDelay() + c.lookahead (0.1));
        for (double attackMs : {5.0, 0.0, 10.0, 1.3})
        {
            set ("Attack", attackMs);
            renderer.process (block, nullptr);
            EXPECT_EQ (plugin->latencySamples(), c.converterDelay() + c.lookahead (attackMs)) << attackMs;
        }
    }
}

namespace
{
class AdaptiveKeepsTime : public testing::TestWithParam<RateCase>
{
};
} // namespace

// Bypass plays the input delayed by exactly the latency, bit for bit, and the
// lookahead line runs on meanwhile, so that switching it off and on neither
// drops nor repeats a sample and nothing stale comes back. SC Listen plays the detector's high band in time
// with the audio: one lookahead later than without lookahead.
TEST_P (AdaptiveKeepsTime, BypassAndListenKeepTimeWithTheLatency)
{
    const auto c = GetParam();
    const int length = 48 * 512;
    const auto in = AdaptiveHost::noise (0.5, length, c.rate, 11);
    const double attackMs = 5.0;
    auto options = AdaptiveHost::optionsFor (c, {{"Attack", attackMs}});
    const auto processed = AdaptiveHost::render (in, options);
    const int latency = processed.latency;
    ASSERT_EQ (latency, c.converterDelay() + c.lookahead (attackMs));

    auto bypassedOptions = options;
    bypassedOptions.settings.push_back ({"Bypass", 1.0});
    const auto bypassed = AdaptiveHost::render (in, bypassedOptions);
    auto switchedOptions = options;
    switchedOptions.timedSettings = {{16, {"Bypass", 1.0}}, {32, {"Bypass", 0.0}}};
    const auto switched = AdaptiveHost::render (in, switchedOptions);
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
                // The detector and the shelf rested while bypassed; once their
                // release has passed, the audio is what it would have been.
                ASSERT_NEAR (heard, plain, 1e-4f) << i;
            }
        }

    // The listen path at attack 0 is the undelayed high band; with the
    // attack's lookahead it comes exactly that much later.
    auto listenNow = AdaptiveHost::optionsFor (c, {{"Attack", 0.0}, {"SC_Listen", 1.0}});
    auto listenLater = AdaptiveHost::optionsFor (c, {{"Attack", attackMs}, {"SC_Listen", 1.0}});
    const auto now = AdaptiveHost::render (in, listenNow);
    const auto later = AdaptiveHost::render (in, listenLater);
    ASSERT_EQ (later.latency - now.latency, c.lookahead (attackMs));
    const int shift = c.lookahead (attackMs);
    double energy = 0.0;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = shift; i < length; ++i)
        {
            const float a = later.audio.samples.getSample (channel, i);
            ASSERT_EQ (a, now.audio.samples.getSample (channel, i - shift)) << i;
            energy += double (a) * a;
        }
    EXPECT_GT (energy, 1.0); // the high band of the noise, not silence
}

INSTANTIATE_TEST_SUITE_P (RatesAndOversampling, AdaptiveKeepsTime,
                          testing::ValuesIn (AdaptiveHost::rateCases()),
                          [] (const auto& info) { return AdaptiveHost::rateCaseName (info.param); });

// The object's own bypass path, which the processor runs under the host's
// bypass, keeps time too: the input delayed by the latency it reports, from a
// line that was fed before the switch.
TEST (AdaptiveOwnBypass, PlaysTheInputDelayedByItsLatency)
{
    const auto dsp = std::make_unique<kvAdaptiveDeEsser>();
    dsp->detector.sideChain.settings.attackMs = 2.0f;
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
