#include "EqualizerHost.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace EqualizerHost;

namespace
{
// One setting of the high- and low-pass groups. The bands stay at their
// defaults, 0 dB each, which is the identity.
struct Filter
{
    int order; // the "Order" option: 0 "Off" to 4 "4th Order"
    double freq, q;
};

struct OrderCase
{
    std::string name;
    Filter hpf, lpf;
};

// The stages an order gives: from the second order on a cookbook section with
// the group's Q, at the fourth a second one with Q 0.707; odd orders add the
// one-pole (not prewarped) of the same cut-off.
void addStages (std::vector<std::string>& chain, const Filter& f, int shape, const std::string& onePoleKind)
{
    if (f.order >= 2)
        chain.push_back (section (shape, f.freq, 0, f.q));
    if (f.order == 4)
        chain.push_back (section (shape, f.freq, 0, 0.707));
    if (f.order % 2 != 0)
        chain.push_back (onePole (onePoleKind, f.freq));
}

std::vector<OrderCase> orderCases()
{
    std::vector<OrderCase> cases;
    const std::string orderNames[5]{"Off", "1st", "2nd", "3rd", "4th"};
    for (int order = 1; order <= 4; ++order)
        for (double q : {0.71, 2.0})
        {
            const std::string qName = q == 2.0 ? "Q2" : "DefaultQ";
            cases.push_back ({"HPF" + orderNames[order] + qName, {order, 150, q}, {0, 20000, 0.71}});
            cases.push_back ({"LPF" + orderNames[order] + qName, {0, 20, 0.71}, {order, 4000, q}});
        }
    // Crossed over: the high-pass above the low-pass, both still in series.
    cases.push_back ({"HPF4thAboveLPF3rd", {4, 3000, 1.2}, {3, 1000, 0.6}});
    cases.push_back ({"HPF3rdAndLPF2nd", {3, 60, 0.5}, {2, 12000, 4}});
    return cases;
}

struct OrderResponseCase
{
    OrderCase filters;
    RateCase rendering;
};

std::vector<OrderResponseCase> orderResponseCases()
{
    std::vector<OrderResponseCase> cases;
    for (const auto& r : {RateCase{44100, 0}, RateCase{48000, 0}, RateCase{48000, 2}})
        for (const auto& c : orderCases())
            cases.push_back ({c, r});
    return cases;
}

std::string orderCaseName (const testing::TestParamInfo<OrderResponseCase>& info)
{
    return info.param.filters.name + "_" + rateCaseName (info.param.rendering);
}

void PrintTo (const OrderResponseCase& c, std::ostream* os)
{
    *os << c.filters.name << " at ";
    PrintTo (c.rendering, os);
}

class EqualizerFilterOrder : public testing::TestWithParam<OrderResponseCase>
{
};
} // namespace

TEST_P (EqualizerFilterOrder, EachOrderIsItsSectionsAndOnePole)
{
    const auto& c = GetParam();
    const double internalRate = c.rendering.rate * (1 << c.rendering.oversampling);
    Options options;
    options.sampleRate = c.rendering.rate;
    options.settings = {
        {"Oversampling", double (c.rendering.oversampling)},
        {"HPF_Order", double (c.filters.hpf.order)},
        {knob ("HPF", "Freq"), c.filters.hpf.freq},
        {knob ("HPF", "Q"), c.filters.hpf.q},
        {"LPF_Order", double (c.filters.lpf.order)},
        {knob ("LPF", "Freq"), c.filters.lpf.freq},
        {knob ("LPF", "Q"), c.filters.lpf.q},
    };
    std::vector<std::string> chain;
    addStages (chain, c.filters.hpf, Highpass, "hp");
    addStages (chain, c.filters.lpf, Lowpass, "lp");
    const auto freqs = thirdOctaves (c.rendering.rate, {c.filters.hpf.freq, c.filters.lpf.freq});
    expectResponsesNear (measure (options, freqs), reference (internalRate, chain, freqs), freqs);
}

INSTANTIATE_TEST_SUITE_P (OrdersRatesAndOversampling, EqualizerFilterOrder,
                          testing::ValuesIn (orderResponseCases()), orderCaseName);

// At 192 kHz with 8x oversampling the filters run at 1.536 MHz, where a
// section at 20 Hz has its poles within 10^-4 of z = 1: low bands and filters
// there keep their shape, and a long run of full-scale noise stays finite and
// bounded.
TEST (EqualizerLowFrequencies, LowBandsAndFiltersAreAccurateAt8xOn192kHz)
{
    const double rate = 192000.0, internalRate = 8 * rate;
    Options options;
    options.sampleRate = rate;
    options.blockSize = 4096;
    options.settings = {
        {"Oversampling", 3},        {shapeOf (0), LowShelf},    {bandKnob (0, "Gain"), -12},
        {bandKnob (0, "Freq"), 20}, {bandKnob (0, "Q"), 0.71},  {shapeOf (1), Bell},
        {bandKnob (1, "Gain"), 15}, {bandKnob (1, "Freq"), 40}, {bandKnob (1, "Q"), 2},
        {"HPF_Order", 3},           {knob ("HPF", "Freq"), 20}, {knob ("HPF", "Q"), 1},
        {"LPF_Order", 4},           {knob ("LPF", "Freq"), 60}, {knob ("LPF", "Q"), 0.71},
    };
    const std::vector<std::string> chain{
        section (LowShelf, 20, -12, 0.71), section (Bell, 40, 15, 2),       section (Highpass, 20, 0, 1),
        section (Lowpass, 60, 0, 0.71),    section (Lowpass, 60, 0, 0.707), onePole ("hp", 20),
    };
    const std::vector<double> freqs{5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 60, 80, 100, 150, 200, 300};
    expectResponsesNear (measure (options, freqs, 2.0), reference (internalRate, chain, freqs), freqs);

    const auto in = noise (1.0, int (4 * rate), rate, 3);
    const auto out = render (in, options).audio.samples;
    ASSERT_EQ (out.getNumSamples(), in.samples.getNumSamples());
    for (int channel = 0; channel < 2; ++channel)
    {
        const float* y = out.getReadPointer (channel);
        double peak = 0.0;
        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            ASSERT_TRUE (std::isfinite (y[i])) << "sample " << i;
            peak = std::max (peak, double (std::fabs (y[i])));
        }
        // Below 60 Hz white noise of 1 carries an RMS of about 0.01; the band
        // boost and resonance raise it less than tenfold.
        EXPECT_LT (peak, 0.5) << "channel " << channel;
        EXPECT_GT (peak, 0.005) << "channel " << channel;
    }

    // The high-pass blocks DC: a step of 0.5 has died away after 0.75 s.
    const auto dc = makeAudio (2, int (rate), rate, [] (int, int) { return 0.5f; });
    const auto settled = render (dc, options).audio.samples;
    ASSERT_EQ (settled.getNumSamples(), int (rate));
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_LT (settled.getMagnitude (channel, int (0.75 * rate), int (0.25 * rate)), 1e-5f)
            << "channel " << channel;
}
