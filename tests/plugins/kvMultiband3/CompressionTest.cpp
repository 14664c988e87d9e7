#include "Multiband3Host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <ostream>
#include <string>
#include <vector>

using Multiband3Host::Settings;

namespace
{
constexpr double kneeDb = 12.0; // the side chains' fixed knee

// The linear-domain computer's settled gain for a band level, written from
// its definition in double precision: no reduction below the knee band, a
// constant one inside it, and one growing with the level from the threshold up.
double staticGain (double levelDb, double thresholdDb, double ratio)
{
    const double threshold = std::pow (10.0, thresholdDb / 20.0), knee = std::pow (10.0, kneeDb / 20.0);
    const double u = 1.0 / std::sqrt (2.0) - (ratio - 3.0) / 18.0;
    const double ratioFactor = (1.0 - 1.0 / ratio) * (1.0 / std::sqrt (2.0) - std::pow (u, 5.0));
    const double level = std::pow (10.0, levelDb / 20.0);
    double r = 0.0;
    if (level >= threshold)
        r = ratioFactor * level / threshold;
    else if (level >= threshold / knee)
        r = ratioFactor / knee;
    return 1.0 / (1.0 + r);
}

struct BandCase
{
    int band; // 0 High, 1 Mid, 2 Low
    double rate;
    int oversampling;
};

std::string bandCaseName (const testing::TestParamInfo<BandCase>& info)
{
    const auto& c = info.param;
    return std::string (Multiband3Host::bandNames[c.band]) + "_" + std::to_string (int (c.rate)) + "Hz" +
           (c.oversampling == 0 ? std::string() : "_" + std::to_string (1 << c.oversampling) + "x");
}

void PrintTo (const BandCase& c, std::ostream* os)
{
    *os << Multiband3Host::bandNames[c.band] << " band, " << c.rate << " Hz, oversampling choice "
        << c.oversampling;
}

// A signal whose band has one magnitude on every sample, so that the peak
// sensor reads the band level exactly: DC for Low; for High and Mid a tone at
// a quarter of the rate whose phase, set against the band's phase shift, puts
// every band sample 45 degrees past a quarter turn, at plus or minus the level.
struct Probe
{
    Settings crossovers;
    std::complex<double> band; // the band's response at the probe frequency (1 for DC)
    double frequency;
};

Probe probeFor (int band, double rate)
{
    if (band == 2)
        return {{}, 1.0, 0.0};
    const double quarter = rate / 4.0;
    if (band == 0) // High: the default 4 kHz crossover's high-pass
        return {{}, Multiband3Host::onePoleReference ({{3, 4000}}, rate, {quarter})[0].at (0), quarter};
    // Mid with Hi Xover at the top: the 20 kHz low-pass, then the 200 Hz high-pass.
    const auto h = Multiband3Host::onePoleReference ({{1, 20000}, {3, 200}}, rate, {quarter});
    return {{{"Hi_Xover", 20000}}, h[0].at (0) * h[1].at (0), quarter};
}

Zorv::Host::Audio probeSignal (const Probe& probe, double bandLevel, int length, double rate)
{
    if (probe.frequency == 0.0)
        return Multiband3Host::makeAudio (2, length, rate, [=] (int, int) { return float (bandLevel); });
    const double amplitude = bandLevel * std::sqrt (2.0) / std::abs (probe.band);
    const double phase = M_PI / 4.0 - std::arg (probe.band);
    return Multiband3Host::makeAudio (
        2, length, rate, [=] (int, int i) { return float (amplitude * std::sin (M_PI / 2.0 * i + phase)); });
}

double rms (const Zorv::Host::Audio& a, int channel, int start, int count)
{
    double squares = 0.0;
    for (int i = start; i < start + count; ++i)
        squares += std::pow (a.samples.getSample (channel, i), 2.0);
    return std::sqrt (squares / count);
}

class Multiband3StaticCurve : public testing::TestWithParam<BandCase>
{
};
} // namespace

