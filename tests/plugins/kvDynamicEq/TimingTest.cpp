#include "DynamicEqHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using DynamicEqHost::knob;
using DynamicEqHost::Settings;

namespace
{
// The band's signal is a quarter-rate tone through a band-pass of Q 0.5 at
// the tone's frequency, so from two samples after a level step on the output
// is the input times the side chain's gain 1 / (1 + s): the smoothing state s
// can be read off every sample. Threshold 0 dB and ratio 20 put a band signal
// of 0.5 in the knee, whose target is the constant ratioFactor / knee, and
// 0.01 below it, where the target is 0.
constexpr double loud = 0.5, quiet = 0.01;
constexpr int stepAt = 4000;

struct Trace
{
    std::vector<double> state; // s per sample of channel 0, from the step on
    double before = 0.0;       // s just before the step
};

Trace stateTrace (const DynamicEqHost::Rendered& out, const Zorv::Host::Audio& in)
{
    Trace t;
    const auto s = [&] (int i)
    { return in.samples.getSample (0, i) / double (out.audio.samples.getSample (0, i)) - 1.0; };
    t.before = s (stepAt - 1);
    for (int i = stepAt + 2; i < in.samples.getNumSamples(); ++i)
        t.state.push_back (s (i));
    return t;
}

// The time of the side chain's one-pole smoothing, coefficient
// exp(-2200 / (rate x ms)), from the slope of ln(distance to the target) over
// the samples where that distance lies below `upper` and well above the
// rounding of the state read off the output (about 1e-7).
double smoothingMs (const std::vector<double>& distance, double upper, double rate)
{
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < distance.size(); ++i)
        if (distance[i] < upper && distance[i] > 1e-5)
        {
            const double x = double (i), y = std::log (distance[i]);
            n += 1;
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
        }
    EXPECT_GE (n, 2) << "too few samples to fit";
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    return -2200.0 / (rate * slope);
}

Settings bandSettings (int band, double rate, const Settings& timing)
{
    Settings settings{{knob (band, "Freq"), rate / 4.0},
                      {knob (band, "Q"), 0.5},
                      {knob (band, "Thresh"), 0.0},
                      {knob (band, "Ratio"), 20.0}};
    DynamicEqHost::silenceOtherBands (settings, band);
    settings.insert (settings.end(), timing.begin(), timing.end());
    return settings;
}

struct Times
{
    double attackMs, releaseMs;
};

// Measures the attack on a step from quiet to loud and the release on one from
// loud to quiet. The release is read once the peak sensor's own 20 ms fall has
// taken the band signal below the knee, from where the target is 0 and s
// decays by the release coefficient alone.
Times measure (int band, double rate, const Settings& timing,
               const std::vector<Zorv::Host::TimedSetting>& timed = {})
{
    DynamicEqHost::Options options;
    options.sampleRate = rate;
    options.settings = bandSettings (band, rate, timing);
    options.timedSettings = timed;
    const int length = stepAt + int (rate / 5);

    const auto rising = DynamicEqHost::quarterRateTone (rate, quiet, quiet, length, stepAt, loud / quiet);
    const auto attack = stateTrace (DynamicEqHost::render (rising, options), rising);
    EXPECT_EQ (attack.before, 0.0);
    std::vector<double> distance;
    for (double s : attack.state)
        distance.push_back (attack.state.back() - s);

    const auto falling = DynamicEqHost::quarterRateTone (rate, loud, loud, length, stepAt, quiet / loud);
    const auto release = stateTrace (DynamicEqHost::render (falling, options), falling);
    EXPECT_NEAR (release.before, attack.state.back(), 1e-5); // both settled on the knee's target
    EXPECT_LT (release.state.back(), 1e-6);

    return {smoothingMs (distance, 0.9 * attack.state.back(), rate),
            smoothingMs (release.state, 0.5 * release.before, rate)};
}

std::string where (int band, double rate)
{
    return DynamicEqHost::bands[size_t (band)] + " at " + std::to_string (rate / 4.0) + " Hz, rate " +
           std::to_string (rate);
}
} // namespace

