#include "../../dsp/FilterReference.h"
#include "GateHost.h"

#include "host/WavFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

using GateHost::RateCase;
using GateHost::Settings;

namespace
{
constexpr double rate = 48000.0;

// Gate settings the keying tests share: a closed gate is 40 dB down.
Settings keyingSettings (const char* mode)
{
    return Settings{{"Threshold", -30.0}, {"Range", -40.0},   {"Attack", 0.1},
                    {"Hold", 50.0},       {"Release", 100.0}, {std::string ("rb:Side_Chain:") + mode, 1.0}};
}

Zorv::Host::Audio silence (int length, double at = rate)
{
    return GateHost::makeAudio (2, length, at, [] (int, int) { return 0.0f; });
}

// Written to a WAV file and read back, as a DAW would stream a side-chain track.
Zorv::Host::Audio throughWavFile (const Zorv::Host::Audio& audio)
{
    const auto file = juce::File::createTempFile (".wav");
    juce::String error;
    EXPECT_TRUE (Zorv::Host::writeWav (file, audio, error)) << error;
    auto read = Zorv::Host::readWav (file, error);
    file.deleteFile();
    EXPECT_TRUE (read.has_value()) << error;
    return read ? std::move (*read) : Zorv::Host::Audio{};
}

struct ListenCase
{
    RateCase rate;
    bool external;
};

void PrintTo (const ListenCase& c, std::ostream* os)
{
    GateHost::PrintTo (c.rate, os);
    *os << (c.external ? ", External" : ", Internal");
}

class GateListen : public testing::TestWithParam<ListenCase>
{
};
} // namespace

// SC Listen plays the detector signal through the side-chain high-pass and
// low-pass: the input itself with "Internal", the side chain on both channels
// with "External". Against scipy's response of the two cookbook sections.
TEST_P (GateListen, ListenPlaysTheDetectorThroughTheSideChainFilters)
{
    const auto c = GetParam();
    const double hpf = 1000.0, lpf = 5000.0, q = 0.707f;
    const std::vector<double> freqs{100.0, 300.0, 1000.0, 2000.0, 5000.0, 8000.0, 12000.0};
    const double filterRate = c.rate.rate * c.rate.factor();
    const auto expected = Zorv::Test::filterReference (
        {"cascade:" + Zorv::Test::numbers (filterRate) + ";" + Zorv::Test::numbers (4, hpf, q, 0) + ";" +
         Zorv::Test::numbers (5, lpf, q, 0) + "@" + Zorv::Test::frequencyList (freqs)});
    ASSERT_EQ (expected.size(), freqs.size());

    const int length = int (0.5 * c.rate.rate), measured = int (0.2 * c.rate.rate);
    for (size_t k = 0; k < freqs.size(); ++k)
    {
        SCOPED_TRACE (freqs[k]);
        const auto tone = GateHost::sine (0.25, freqs[k], length, c.rate.rate);
        const auto quiet = silence (length, c.rate.rate);
        auto options = GateHost::optionsFor (
            c.rate, {{"SC_Listen", 1.0},
                     {"SC_HPF", hpf},
                     {"SC_LPF", lpf},
                     {c.external ? "rb:Side_Chain:External" : "rb:Side_Chain:Internal", 1.0}});
        options.sideChain = c.external ? &tone : nullptr;
        const auto out = GateHost::render (c.external ? quiet : tone, options);
        ASSERT_EQ (out.audio.samples.getNumSamples(), length);
        // With oversampling the side chain reaches the DSP object held for
        // the factor's sub-samples: a moving sum of k samples at k fs, whose
        // magnitude is |sin(pi f / fs) / (k sin(pi f / (k fs)))|.
        const int factor = c.rate.factor();
        const double held = c.external && factor > 1
                                ? std::fabs (std::sin (M_PI * freqs[k] / c.rate.rate) /
                                             (factor * std::sin (M_PI * freqs[k] / filterRate)))
                                : 1.0;
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_NEAR (
                GateHost::windowGainDb (tone, out.audio, channel, length - measured, measured, out.latency),
                20.0 * std::log10 (std::abs (expected[k]) * held), 0.05);

        // With a lookahead the same signal comes out that much later, sample for sample.
        if (c.rate.oversampling != 0)
            continue;
        options.settings.push_back ({"Lookahead", 5.0});
        const auto delayed = GateHost::render (c.external ? quiet : tone, options);
        const int lookahead = int (std::floor (0.005 * c.rate.rate));
        ASSERT_EQ (delayed.latency, lookahead);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (delayed.audio.samples.getSample (channel, i),
                           i < lookahead ? 0.0f : out.audio.samples.getSample (channel, i - lookahead))
                    << i;
    }
}