// The soloed band alone is heard; once the side chain has settled its output
// level is the band level times the static curve's gain. The levels avoid the
// curve's steps at the knee band's bounds; the short release lets the
// overshoot of the band's onset die away.
TEST_P (Multiband3StaticCurve, SoloedBandFollowsTheCurveWithinFiveHundredthsOfADb)
{
    const auto c = GetParam();
    const auto probe = probeFor (c.band, c.rate);
    const int length = int (c.rate / 5), measured = 2400;
    struct Curve
    {
        double thresholdDb, ratio;
    };
    for (const auto curve : {Curve{-20, 4}, Curve{-30, 10}, Curve{-10, 2}})
        for (double aboveThresholdDb : {-20.0, -6.0, 4.0, 10.0, 16.0})
        {
            const double levelDb = curve.thresholdDb + aboveThresholdDb;
            if (levelDb > -3.0)
                continue;
            SCOPED_TRACE ("threshold " + std::to_string (curve.thresholdDb) + " dB, ratio " +
                          std::to_string (curve.ratio) + ", band level " + std::to_string (levelDb) + " dB");
            Multiband3Host::Options options;
            options.sampleRate = c.rate;
            options.settings = probe.crossovers;
            options.settings.insert (
                options.settings.end(),
                {{"Oversampling", double (c.oversampling)},
                 {Multiband3Host::bandToggle ("Solo", c.band), 1},
                 {Multiband3Host::bandParameter (c.band, "Threshold"), curve.thresholdDb},
                 {Multiband3Host::bandParameter (c.band, "Ratio"), curve.ratio},
                 {Multiband3Host::bandParameter (c.band, "Release"), 10}});
            const double level = std::pow (10.0, levelDb / 20.0);
            const auto in = probeSignal (probe, level, length, c.rate);
            const auto out = Multiband3Host::render (in, options);
            ASSERT_EQ (out.audio.samples.getNumSamples(), length);
            const double expectedDb =
                20.0 * std::log10 (staticGain (levelDb, curve.thresholdDb, curve.ratio));
            for (int channel = 0; channel < 2; ++channel)
                EXPECT_NEAR (20.0 *
                                 std::log10 (rms (out.audio, channel, length - measured, measured) / level),
                             expectedDb, 0.05);
        }
}

INSTANTIATE_TEST_SUITE_P (BandsAndRates, Multiband3StaticCurve,
                          testing::Values (BandCase{0, 44100, 0}, BandCase{0, 48000, 0},
                                           BandCase{1, 44100, 0}, BandCase{1, 48000, 0},
                                           BandCase{2, 44100, 0}, BandCase{2, 48000, 0},
                                           BandCase{2, 44100, 1}, BandCase{2, 48000, 2},
                                           BandCase{2, 48000, 3}),
                          bandCaseName);

// Heavy compression on one band changes nothing in the others: each other
// band soloed sounds bit for bit as it does with that band at its defaults.
TEST (Multiband3Compression, CompressingOneBandLeavesTheOthersUntouched)
{
    const auto in = Multiband3Host::noise (0.9, 9600, 48000, 11);
    for (int compressed = 0; compressed < 3; ++compressed)
    {
        const Settings heavy = {{Multiband3Host::bandParameter (compressed, "Threshold"), -60},
                                {Multiband3Host::bandParameter (compressed, "Ratio"), 20},
                                {Multiband3Host::bandParameter (compressed, "Makeup"), 12}};
        for (int heard = 0; heard < 3; ++heard)
        {
            SCOPED_TRACE (std::string (Multiband3Host::bandNames[compressed]) + " compressed, " +
                          Multiband3Host::bandNames[heard] + " soloed");
            Multiband3Host::Options plain, withHeavy;
            plain.settings = {{Multiband3Host::bandToggle ("Solo", heard), 1}};
            withHeavy.settings = heavy;
            withHeavy.settings.push_back (plain.settings.front());
            const auto a = Multiband3Host::render (in, plain).audio.samples;
            const auto b = Multiband3Host::render (in, withHeavy).audio.samples;
            ASSERT_EQ (a.getNumSamples(), in.samples.getNumSamples());
            ASSERT_EQ (b.getNumSamples(), in.samples.getNumSamples());
            int differing = 0;
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < a.getNumSamples(); ++i)
                    differing += a.getSample (channel, i) != b.getSample (channel, i);
            if (heard == compressed)
                EXPECT_GT (differing, a.getNumSamples()); // the control: the band itself is compressed
            else
                EXPECT_EQ (differing, 0);
        }
    }
}
