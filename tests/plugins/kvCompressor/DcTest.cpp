#include "CompressorHost.h"

#include <gtest/gtest.h>

#include <string>

using CompressorHost::Settings;

namespace
{
class CompressorDcAt8x : public testing::TestWithParam<double>
{
};

std::string rateName (const testing::TestParamInfo<double>& info)
{
    return std::to_string (int (info.param)) + "Hz";
}
} // namespace

// With "FIR 8X HQ" the side chain runs at up to 768 kHz, where its 20 Hz
// high-pass must still block DC: a DC input far above the threshold reaches
// the detector only in the first few milliseconds and then passes untouched.
TEST_P (CompressorDcAt8x, DcPassesWithoutGainReductionOnceSettled)
{
    const double rate = GetParam();
    const int length = int (1.5 * rate), measured = int (0.25 * rate);
    CompressorHost::Options options;
    options.sampleRate = rate;
    options.settings =
        Settings{{"Oversampling", 3.0}, {"Threshold", -40.0}, {"SC_HPF", 20.0}, {"Softclip", 0.0}};
    const auto dc = CompressorHost::makeAudio (2, length, rate, [] (int, int) { return 0.1f; });
    const auto out = CompressorHost::render (dc, options);
    ASSERT_EQ (out.audio.samples.getNumSamples(), length);
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_NEAR (CompressorHost::gainDb (dc, out.audio, channel, length - measured, measured), 0.0, 0.05)
            << "channel " << channel;
}

INSTANTIATE_TEST_SUITE_P (HostRates, CompressorDcAt8x, testing::Values (44100.0, 48000.0, 96000.0), rateName);