INSTANTIATE_TEST_SUITE_P (RatesAndModes, GateListen,
                          testing::Values (ListenCase{{44100.0, 0}, false}, ListenCase{{48000.0, 0}, false},
                                           ListenCase{{44100.0, 0}, true}, ListenCase{{48000.0, 0}, true},
                                           ListenCase{{48000.0, 1}, false}, ListenCase{{48000.0, 1}, true}),
                          [] (const auto& info) {
                              return GateHost::rateCaseName (info.param.rate) +
                                     (info.param.external ? "_External" : "_Internal");
                          });

namespace
{
class GateKeying : public testing::TestWithParam<RateCase>
{
};
} // namespace

// "External": a loud side chain from a WAV file opens the gate on a main
// input that would open it by itself; silent or missing, it keeps it at the range.
TEST_P (GateKeying, ExternalKeysTheGateFromTheSideChain)
{
    const auto c = GetParam();
    const int second = int (c.rate), length = 3 * second / 2, half = second / 2,
              measured = int (0.1 * c.rate);
    const auto sideChain = throughWavFile (GateHost::makeAudio (
        1, length, c.rate,
        [=] (int, int i)
        { return i >= half && i < 2 * half ? float (0.5 * std::sin (2.0 * M_PI * i / 48.0)) : 0.0f; }));
    ASSERT_EQ (sideChain.samples.getNumSamples(), length);
    const auto in = GateHost::sine (GateHost::amplitude (-10.0), 1000.0, length, c.rate);

    auto options = GateHost::optionsFor (c, keyingSettings ("External"));
    options.sideChain = &sideChain;
    const auto keyed = GateHost::render (in, options);
    ASSERT_EQ (keyed.audio.samples.getNumSamples(), length);
    options.sideChain = nullptr;
    const auto unkeyed = GateHost::render (in, options);
    const auto internal = GateHost::render (in, GateHost::optionsFor (c, keyingSettings ("Internal")));

    // Windows of the input, read from the output that carries them. With
    // oversampling the side chain reaches the DSP object without the
    // converter's filter, so ahead of the audio: the windows keep 2 ms clear
    // of the burst's edges.
    const int delay = keyed.latency, margin = GateHost::samplesIn (2.0, c.rate);
    const double tolerance = c.oversampling == 0 ? 0.01 : 0.05;
    const auto gain = [&] (const GateHost::Rendered& out, int channel, int start)
    { return GateHost::windowGainDb (in, out.audio, channel, start + delay, measured, delay); };
    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_NEAR (gain (keyed, channel, half - measured - margin), -40.0, tolerance);
        EXPECT_NEAR (gain (keyed, channel, 2 * half - measured - margin), 0.0, tolerance);
        // Hold 50 ms, then 40 dB at 20 dB per 100 ms: closed again 250 ms after the burst.
        EXPECT_NEAR (gain (keyed, channel, length - measured - delay), -40.0, tolerance);
        for (int start : {measured, half, length - measured - delay})
            EXPECT_NEAR (gain (unkeyed, channel, start), -40.0, tolerance);
        EXPECT_NEAR (gain (internal, channel, half - measured), 0.0, tolerance);
    }
}