// "Relative" times are multiples of the band's period; the release is never
// faster than the attack (the last case asks for one period of release against
// four of attack).
TEST (DynamicEqTiming, RelativeTimesAreMultiplesOfTheBandsPeriod)
{
    struct Multiples
    {
        double attack, release;
    };
    for (double rate : {44100.0, 48000.0, 32000.0})
        for (int band = 0; band < 4; ++band)
            for (const auto m : {Multiples{0.25, 1}, Multiples{1, 4}, Multiples{4, 16}, Multiples{4, 1}})
            {
                SCOPED_TRACE (where (band, rate) + ", multiples " + std::to_string (m.attack) + " and " +
                              std::to_string (m.release));
                const double periodMs = 1000.0 / (rate / 4.0);
                const auto t =
                    measure (band, rate, {{"Relative_Att", m.attack}, {"Relative_Rel", m.release}});
                EXPECT_NEAR (t.attackMs, m.attack * periodMs, 0.005 * m.attack * periodMs);
                const double releaseMs = std::max (m.release, m.attack) * periodMs;
                EXPECT_NEAR (t.releaseMs, releaseMs, 0.005 * releaseMs);
            }
}

TEST (DynamicEqTiming, VariableTimesFollowTheBandsKnobs)
{
    for (double rate : {44100.0, 48000.0})
        for (int band = 0; band < 4; ++band)
            for (const auto ms : {Times{0.05, 0.5}, Times{0.2, 3.0}})
            {
                SCOPED_TRACE (where (band, rate) + ", " + std::to_string (ms.attackMs) + " ms and " +
                              std::to_string (ms.releaseMs) + " ms");
                const auto t = measure (band, rate,
                                        {{"rb:Att/Rel:Variable", 1.0},
                                         {knob (band, "Attack"), ms.attackMs},
                                         {knob (band, "Release"), ms.releaseMs}});
                EXPECT_NEAR (t.attackMs, ms.attackMs, 0.005 * ms.attackMs);
                EXPECT_NEAR (t.releaseMs, ms.releaseMs, 0.005 * ms.releaseMs);
            }
}

// "Variable" times are the knobs' whatever "Relative" computed before: a band
// switched there renders as one that was never relative, and as the state it
// saves when restored. Each band compresses loud noise, with times unlike any
// band's relative ones; the silence before the noise leaves every side chain
// at rest while the modes change, so the renders agree bit for bit.
TEST (DynamicEqTiming, SwitchingToVariableUsesTheKnobsTimes)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512, silentBlocks = 4, switchAt = 2;
    Settings settings{{"Relative_Att", 4.0}, {"Relative_Rel", 16.0}};
    for (int band = 0; band < 4; ++band)
        settings.insert (settings.end(), {{knob (band, "Thresh"), -30.0},
                                          {knob (band, "Ratio"), 20.0},
                                          {knob (band, "Attack"), 1.3},
                                          {knob (band, "Release"), 7.0}});
    const auto noise = DynamicEqHost::noise (0.5, 40 * blockSize, rate, 3);
    const auto input = DynamicEqHost::makeAudio (
        2, noise.samples.getNumSamples(), rate,
        [&] (int c, int i) { return i < silentBlocks * blockSize ? 0.0f : noise.samples.getSample (c, i); });

    Zorv::Host::RenderSettings switched;
    switched.sampleRate = rate;
    switched.blockSize = blockSize;
    switched.settings = settings;
    switched.timedSettings = {{switchAt, {"rb:Att/Rel:Variable", 1.0}},
                              {switchAt, {"rb:Att/Rel:Relative", 0.0}}};
    auto switcher = DynamicEqHost::load();
    ASSERT_NE (switcher, nullptr);
    juce::String error;
    const auto fromRelative = Zorv::Host::render (*switcher, input, nullptr, switched, error);
    ASSERT_TRUE (fromRelative.has_value()) << error;

    DynamicEqHost::Options variable;
    variable.sampleRate = rate;
    variable.blockSize = blockSize;
    variable.settings =
        DynamicEqHost::plus (settings, {{"rb:Att/Rel:Variable", 1.0}, {"rb:Att/Rel:Relative", 0.0}});
    const auto fresh = DynamicEqHost::render (input, variable);
    {
        SCOPED_TRACE ("switched from Relative against a fresh instance in Variable");
        DynamicEqHost::expectSameSamples (fresh.audio.samples, fromRelative->samples);
    }

    auto restored = DynamicEqHost::load();
    ASSERT_NE (restored, nullptr);
    restored->setState (switcher->getState());
    Zorv::Host::RenderSettings plain;
    plain.sampleRate = rate;
    plain.blockSize = blockSize;
    const auto fromState = Zorv::Host::render (*restored, input, nullptr, plain, error);
    ASSERT_TRUE (fromState.has_value()) << error;
    SCOPED_TRACE ("switched from Relative against its saved state restored");
    DynamicEqHost::expectSameSamples (fromState->samples, fromRelative->samples);
}
