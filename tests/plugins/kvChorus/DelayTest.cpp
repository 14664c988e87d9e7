#include "ChorusHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using namespace ChorusHost;

constexpr double pi = 3.14159265358979323846;

int converterLatency (int oversampling)
{
    return oversampling == 0 ? 0 : 23;
}

struct RateCase
{
    double rate;
    int oversampling;
};

const RateCase rateCases[] = {{44100.0, 0}, {48000.0, 0}, {44100.0, 1}, {48000.0, 2}, {48000.0, 3}};

std::string describe (const RateCase& c)
{
    return std::to_string (int (c.rate)) + " Hz, oversampling " + std::to_string (c.oversampling);
}

// With no depth the modulated delay holds one sample and the base delay's read
// distance, int(ms x 0.001 x rate), delays by one less: a click arrives
// exactly int(ms x rate / 1000) samples later (at the DSP rate; with
// oversampling that is the same time in host samples, after the converter).
// The times lie clear of whole samples at both rates.
TEST (ChorusDelay, WithNoDepthAClickArrivesAtTheBaseDelay)
{
    for (const auto& rc : rateCases)
        for (double ms : {0.0, 2.51, 10.3, 37.7, 99.9})
        {
            SCOPED_TRACE (describe (rc) + ", " + std::to_string (ms) + " ms");
            const int at = int (settleSeconds * rc.rate);
            const int length = at + int (0.2 * rc.rate);
            const auto in =
                makeAudio (2, length, rc.rate, [=] (int, int i) { return i == at ? 1.0f : 0.0f; });
            Options options;
            options.sampleRate = rc.rate;
            options.settings =
                wetOnly ({{"Depth", 0.0}, {"Delay", ms}, {"Oversampling", double (rc.oversampling)}});
            const auto out = render (in, options);
            ASSERT_EQ (out.latency, converterLatency (rc.oversampling));
            const double samples = ms * rc.rate / 1000.0;
            for (int c = 0; c < 2; ++c)
            {
                int peak = 0;
                for (int i = 0; i < length; ++i)
                    if (std::fabs (out.audio.samples.getSample (c, i)) >
                        std::fabs (out.audio.samples.getSample (c, peak)))
                        peak = i;
                // The modulated delay's one sample and the base delay's one
                // less than its read distance add up to the read distance.
                if (rc.oversampling == 0)
                    EXPECT_EQ (peak - at, std::max (1, int (std::floor (samples)))) << "channel " << c;
                else
                    EXPECT_NEAR (peak - at - out.latency, samples, 1.0) << "channel " << c;
            }
        }
}

// The least-squares fit d(t) = offset + b sin(w t) + c cos(w t) at a known w.
struct SineFit
{
    double offset, amplitude, phase;
};

