#include "CompressorHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using CompressorHost::Settings;

namespace
{

// A quarter-rate sine at 45 degrees has the same magnitude on every sample,
// so a level step reaches the detector as a clean step.
Zorv::Host::Audio steppedSine (double rate, double before, double after, int stepAt, int length)
{
    return CompressorHost::makeAudio (2, length, rate,
                                      [=] (int, int i)
                                      {
                                          const double amplitude = i < stepAt ? before : after;
                                          return float (amplitude * std::sin (M_PI / 2.0 * i + M_PI / 4.0));
                                      });
}

// Gain in dB, sample by sample, of channel 0.
std::vector<double> gainTrace (const Zorv::Host::Audio& in, const Zorv::Host::Audio& out)
{
    std::vector<double> trace ((size_t)in.samples.getNumSamples());
    for (size_t i = 0; i < trace.size(); ++i)
        trace[i] =
            20.0 *
            std::log10 (std::fabs (out.samples.getSample (0, int (i)) / in.samples.getSample (0, int (i))));
    return trace;
}

// Time in ms for the trace to go from 10 to 90 percent of its change after
// the step, the crossings interpolated between samples.
double tenToNinetyMs (const std::vector<double>& trace, int stepAt, double rate)
{
    const double start = trace[size_t (stepAt - 1)], end = trace.back();
    const auto crossing = [&] (double fraction)
    {
        const double level = start + fraction * (end - start);
        for (size_t i = size_t (stepAt); i < trace.size(); ++i)
            if ((trace[i] - level) * (end - start) >= 0.0)
                return double (i - 1) + (level - trace[i - 1]) / (trace[i] - trace[i - 1]);
        return -1.0;
    };
    return (crossing (0.9) - crossing (0.1)) * 1000.0 / rate;
}
} // namespace

struct TimingCase
{
    double ms;
    double rate; // high enough for the time to span many samples
};

// The side chain's time constants make the knob's time the 10-to-90 % time of
// the gain reduction in dB (ln 9 / 2200 of a ms per ms: 0.13 % short).
TEST (CompressorTiming, AttackTimeFollowsTheKnob)
{
    const int stepAt = 20000;
    // The short times at 192 kHz; the long ones at 48 kHz, where the 20 Hz
    // side-chain high-pass adds less rounding offset to the peak level over
    // their length.
    for (const auto c : {TimingCase{0.1, 192000.0}, TimingCase{1.0, 192000.0}, TimingCase{10.0, 48000.0},
                         TimingCase{50.0, 48000.0}})
    {
        SCOPED_TRACE (c.ms);
        CompressorHost::Options options;
        options.sampleRate = c.rate;
        // The peak sensor's instant attack passes the step unsmoothed.
        options.settings = Settings{{"Threshold", -20.0}, {"Ratio", 4.0},     {"Knee", 0.0},
                                    {"Attack", c.ms},     {"Release", 100.0}, {"Softclip", 0.0}};
        const int length = stepAt + int (c.rate * c.ms * 0.006) + 1000;
        const auto in = steppedSine (c.rate, 0.01, 1.0, stepAt, length);
        const auto out = CompressorHost::render (in, options);
        ASSERT_EQ (out.audio.samples.getNumSamples(), length);
        const auto trace = gainTrace (in, out.audio);
        EXPECT_EQ (trace[size_t (stepAt - 1)], 0.0);
        EXPECT_NEAR (trace.back(), -12.74, 0.03); // a -3 dB peak level against the hard knee
        EXPECT_NEAR (tenToNinetyMs (trace, stepAt, c.rate), c.ms, 0.02 * c.ms);
    }
}

TEST (CompressorTiming, ReleaseTimeFollowsTheKnob)
{
    const int stepAt = 40000;
    for (const auto c :
         {TimingCase{10.0, 192000.0}, TimingCase{100.0, 192000.0}, TimingCase{1000.0, 48000.0}})
    {
        SCOPED_TRACE (c.ms);
        CompressorHost::Options options;
        options.sampleRate = c.rate;
        // The RMS sensor with its shortest window drops within 1 ms, where the
        // peak sensor would add its own 20 ms release.
        options.settings =
            Settings{{"Threshold", -20.0}, {"Ratio", 4.0},    {"Knee", 0.0},          {"Attack", 0.1},
                     {"Release", c.ms},    {"Softclip", 0.0}, {"rb:Sensor:RMS", 1.0}, {"RMS_Time", 1.0}};
        const int length = stepAt + int (c.rate * c.ms * 0.006) + 1000;
        const auto in = steppedSine (c.rate, 1.0, 0.03, stepAt, length);
        const auto out = CompressorHost::render (in, options);
        ASSERT_EQ (out.audio.samples.getNumSamples(), length);
        const auto trace = gainTrace (in, out.audio);
        EXPECT_NEAR (trace[size_t (stepAt - 1)], -15.0, 0.01);
        EXPECT_NEAR (trace.back(), 0.0, 0.01);
        EXPECT_NEAR (tenToNinetyMs (trace, stepAt, c.rate), c.ms, 0.02 * c.ms);
    }
}
