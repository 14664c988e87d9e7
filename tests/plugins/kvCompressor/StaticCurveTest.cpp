#include "CompressorHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

using CompressorHost::rate;
using CompressorHost::Settings;

namespace
{
constexpr double thresholdDb = -20.0;
constexpr double ratio = 4.0;

// The static curves, written from their definitions in double precision.
double dbDomainGainDb (double levelDb, double kneeDb)
{
    const double d = levelDb - thresholdDb, h = 0.5 * kneeDb;
    double y;
    if (d > h)
        y = thresholdDb + d / ratio;
    else if (d < -h)
        y = levelDb;
    else
        y = levelDb + (1.0 / ratio - 1.0) * (d + h) * (d + h) / (2.0 * kneeDb);
    return y - levelDb;
}

double linearDomainGainDb (double levelDb, double kneeDb)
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
    return -20.0 * std::log10 (1.0 + r);
}

struct Curve
{
    bool linear;
    double kneeDb;
};

std::string curveName (const testing::TestParamInfo<Curve>& info)
{
    return std::string (info.param.linear ? "Linear" : "Db") +
           (info.param.kneeDb > 0 ? "WithKnee" : "HardKnee");
}

void PrintTo (const Curve& c, std::ostream* os)
{
    *os << (c.linear ? "linear" : "dB") << " domain, knee " << c.kneeDb << " dB";
}

class CompressorStaticCurve : public testing::TestWithParam<Curve>
{
};
} // namespace

// Steady 1 kHz sines through the RMS detector, whose 10 ms window holds ten
// whole periods and so reads the sine's amplitude: the gain after settling
// must follow the curve. The levels avoid the linear curve's steps at the
// knee's bounds (-32 dB with knee, -20 dB).
TEST_P (CompressorStaticCurve, SettledGainFollowsTheCurveWithinFiveHundredthsOfADb)
{
    const auto curve = GetParam();
    const int length = int (rate / 2);
    const int measured = 4800; // 100 periods at the end
    for (double levelDb : {-40.0, -33.0, -30.5, -27.0, -23.0, -21.0, -19.0, -17.0, -14.0, -10.0, -5.0, 0.0})
    {
        SCOPED_TRACE (levelDb);
        CompressorHost::Options options;
        options.sampleRate = rate;
        options.settings = Settings{
            {"Threshold", thresholdDb}, {"Ratio", ratio},   {"Knee", curve.kneeDb}, {"Attack", 0.1},
            {"Release", 10.0},          {"RMS_Time", 10.0}, {"Softclip", 0.0},      {"rb:Sensor:RMS", 1.0}};
        if (curve.linear)
            options.settings.push_back ({"rb:Domain:Linear", 1.0});

        const auto in = CompressorHost::sine (std::pow (10.0, levelDb / 20.0), 1000.0, length, rate);
        const auto out = CompressorHost::render (in, options);
        ASSERT_EQ (out.audio.samples.getNumSamples(), length);
        const double expected = curve.linear ? linearDomainGainDb (levelDb, curve.kneeDb)
                                             : dbDomainGainDb (levelDb, curve.kneeDb);
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_NEAR (CompressorHost::gainDb (in, out.audio, channel, length - measured, measured),
                         expected, 0.05);
    }
}

INSTANTIATE_TEST_SUITE_P (BothDomains, CompressorStaticCurve,
                          testing::Values (Curve{false, 0.0}, Curve{false, 12.0}, Curve{true, 0.0},
                                           Curve{true, 12.0}),
                          curveName);

// The default settings (threshold 0 dB, 2:1, 12 dB knee, peak detection):
// a full-scale sine sits inside the knee and loses a little less than the
// 0.75 dB the knee gives at the threshold, since the peak envelope dips between
// peaks; -20 dB lies below the knee; DC never reaches the detector through the
// side-chain high-pass.
TEST (CompressorDefaultSettings, FullScaleSineInTheKneeQuietSineAndDcUntouched)
{
    const int length = 48000, measured = 4800;
    CompressorHost::Options options;
    options.settings = Settings{{"Softclip", 0.0}};

    const auto fullScale = CompressorHost::sine (1.0, 1000.0, length, rate);
    const double reduction = -CompressorHost::gainDb (
        fullScale, CompressorHost::render (fullScale, options).audio, 0, length - measured, measured);
    EXPECT_GT (reduction, 0.6);
    EXPECT_LT (reduction, 0.75);

    const auto quiet = CompressorHost::sine (0.1, 1000.0, length, rate);
    EXPECT_EQ (CompressorHost::gainDb (quiet, CompressorHost::render (quiet, options).audio, 0, 0, length),
               0.0);

    const auto dc = CompressorHost::makeAudio (2, length, rate, [] (int, int) { return 0.9f; });
    EXPECT_NEAR (CompressorHost::gainDb (dc, CompressorHost::render (dc, options).audio, 0, length - measured,
                                         measured),
                 0.0, 1e-4);
}