SineFit fitSine (const std::vector<double>& t, const std::vector<double>& d, double w)
{
    double m[3][3] = {}, v[3] = {};
    for (std::size_t i = 0; i < t.size(); ++i)
    {
        const double basis[3] = {1.0, std::sin (w * t[i]), std::cos (w * t[i])};
        for (int r = 0; r < 3; ++r)
        {
            v[r] += basis[r] * d[i];
            for (int k = 0; k < 3; ++k)
                m[r][k] += basis[r] * basis[k];
        }
    }
    const auto det = [] (const double a[3][3])
    {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
               a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    double x[3];
    for (int k = 0; k < 3; ++k) // Cramer's rule
    {
        double a[3][3];
        for (int r = 0; r < 3; ++r)
            for (int j = 0; j < 3; ++j)
                a[r][j] = j == k ? v[r] : m[r][j];
        x[k] = det (a) / det (m);
    }
    return {x[0], std::hypot (x[1], x[2]), std::atan2 (x[2], x[1])};
}

// Mean spacing of the upward crossings of level, linearly interpolated.
double crossingPeriod (const std::vector<double>& t, const std::vector<double>& d, double level)
{
    std::vector<double> crossings;
    for (std::size_t i = 1; i < d.size(); ++i)
        if (d[i - 1] < level && d[i] >= level)
            crossings.push_back (t[i - 1] + (t[i] - t[i - 1]) * (level - d[i - 1]) / (d[i] - d[i - 1]));
    if (crossings.size() < 2)
        return 0.0;
    return (crossings.back() - crossings.front()) / double (crossings.size() - 1);
}

struct SwingCase
{
    double rateHz, depthPercent, phaseDegrees;
};

// Each channel's modulated delay, tracked click by click through a click
// train behind the base delay, follows (1 + sin(2 pi f t + phase)) x depth with depth = "Depth" x 90 /
// 2000000 / "Rate" seconds: from 0 to twice the depth, with the LFO's period,
// the right channel ahead by "Mod phase".
TEST (ChorusDelay, TheWetDelaySwingsOverTheRangePeriodAndOffsetItsSettingsGive)
{
    const SwingCase swings[] = {{2.0, 50.0, 90.0}, {5.0, 20.0, 180.0}, {0.5, 10.0, 45.0}, {1.0, 100.0, 0.0}};
    for (const auto& rc : rateCases)
        for (const auto& s : swings)
        {
            SCOPED_TRACE (describe (rc) + ", " + std::to_string (s.rateHz) + " Hz, " +
                          std::to_string (s.depthPercent) + " %, " + std::to_string (s.phaseDegrees) +
                          " deg");
            const double depth = s.depthPercent * 90.0 / 2000000.0 / s.rateHz * rc.rate; // samples
            const int length = int ((settleSeconds + 2.6 / s.rateHz) * rc.rate);
            Options options;
            options.sampleRate = rc.rate;
            options.settings = wetOnly ({{"Rate", s.rateHz},
                                         {"Depth", s.depthPercent},
                                         {"Mod_phase", s.phaseDegrees},
                                         {"Delay", 10.0},
                                         {"Oversampling", double (rc.oversampling)}});
            const auto clicks = clickTrain (length, rc.rate);
            const auto out = render (clicks, options);
            ASSERT_EQ (out.latency, converterLatency (rc.oversampling));
            // The same path with no depth holds the modulated delay at one DSP
            // sample: where the clicks arrive then is the fixed part of the
            // delay (the 10 ms base delay, the converter, the low-pass), and
            // what the modulation adds is measured against it.
            options.settings.push_back ({"Depth", 0.0});
            const auto still = render (clicks, options);
            const double dspSample = 1.0 / (1 << rc.oversampling);
            const double base = 0.01 * rc.rate;
            const int halfWidth = rc.oversampling == 0 ? 6 : 24;
            std::array<DelayTrack, 2> settled;
            std::array<SineFit, 2> fits;
            for (int c = 0; c < 2; ++c)
            {
                SCOPED_TRACE (c == 0 ? "left" : "right");
                const auto fixedTrack = trackDelay (still.audio, c, base, halfWidth);
                ASSERT_FALSE (fixedTrack.delay.empty());
                const double fixed = fixedTrack.delay.back() + base - dspSample;
                const auto track = trackDelay (out.audio, c, fixed, halfWidth);
                for (std::size_t k = 0; k < track.time.size(); ++k)
                    if (track.time[k] >= settleSeconds)
                    {
                        settled[c].time.push_back (track.time[k]);
                        settled[c].delay.push_back (track.delay[k]);
                    }
                const auto& [t, d] = settled[c];
                ASSERT_GT (t.size(), 100u);
                // The fit leaves out the bottom of the swing, where the delay
                // stays at one DSP sample.
                DelayTrack above;
                for (std::size_t k = 0; k < t.size(); ++k)
                    if (d[k] > 0.1 * depth + 1.0)
                    {
                        above.time.push_back (t[k]);
                        above.delay.push_back (d[k]);
                    }
                const auto& fit = fits[c] = fitSine (above.time, above.delay, 2.0 * pi * s.rateHz);
                EXPECT_NEAR (fit.offset, depth, 0.003 * depth + 0.05);
                EXPECT_NEAR (fit.amplitude, depth, 0.003 * depth + 0.05);
                const auto [lowest, highest] = std::minmax_element (d.begin(), d.end());
                EXPECT_NEAR (*lowest, dspSample, 0.005 * depth + 0.1);
                EXPECT_NEAR (*highest, 2.0 * depth, 0.005 * depth + 0.1);
                EXPECT_NEAR (crossingPeriod (t, d, depth), 1.0 / s.rateHz, 0.002 / s.rateHz);
            }
            const auto& left = fits[0];
            const auto& right = fits[1];
            const double lead =
                std::remainder (right.phase - left.phase - s.phaseDegrees * pi / 180.0, 2.0 * pi);
            EXPECT_NEAR (lead, 0.0, 1.5 * pi / 180.0);
        }
}
} // namespace

namespace
{
// At 192 kHz with 8x oversampling the chorus runs at 1.536 MHz, where 100 %
// depth at 0.1 Hz swings the modulated delay over its whole ring and the base
// delay's 100 ms fill its own. Noise through the longest swing (its top 2.5 s
// in) comes out finite and as loud as through the same path with no depth.
TEST (ChorusDelay, TheLongestDelaysAt1536kHzStayInsideTheLines)
{
    const double rate = 192000.0;
    const int length = int (4.0 * rate);
    const auto in = noise (0.5, length, rate, 23);
    Options options;
    options.sampleRate = rate;
    options.blockSize = 2048;
    options.settings = wetOnly ({{"Rate", 0.1}, {"Delay", 100.0}, {"Oversampling", 3}});
    options.settings.push_back ({"Depth", 0.0});
    const auto still = render (in, options);
    options.settings.back().value = 100.0;
    const auto out = render (in, options);
    ASSERT_EQ (out.audio.samples.getNumSamples(), length);
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < length; ++i)
            ASSERT_TRUE (std::isfinite (out.audio.samples.getSample (c, i)))
                << "channel " << c << ", sample " << i;
        const int from = int (2.0 * rate), count = int (1.5 * rate);
        EXPECT_NEAR (gainDb (in, out.audio, c, from, count), gainDb (in, still.audio, c, from, count), 0.5)
            << "channel " << c;
    }
}
} // namespace
