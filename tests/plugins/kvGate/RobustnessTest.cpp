#include "GateHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

using GateHost::Settings;

namespace
{
struct RobustnessCase
{
    const char* mode;
    bool dualBand;
    bool listen;
};

void PrintTo (const RobustnessCase& c, std::ostream* os)
{
    *os << c.mode << (c.dualBand ? ", dual band" : "") << (c.listen ? ", SC Listen" : "");
}

class GateRobustness : public testing::TestWithParam<RobustnessCase>
{
};
} // namespace

// NaN, infinities, the largest floats and denormals on the input and on the
// side chain: the output stays finite, and once a plain tone follows, the gate
// opens on it as usual, since no filter keeps an overflow in its history (the
// side-chain high-pass at 200 Hz lets the ringing of the huge samples die
// away within the silence before the tone).
TEST_P (GateRobustness, BadSamplesNeverLeaveTheGateStuck)
{
    const auto c = GetParam();
    const double rate = 48000.0;
    const int length = int (rate), toneAt = int (0.5 * rate), measured = 4800;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float bad[] = {nan, inf, -inf, 3.0e38f, -3.4e38f, 1e-40f, 3.0e38f, 3.0e38f};
    const auto badOrTone = [&] (int i)
    {
        if (i < toneAt)
            return (i / 97) % 3 == 0 ? bad[(i / 7) % 8] : float (std::sin (0.1 * i));
        return float (GateHost::amplitude (-10.0) * std::sin (2.0 * M_PI * 1000.0 * i / rate));
    };
    const auto in = GateHost::makeAudio (2, length, rate, [&] (int, int i) { return badOrTone (i); });
    const auto sideChain =
        GateHost::makeAudio (1, length, rate, [&] (int, int i) { return badOrTone (i + 13); });

    GateHost::Options options;
    options.settings = Settings{{"Threshold", -30.0},
                                {"Range", -40.0},
                                {"Hold", 10.0},
                                {"Release", 10.0},
                                {"Lookahead", 2.0},
                                {"SC_HPF", 200.0},
                                {"Dual_Band", c.dualBand ? 1.0 : 0.0},
                                {"SC_Listen", c.listen ? 1.0 : 0.0},
                                {std::string ("rb:Side_Chain:") + c.mode, 1.0}};
    options.sideChain = &sideChain;
    const auto out = GateHost::render (in, options);
    ASSERT_EQ (out.audio.samples.getNumSamples(), length);
    for (int channel = 0; channel < 2; ++channel)
    {
        for (int i = 0; i < length; ++i)
            ASSERT_TRUE (std::isfinite (out.audio.samples.getSample (channel, i))) << i;
        // The tone is on the input and the side chain alike: every mode but
        // "Ignore" opens on it, and listening plays it through the filters.
        const double expected = std::string (c.mode) == "Ignore" && !c.listen ? -40.0 : 0.0;
        EXPECT_NEAR (
            GateHost::windowGainDb (in, out.audio, channel, length - measured, measured, out.latency),
            expected, 0.1);
    }
}

INSTANTIATE_TEST_SUITE_P (
    Modes, GateRobustness,
    testing::Values (RobustnessCase{"Internal", false, false}, RobustnessCase{"Internal", true, false},
                     RobustnessCase{"External", false, false}, RobustnessCase{"External", true, false},
                     RobustnessCase{"Ignore", false, false}, RobustnessCase{"Ignore", true, false},
                     RobustnessCase{"Internal", false, true}, RobustnessCase{"External", false, true}),
    [] (const auto& info)
    {
        return std::string (info.param.mode) + (info.param.dualBand ? "_DualBand" : "") +
               (info.param.listen ? "_Listen" : "");
    });
