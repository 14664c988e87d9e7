#include "ChorusHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
using namespace ChorusHost;

// Settings that keep the wet path busy: deep, slow modulation on a long base delay.
Settings busy (Settings more)
{
    Settings s{{"Rate", 0.1}, {"Depth", 100.0}, {"Delay", 100.0}, {"Mod_phase", 180.0}};
    s.insert (s.end(), more.begin(), more.end());
    return s;
}

TEST (ChorusMix, DryMixZeroReturnsTheInputBitForBit)
{
    for (double rate : {44100.0, 48000.0})
    {
        SCOPED_TRACE (rate);
        const auto in = noise (0.9, int (rate), rate, 3);
        for (const auto& settings : {Settings{{"Dry_Mix", 0.0}}, busy ({{"Dry_Mix", 0.0}})})
        {
            Options options;
            options.sampleRate = rate;
            options.settings = settings;
            const auto out = render (in, options);
            int mismatches = 0;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < in.samples.getNumSamples(); ++i)
                    mismatches += out.audio.samples.getSample (c, i) != in.samples.getSample (c, i);
            EXPECT_EQ (mismatches, 0);
        }
    }
}

// "Bypass" is the host's bypass: the input, delayed by the converter's latency, bit for bit.
TEST (ChorusMix, BypassReturnsTheInputBitForBitAtTheReportedLatency)
{
    for (int oversampling : {0, 1, 3})
    {
        SCOPED_TRACE (oversampling);
        const auto in = noise (0.9, 48000, 48000.0, 5);
        Options options;
        options.settings = busy ({{"Bypass", 1.0}, {"Oversampling", double (oversampling)}});
        const auto out = render (in, options);
        ASSERT_EQ (out.latency, oversampling == 0 ? 0 : 23);
        int mismatches = 0;
        for (int c = 0; c < 2; ++c)
            for (int i = out.latency; i < in.samples.getNumSamples(); ++i)
                mismatches += out.audio.samples.getSample (c, i) != in.samples.getSample (c, i - out.latency);
        EXPECT_EQ (mismatches, 0);
    }
}

// The equal-power law: out = sqrt(1 - m) dry + sqrt(m) wet with m the wet
// share, so that the two gains' squares add up to one at every setting. The
// wet path does not depend on the mix, so the renders at 0 % (dry alone) and
// 100 % (wet alone) give every other setting's output. Through the converter
// the dry render is the converted input, and the law still holds.
TEST (ChorusMix, DryMixSetsTheWetShareOfAnEqualPowerMix)
{
    for (double rate : {44100.0, 48000.0})
        for (int oversampling : {0, 2})
        {
            SCOPED_TRACE (std::to_string (rate) + " Hz, oversampling " + std::to_string (oversampling));
            const auto in = noise (0.5, int (0.5 * rate), rate, 9);
            const auto renderAt = [&] (double mix)
            {
                Options options;
                options.sampleRate = rate;
                options.settings = {
                    {"Dry_Mix", mix}, {"Depth", 60.0}, {"Oversampling", double (oversampling)}};
                return render (in, options).audio;
            };
            const auto dry = renderAt (0.0);
            const auto wet = renderAt (100.0);
            for (double mix : {10.0, 25.0, 50.0, 80.0, 99.0})
            {
                const auto out = renderAt (mix);
                const double dryGain = std::sqrt (1.0 - mix / 100.0), wetGain = std::sqrt (mix / 100.0);
                double worst = 0.0;
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < in.samples.getNumSamples(); ++i)
                        worst = std::max (worst, std::fabs (out.samples.getSample (c, i) -
                                                            (dryGain * dry.samples.getSample (c, i) +
                                                             wetGain * wet.samples.getSample (c, i))));
                EXPECT_LT (worst, 1e-6) << mix << " %";
            }
        }
}
} // namespace
