/*
 * Renders the built tape echo bundle through the TapeEchoHost helpers and checks its output
 * against closed-form expectations and reference filter responses. Covered are bit-exact
 * passthrough at zero mix or under bypass, the equal-power mix, the soft-clip bound, the drive
 * curve, the noise floor, repeatability across instances, and the echo filters' gain. Each test
 * builds an input, fills Options.settings with name/value pairs, renders, and compares samples or
 * an RMS level. Level windows start at settleSamples, after the delay time has come to rest. The
 * helpers peak, rms and db reduce rendered audio to the numbers compared.
 */
#include "TapeEchoHost.h"

#include "../../dsp/FilterReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using TapeEchoHost::Settings;

namespace
{
// Largest magnitude over every channel in [from, from + count); starting at 0 means a silent
// window gives 0.
float peak (const Zorv::Host::Audio& audio, int from, int count)
{
    float m = 0.0f;
    for (int channel = 0; channel < audio.samples.getNumChannels(); ++channel)
        m = std::max (m, audio.samples.getMagnitude (channel, from, count));
    return m;
}

// Square root of energy's sum of squares over count, so count must not be 0; a sine of amplitude
// 0.1 gives about 0.0707.
double rms (const Zorv::Host::Audio& audio, int channel, int from, int count)
{
    return std::sqrt (TapeEchoHost::energy (audio, channel, from, count) / count);
}

// Amplitude ratio to decibels, e.g. 0.1 gives -20; an input of 0 gives negative infinity.
double db (double x)
{
    return 20.0 * std::log10 (x);
}

// A named settings list appended after the loud base settings; name becomes part of the generated
// test name.
struct Passthrough
{
    const char* name;
    Settings settings;
};

// Parameterised on (sample rate, Passthrough case).
class Passthroughs : public testing::TestWithParam<std::tuple<double, Passthrough>>
{
};

// Whatever the echo path does, with loud noise in it, growing echoes and the
// generator at full scale.
TEST_P (Passthroughs, OutputIsTheInputBitForBit)
{
    const auto [rate, c] = GetParam();
    const auto in = TapeEchoHost::noise (0.9, int (rate), rate, 7);
    TapeEchoHost::Options options;
    options.sampleRate = rate;
    // The base settings drive the echo path hard: noise generator at 0 dB, Feedback 150 % and
    // Drive 20. The case's own entries are appended after these.
    options.settings = Settings{{"Noise", 0.0}, {"Feedback", 150.0}, {"Drive", 20.0}, {"Time_Left", 20.0}};
    options.settings.insert (options.settings.end(), c.settings.begin(), c.settings.end());
    const auto out = TapeEchoHost::render (in, options);
    // Zero latency lets sample i of the output be compared with sample i of the input.
    EXPECT_EQ (out.latency, 0);
    // Exact float equality, so any trace of the wet path fails; ASSERT stops at the first mismatch
    // and reports its channel and index.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < in.samples.getNumSamples(); ++i)
            ASSERT_EQ (out.audio.samples.getSample (channel, i), in.samples.getSample (channel, i))
                << channel << " " << i;
}

// Two rates times two cases gives four instances, named e.g. "MixZero44100" or "Bypass48000".
INSTANTIATE_TEST_SUITE_P (TapeEcho, Passthroughs,
                          testing::Combine (testing::Values (44100.0, 48000.0),
                                            testing::Values (Passthrough{"MixZero", {{"Mix", 0.0}}},
                                                             Passthrough{"Bypass", {{"Bypass", 1.0}}})),
                          [] (const auto& info) {
                              return std::string (std::get<1> (info.param).name) +
                                     std::to_string (int (std::get<0> (info.param)));
                          });

// Equal power: the dry share is sqrt(1 - mix), the wet share sqrt(mix).
TEST (TapeEchoOutput, MixSharesTheDryAndWetPowerEqually)
{
    const double rate = 48000.0;
    const int at = TapeEchoHost::settleSamples (rate);
    // At 48000 Hz, 300.01 ms gives 14400.48 samples, so d is 14400.
    const long d = TapeEchoHost::readDistance (300.01f, rate);
    // Clicks of 0.5 left and -0.25 right at the settled point; the input runs 500 samples past the
    // echo.
    const auto in = TapeEchoHost::click (at + int (d) + 500, rate, at, 0.5f, -0.25f);
    TapeEchoHost::Options options;
    options.settings = TapeEchoHost::openPath ({{"Time_Left", 300.01}, {"Feedback", 0.0}});
    // Rendered with Mix unset, i.e. the fully wet reference the mixed renders are scaled against.
    const auto full = TapeEchoHost::render (in, options);
    // The line delays one sample less than the read distance: with at = 72000, the echo starts at
    // 86399.
    const int echo = int (at + d - 1);
    for (const double mix : {0.0, 25.0, 50.0, 75.0})
    {
        SCOPED_TRACE (mix);
        // Each pass appends another Mix entry, so the list also keeps the earlier passes' values
        // before the new one.
        options.settings.push_back ({"Mix", mix});
        const auto out = TapeEchoHost::render (in, options);
        for (int channel = 0; channel < 2; ++channel)
        {
            const double height = in.samples.getSample (channel, at);
            // The dry click, beside the -100 dB noise of the wet path.
            EXPECT_NEAR (out.audio.samples.getSample (channel, at), std::sqrt (1.0 - mix / 100.0) * height,
                         1e-5);
            // Twenty samples from the echo's start must equal sqrt(mix) times the fully wet
            // render, e.g. 0.5 times at a mix of 25.
            for (int i = echo; i < echo + 20; ++i)
                EXPECT_NEAR (out.audio.samples.getSample (channel, i),
                             std::sqrt (mix / 100.0) * full.audio.samples.getSample (channel, i), 1e-6)
                    << i;
        }
    }
}

// The quintic soft clip keeps the wet signal within full scale however far
// the echo path drives it.
TEST (TapeEchoOutput, SoftClipBoundsTheWetSignal)
{
    const double rate = 48000.0;
    // A full-scale 997 Hz sine, three seconds long.
    const auto in = TapeEchoHost::sine (1.0, 997.0, 3 * int (rate), rate);
    TapeEchoHost::Options options;
    options.settings = Settings{{"Drive", -20.0}, {"Feedback", 120.0}, {"Time_Left", 50.0}, {"LPF", 20000.0}};
    // The peak is taken over seconds one to three, after the echoes have had time to build.
    const int from = int (rate);
    EXPECT_LE (peak (TapeEchoHost::render (in, options).audio, from, 2 * int (rate)), 1.0f);
    options.settings.push_back ({"Softclip", 0.0});
    // With the soft clip off, the same settings exceed 1.875. This proves the path really goes
    // past full scale, so the first bound is not met trivially.
    EXPECT_GT (peak (TapeEchoHost::render (in, options).audio, from, 2 * int (rate)), 1.875f); // the control
}

// The drive curve of a sample y at drive gain g: x = g y; +-1 beyond |x| = 1,
// else x + 0.5 (x / 1.5)^3; divided by g.
double driveCurve (double y, double g)
{
    // Example at g = 10: y = 0.05 gives x = 0.5, shaped 0.5 + 0.5 (1/3)^3 = 0.5185, result
    // 0.05185; y = 0.8 gives x = 8, clamped to 1, result 0.1.
    const double x = g * y;
    const double shaped = x > 1 ? 1 : x < -1 ? -1 : x + 0.5 * std::pow (x / 1.5, 3);
    return shaped / g;
}

// At +20 dB of drive a loud echo is held near 1 / 10 of full scale, a quiet
// one passes at unity; at 0 dB the curve only lifts the loud one a little.
TEST (TapeEchoOutput, DriveShapesTheEchoLevelAsItsCurveSays)
{
    struct Case
    {
        double driveDb, amplitude;
    };
    const double rate = 48000.0;
    // 20.01 ms at 48000 Hz is 960.48 samples, so d is 960.
    const long d = TapeEchoHost::readDistance (20.01f, rate);
    const int from = TapeEchoHost::settleSamples (rate), count = int (rate) / 2;
    for (const Case c : {Case{20, 0.8}, Case{20, 0.005}, Case{0, 0.8}, Case{-20, 0.8}, Case{6, 0.9}})
    {
        SCOPED_TRACE (testing::Message() << c.driveDb << " dB, amplitude " << c.amplitude);
        // The input is long enough for the measured window to be the echo of settled input.
        const auto in = TapeEchoHost::sine (c.amplitude, 1000.0, from + count + int (d), rate);
        TapeEchoHost::Options options;
        options.settings =
            TapeEchoHost::openPath ({{"Drive", c.driveDb}, {"Time_Left", 20.01}, {"Feedback", 0.0}});
        const auto out = TapeEchoHost::render (in, options);
        const double g = std::pow (10.0, c.driveDb / 20.0);
        double squares = 0.0;
        for (int i = from; i < from + count; ++i)
            squares += std::pow (driveCurve (in.samples.getSample (0, i - int (d - 1)), g), 2.0);
        const double expected = std::sqrt (squares / count);
        // The low-pass at 20 kHz takes a little of a clipped wave's top harmonics.
        EXPECT_NEAR (db (rms (out.audio, 0, from, count)), db (expected), 0.3);
        // At +20 dB a 0.8 sine reaches |x| = 8, so almost every sample clamps to +-0.1; the result
        // is near a square wave whose RMS is about 0.1.
        if (c.driveDb == 20.0 && c.amplitude > 0.5)
            EXPECT_NEAR (expected, 0.1, 0.01);
    }
}

// The generator's noise, uniform at the "Noise" level (RMS level / sqrt 3),
// through the echo filters alone: its power gain is the mean of |H|^2 over
// the band, from scipy's response of the same two cookbook sections.
TEST (TapeEchoOutput, NoiseFloorFollowsTheNoiseLevelThroughTheFilters)
{
    for (const double rate : {44100.0, 48000.0})
    {
        std::vector<double> freqs;
        // 4096 bin-centred frequencies from 0 to Nyquist: at 48000 Hz the bins are 5.86 Hz wide
        // and the first sits at 2.93 Hz.
        for (int k = 0; k < 4096; ++k)
            freqs.push_back ((k + 0.5) * rate / 2 / 4096);
        const auto responses =
            Zorv::Test::filterReference ({"cascade:" + Zorv::Test::numbers (rate) +
                                          ";4,300,0.6,0;5,2000,0.6,0@" + Zorv::Test::frequencyList (freqs)});
        ASSERT_EQ (responses.size(), freqs.size());
        double power = 0.0;
        for (const auto& h : responses)
            power += std::norm (h) / double (responses.size());

        for (const double noiseDb : {-100.0, -60.0, -20.0})
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << noiseDb << " dB");
            const int from = TapeEchoHost::settleSamples (rate), count = 2 * int (rate);
            const auto silence =
                TapeEchoHost::makeAudio (2, from + count, rate, [] (int, int) { return 0.0f; });
            TapeEchoHost::Options options;
            options.sampleRate = rate;
            options.settings = Settings{{"Noise", noiseDb}, {"Feedback", 0.0}, {"Mod", 0.0}};
            const auto out = TapeEchoHost::render (silence, options);
            // Example at -20 dB: 0.1 / sqrt 3 = 0.0577, times sqrt(power).
            const double expected = std::pow (10.0, noiseDb / 20.0) / std::sqrt (3.0) * std::sqrt (power);
            for (int channel = 0; channel < 2; ++channel)
                EXPECT_NEAR (db (rms (out.audio, channel, from, count)), db (expected), 0.3);
            // The same noise in both channels.
            for (int i = from; i < from + 1000; ++i)
                ASSERT_EQ (out.audio.samples.getSample (0, i), out.audio.samples.getSample (1, i));
        }
    }
}

