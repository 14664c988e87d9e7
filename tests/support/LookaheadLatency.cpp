/*
 * Shared checks for bundles whose latency is the oversampling converter's delay plus a lookahead
 * counted at the DSP rate. An impulse must come out exactly at the reported latency, each
 * lookahead change must show in the latency after the next block, and the host's bypass and the
 * listen path must keep the same timing. The cases cross both rates, the given lookaheads and all
 * four oversampling choices, and every expected latency is RateCase::converterDelay plus
 * RateCase::lookahead. Most checks render fresh instances through BundleHost; the change check
 * drives one instance block by block through a BlockRenderer.
 */
#include "LookaheadLatency.h"

#include "host/BlockRenderer.h"
#include "host/Parameters.h"

#include <cmath>

namespace LookaheadLatency
{
void PrintTo (const Case& c, std::ostream* os)
{
    // The rate and oversampling are printed as BundleHost prints them.
    BundleHost::PrintTo (c.rate, os);
    *os << ", lookahead " << c.lookaheadMs << " ms";
}

std::vector<Case> cases (const std::vector<double>& lookaheadsMs)
{
    std::vector<Case> all;
    // Ordered by rate, then lookahead, then choice, so two lookaheads give 16 cases.
    for (double rate : {44100.0, 48000.0})
        for (double lookaheadMs : lookaheadsMs)
            for (int oversampling : {0, 1, 2, 3})
                all.push_back ({{rate, oversampling}, lookaheadMs});
    return all;
}

std::string tenthsName (const testing::TestParamInfo<Case>& info)
{
    // The lookahead is rounded to tenths to keep names free of a decimal point, for example
    // "48000Hz_4x_15tenthMs" for 1.5 ms.
    return BundleHost::rateCaseName (info.param.rate) + "_" +
           std::to_string (int (std::lround (info.param.lookaheadMs * 10.0))) + "tenthMs";
}

void expectAnImpulseAtTheLatency (const char* bundle, const Case& c, const Settings& settings,
                                  float tolerance)
{
    // A single impulse at sample 3000 of 8000.
    const int at = 3000, length = 8000;
    const float height = 0.1f;
    const auto in =
        BundleHost::makeAudio (2, length, c.rate.rate, [=] (int, int i) { return i == at ? height : 0.0f; });
    const auto out = BundleHost::render (bundle, in, BundleHost::optionsFor (c.rate, settings));
    ASSERT_EQ (out.audio.samples.getNumSamples(), length);
    // For example, at 48000 Hz with 4x and 1 ms: 192000 × 0.001 = 192 DSP samples, 192 / 4 = 48
    // host samples, plus the converter's 23 gives 71.
    EXPECT_EQ (out.latency, c.rate.converterDelay() + c.rate.lookahead (c.lookaheadMs));

    for (int channel = 0; channel < 2; ++channel)
    {
        const float* y = out.audio.samples.getReadPointer (channel);
        const int peak = BundleHost::peakIndex (out.audio, channel);
        // The peak must land exactly the reported latency after the input's impulse.
        EXPECT_EQ (peak, at + out.latency);
        if (c.rate.oversampling == 0)
        {
            // Without oversampling the output must be the impulse alone, exactly when tolerance is
            // 0 and within tolerance otherwise.
            for (int i = 0; i < length; ++i)
                if (tolerance == 0.0f)
                    ASSERT_EQ (y[i], i == peak ? height : 0.0f) << i;
                else
                    ASSERT_NEAR (y[i], i == peak ? height : 0.0f, tolerance) << i;
        }
        else
        {
            // A whole-sample delay keeps the band-limited impulse symmetric
            // about its peak; half a sample more would split the peak.
            EXPECT_NEAR (y[peak - 1], y[peak + 1], 1e-3f * height);
            // The peak itself must keep more than half the impulse's height.
            EXPECT_GT (y[peak], 0.5f * height);
        }
    }
}

void expectEachChangeReportedAtTheNextBlock (const char* bundle, const char* control, double defaultMs,
                                             const std::vector<double>& changesMs)
{
    // Two cases: no oversampling at 48000 Hz, and 2x at 44100 Hz.
    for (const RateCase c : {RateCase{48000.0, 0}, RateCase{44100.0, 1}})
    {
        SCOPED_TRACE (BundleHost::rateCaseName (c));
        const auto plugin = BundleHost::load (bundle);
        ASSERT_NE (plugin, nullptr);
        auto& processor = plugin->instance();
        // Resolves a setting through the host and applies it. A failed ASSERT returns only from
        // this lambda.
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
        // Prepared at the case's rate for 256-sample stereo blocks.
        ASSERT_TRUE (renderer.prepare (c.rate, 256, 2, error)) << error;
        juce::AudioBuffer<float> block (2, 256);
        block.clear();
        // One silent block runs before the default latency is read.
        renderer.process (block, nullptr);
        EXPECT_EQ (plugin->latencySamples(), c.converterDelay() + c.lookahead (defaultMs));
        for (double ms : changesMs)
        {
            set (control, ms);
            // One block after each change, the latency must already follow it.
            renderer.process (block, nullptr);
            EXPECT_EQ (plugin->latencySamples(), c.converterDelay() + c.lookahead (ms)) << ms;
        }
    }
}

void expectBypassAndListenKeepTime (const char* bundle, const RateCase& c, const char* control,
                                    const Settings& settings)
{
    // 48 blocks of the default 512 samples. The bypass switches on at block 16 and off at block
    // 32.
    const int length = 48 * 512;
    const auto in = BundleHost::noise (0.5, length, c.rate, 11);
    const double lookaheadMs = 5.0;
    const auto with = [&] (double ms, Settings more)
    {
        Settings all{{control, ms}};
        all.insert (all.end(), more.begin(), more.end());
        return BundleHost::optionsFor (c, all);
    };
    auto options = with (lookaheadMs, settings);
    const auto processed = BundleHost::render (bundle, in, options);
    const int latency = processed.latency;
    ASSERT_EQ (latency, c.converterDelay() + c.lookahead (lookaheadMs));

    auto bypassedOptions = options;
    // This render is bypassed throughout.
    bypassedOptions.settings.push_back ({"Bypass", 1.0});
    const auto bypassed = BundleHost::render (bundle, in, bypassedOptions);
    auto switchedOptions = options;
    switchedOptions.timedSettings = {{16, {"Bypass", 1.0}}, {32, {"Bypass", 0.0}}};
    const auto switched = BundleHost::render (bundle, in, switchedOptions);
    ASSERT_EQ (bypassed.latency, latency);
    ASSERT_EQ (switched.latency, latency);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < length; ++i)
        {
            // The input delayed by the latency, with zeros before it.
            const float delayedInput = i < latency ? 0.0f : in.samples.getSample (channel, i - latency);
            // Bypassed output is compared sample for sample only without oversampling.
            if (c.oversampling == 0)
                ASSERT_EQ (bypassed.audio.samples.getSample (channel, i), delayedInput) << i;
            const float plain = processed.audio.samples.getSample (channel, i);
            const float heard = switched.audio.samples.getSample (channel, i);
            // Before the switch, the output must be identical to the unbypassed render.
            if (i < 16 * 512)
                ASSERT_EQ (heard, plain) << i;
            else if (i < 32 * 512)
            {
                if (c.oversampling == 0)
                    ASSERT_EQ (heard, delayedInput) << i;
            }
            else if (i >= 40 * 512)
            {
                // The detector and what it drives rested while bypassed; once
                // their release has passed, the audio is what it would have been.
                ASSERT_NEAR (heard, plain, 1e-4f) << i;
            }
        }

    // The listen path without lookahead is the undelayed detection band; with
    // lookahead it comes exactly that much later.
    const auto now = BundleHost::render (bundle, in, with (0.0, {{"SC_Listen", 1.0}}));
    // Same listen render, with the lookahead on.
    const auto later = BundleHost::render (bundle, in, with (lookaheadMs, {{"SC_Listen", 1.0}}));
    ASSERT_EQ (later.latency - now.latency, c.lookahead (lookaheadMs));
    const int shift = c.lookahead (lookaheadMs);
    double energy = 0.0;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = shift; i < length; ++i)
        {
            const float a = later.audio.samples.getSample (channel, i);
            // Each sample must equal the lookahead-free render exactly shift samples earlier.
            ASSERT_EQ (a, now.audio.samples.getSample (channel, i - shift)) << i;
            energy += double (a) * a;
        }
    EXPECT_GT (energy, 1.0); // the detection band of the noise, not silence
}
} // namespace LookaheadLatency