// "Ignore": the side chain ducks the detector, so a tone that the side chain
// carries as loudly as the input keeps the gate shut where "Internal" opens
// it; with a silent side chain "Ignore" keys on the input as "Internal" does.
TEST_P (GateKeying, IgnoreKeepsTheGateShutOnWhatTheSideChainCarries)
{
    const auto c = GetParam();
    const int length = int (c.rate), start = int (0.1 * c.rate), measured = int (0.1 * c.rate);
    const auto tone = GateHost::sine (GateHost::amplitude (-10.0), 1000.0, length, c.rate);
    // The input's tone starts after the side chain's, whose ducker has settled by then.
    const auto in = GateHost::makeAudio (
        2, length, c.rate, [&] (int ch, int i) { return i < start ? 0.0f : tone.samples.getSample (ch, i); });
    auto settings = keyingSettings ("Ignore");
    settings.push_back ({"Ignore_Sens", -40.0});

    auto options = GateHost::optionsFor (c, settings);
    options.sideChain = &tone;
    const auto ignored = GateHost::render (in, options);
    ASSERT_EQ (ignored.audio.samples.getNumSamples(), length);
    options.sideChain = nullptr;
    const auto alone = GateHost::render (in, options);
    options = GateHost::optionsFor (c, keyingSettings ("Internal"));
    options.sideChain = &tone;
    const auto internal = GateHost::render (in, options);

    const int delay = ignored.latency, ms = GateHost::samplesIn (1.0, c.rate);
    const double tolerance = c.oversampling == 0 ? 0.01 : 0.05;
    for (int channel = 0; channel < 2; ++channel)
    {
        // Shut all along: every millisecond of the tone, from its first one
        // on (which the converter's filter spreads), stays at the range.
        for (int i = start + ms; i + ms + delay <= length; i += ms)
            ASSERT_NEAR (GateHost::windowGainDb (in, ignored.audio, channel, i + delay, ms, delay), -40.0,
                         0.05)
                << i;
        for (const auto* out : {&alone, &internal})
            EXPECT_NEAR (
                GateHost::windowGainDb (in, out->audio, channel, length - measured, measured - delay, delay),
                0.0, tolerance);
    }
}

INSTANTIATE_TEST_SUITE_P (RatesAndOversampling, GateKeying,
                          testing::Values (RateCase{44100.0, 0}, RateCase{48000.0, 0}, RateCase{48000.0, 1}),
                          [] (const auto& info) { return GateHost::rateCaseName (info.param); });

namespace
{
struct KeyingCase
{
    double hpf, lpf, toneHz;
    bool opens;
};

void PrintTo (const KeyingCase& c, std::ostream* os)
{
    *os << "SC HPF " << c.hpf << " Hz, SC LPF " << c.lpf << " Hz, tone " << c.toneHz << " Hz";
}

class GateSideChainFilters : public testing::TestWithParam<KeyingCase>
{
};
} // namespace

// The gate hears its input through the side-chain filters: a tone 20 dB over
// the threshold that they cut by far more than that never opens it.
TEST_P (GateSideChainFilters, OnlyWhatTheFiltersPassOpensTheGate)
{
    const auto c = GetParam();
    const int length = int (0.5 * rate), measured = 4800;
    const auto in = GateHost::sine (GateHost::amplitude (-10.0), c.toneHz, length, rate);
    auto settings = keyingSettings ("Internal");
    settings.push_back ({"SC_HPF", c.hpf});
    settings.push_back ({"SC_LPF", c.lpf});
    GateHost::Options options;
    options.settings = settings;
    const auto out = GateHost::render (in, options);
    ASSERT_EQ (out.audio.samples.getNumSamples(), length);
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_NEAR (GateHost::windowGainDb (in, out.audio, channel, length - measured, measured),
                     c.opens ? 0.0 : -40.0, 0.01);
}

INSTANTIATE_TEST_SUITE_P (
    Tones, GateSideChainFilters,
    testing::Values (KeyingCase{20.0, 20000.0, 100.0, true}, KeyingCase{4000.0, 20000.0, 100.0, false},
                     KeyingCase{4000.0, 20000.0, 10000.0, true}, KeyingCase{20.0, 400.0, 100.0, true},
                     KeyingCase{20.0, 400.0, 10000.0, false}, KeyingCase{2000.0, 5000.0, 3000.0, true},
                     KeyingCase{2000.0, 5000.0, 200.0, false}));