// Every instance starts its generator from the same seeds.
TEST (TapeEchoOutput, FreshInstancesGiveTheSameOutputBitForBit)
{
    const double rate = 48000.0;
    const auto in = TapeEchoHost::noise (0.3, 2 * int (rate), rate, 9);
    TapeEchoHost::Options options;
    options.settings = Settings{{"Noise", -30.0}, {"Feedback", 90.0}, {"Time_Left", 123.0}, {"Link", 0.0}};
    const auto first = TapeEchoHost::render (in, options);
    // A second render with identical input and settings; any state left between instances would
    // show as a mismatch below.
    const auto second = TapeEchoHost::render (in, options);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < in.samples.getNumSamples(); ++i)
            ASSERT_EQ (first.audio.samples.getSample (channel, i),
                       second.audio.samples.getSample (channel, i))
                << channel << " " << i;
}

// Filter corners and Qs, plus an oversampling exponent: the DSP runs at the rate times
// 2^oversampling.
struct FilterCase
{
    double hpf, qHp, lpf, qLp;
    int oversampling;
};

class EchoFilters : public testing::TestWithParam<std::tuple<double, FilterCase>>
{
};

// The echo of a quiet sine is the sine through the high-pass and the low-pass
// at the DSP rate: its gain matches scipy's response of the cookbook sections.
TEST_P (EchoFilters, EchoGainFollowsTheCookbookSections)
{
    const auto [rate, c] = GetParam();
    // E.g. 44100 Hz with exponent 3 gives 352800 Hz; the reference is computed at this rate.
    const double dspRate = rate * (1 << c.oversampling);
    const std::vector<double> freqs = {60, 150, 400, 1000, 2500, 5000, 9000, 14000};
    const auto responses = Zorv::Test::filterReference (
        {"cascade:" + Zorv::Test::numbers (dspRate) + ";4," + Zorv::Test::numbers (c.hpf, c.qHp) + ",0;5," +
         Zorv::Test::numbers (c.lpf, c.qLp) + ",0@" + Zorv::Test::frequencyList (freqs)});
    ASSERT_EQ (responses.size(), freqs.size());
    const int from = TapeEchoHost::settleSamples (rate), count = int (rate) / 4;
    for (size_t k = 0; k < freqs.size(); ++k)
    {
        SCOPED_TRACE (freqs[k]);
        const auto in = TapeEchoHost::sine (0.1, freqs[k], from + count, rate);
        TapeEchoHost::Options options;
        options.sampleRate = rate;
        // Modulation, soft clip and feedback are off, so the measured output is one filtered echo.
        // Mix stays unset, so it is fully wet.
        options.settings =
            Settings{{"Mod", 0.0},        {"Softclip", 0.0}, {"Feedback", 0.0},
                     {"Time_Left", 20.0}, {"HPF", c.hpf},    {"Q_HP", c.qHp},
                     {"LPF", c.lpf},      {"Q_LP", c.qLp},   {"Oversampling", double (c.oversampling)}};
        const auto out = TapeEchoHost::render (in, options);
        const double expected = db (std::abs (responses[k]));
        // 0.05 dB at the host rate and 0.1 dB when oversampled, widened to 0.5 dB where the
        // reference falls below -40 dB.
        const double tolerance = expected > -40.0 ? (c.oversampling > 0 ? 0.1 : 0.05) : 0.5;
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_NEAR (db (rms (out.audio, channel, from, count) / (0.1 / std::sqrt (2.0))), expected,
                         tolerance);
    }
}

// Two rates times five cases gives ten instances, named e.g. "Hp300Lp2000Os0At44100".
INSTANTIATE_TEST_SUITE_P (TapeEcho, EchoFilters,
                          testing::Combine (testing::Values (44100.0, 48000.0),
                                            testing::Values (FilterCase{300, 0.6, 2000, 0.6, 0},
                                                             FilterCase{100, 2.0, 5000, 0.5, 0},
                                                             FilterCase{1000, 1.0, 8000, 2.0, 0},
                                                             FilterCase{300, 0.6, 2000, 0.6, 1},
                                                             FilterCase{50, 1.5, 12000, 0.7, 3})),
                          [] (const auto& info)
                          {
                              const auto& c = std::get<1> (info.param);
                              return "Hp" + std::to_string (int (c.hpf)) + "Lp" +
                                     std::to_string (int (c.lpf)) + "Os" + std::to_string (c.oversampling) +
                                     "At" + std::to_string (int (std::get<0> (info.param)));
                          });
} // namespace
