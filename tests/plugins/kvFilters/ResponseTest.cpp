#include "FiltersHost.h"
#include "kvFilters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace FiltersHost;

namespace
{
constexpr int highpass = 4, lowpass = 5; // cookbook shapes

struct Filter
{
    bool on;
    int order; // 0 "first" to 3 "fourth"
    double freq;
    std::optional<double> q; // the knob left at its default when empty
};

// The host parameter of a Q knob holds the step of 0.01 nearest to the
// record's 0.707, and so does the filter a host starts with.
constexpr double hostDefaultQ = 0.71;

// The stages of one filter: the section Qs scale the Butterworth alignment's by
// q / 0.707; odd orders have the one-pole (not prewarped; the low-pass one
// averages two inputs).
void addStages (std::vector<std::string>& chain, const Filter& f, int shape, const std::string& onePoleKind)
{
    if (!f.on)
        return;
    const double q = f.q.value_or (hostDefaultQ), scale = q / 0.707;
    if (f.order == 0 || f.order == 2)
        chain.push_back (onePole (onePoleKind, f.freq));
    if (f.order == 1)
        chain.push_back (section (shape, f.freq, 0, q));
    if (f.order == 2)
        chain.push_back (section (shape, f.freq, 0, scale));
    if (f.order == 3)
    {
        chain.push_back (section (shape, f.freq, 0, scale * 0.5411961));
        chain.push_back (section (shape, f.freq, 0, scale * 1.306563));
    }
}

Settings settingsOf (const std::string& name, const Filter& f, double defaultFreq)
{
    Settings s{{name + "_on", f.on ? 1.0 : 0.0}};
    if (f.freq != defaultFreq)
        s.push_back ({name, f.freq});
    if (f.q)
        s.push_back ({"Q_" + name, *f.q});
    return plus (s, order (name, f.order));
}

struct FilterCase
{
    std::string name;
    Filter hpf, lpf;
};

std::vector<FilterCase> filterCases()
{
    std::vector<FilterCase> cases{
        // The defaults: both on, "first", at 20 Hz and 20 kHz.
        {"Defaults", {true, 0, 20, {}}, {true, 0, 20000, {}}},
        // The high-pass above the low-pass: both still in series.
        {"HPFFourthAboveLPFThird", {true, 3, 2000, 1.2}, {true, 2, 500, 0.6}},
    };
    for (int o = 0; o < 4; ++o)
    {
        const auto& n = orders[size_t (o)];
        cases.push_back ({"HPF_" + n, {true, o, 200, {}}, {false, 0, 20000, {}}});
        cases.push_back ({"HPF_" + n + "_Q1_5", {true, o, 200, 1.5}, {false, 0, 20000, {}}});
        cases.push_back ({"LPF_" + n, {false, 0, 20, {}}, {true, o, 3000, {}}});
        cases.push_back ({"LPF_" + n + "_Q0_4", {false, 0, 20, {}}, {true, o, 3000, 0.4}});
    }
    return cases;
}

struct Rendering
{
    double rate;
    int oversampling;
};

struct ResponseCase
{
    FilterCase filters;
    Rendering rendering;
};

std::vector<ResponseCase> responseCases()
{
    std::vector<ResponseCase> cases;
    for (const auto& r : {Rendering{44100, 0}, Rendering{48000, 0}, Rendering{48000, 2}})
        for (const auto& c : filterCases())
            cases.push_back ({c, r});
    return cases;
}

std::string caseName (const testing::TestParamInfo<ResponseCase>& info)
{
    const auto& r = info.param.rendering;
    return info.param.filters.name + "_" + std::to_string (int (r.rate)) + "Hz_" +
           oversamplingName (r.oversampling);
}

void PrintTo (const ResponseCase& c, std::ostream* os)
{
    *os << c.filters.name << " at " << c.rendering.rate << " Hz, oversampling choice "
        << c.rendering.oversampling;
}

Options optionsFor (const Rendering& r, const Settings& settings)
{
    Options options;
    options.sampleRate = r.rate;
    options.settings = plus ({{"Oversampling", double (r.oversampling)}}, settings);
    return options;
}

class FiltersResponse : public testing::TestWithParam<ResponseCase>
{
};

class FiltersButterworthThroughTheHost : public testing::TestWithParam<Rendering>
{
};

std::string renderingName (const testing::TestParamInfo<Rendering>& info)
{
    return std::to_string (int (info.param.rate)) + "Hz_" + oversamplingName (info.param.oversampling);
}
} // namespace

TEST_P (FiltersResponse, EachOrderIsItsOnePoleAndSections)
{
    const auto& c = GetParam();
    const double internalRate = c.rendering.rate * (1 << c.rendering.oversampling);
    const auto options = optionsFor (
        c.rendering, plus (settingsOf ("HPF", c.filters.hpf, 20), settingsOf ("LPF", c.filters.lpf, 20000)));
    std::vector<std::string> chain;
    addStages (chain, c.filters.hpf, highpass, "hp");
    addStages (chain, c.filters.lpf, lowpass, "lpavg");
    const auto freqs = thirdOctaves (c.rendering.rate, {c.filters.hpf.freq, c.filters.lpf.freq});
    expectResponsesNear (measure (options, freqs), reference (internalRate, chain, freqs), freqs);
}

INSTANTIATE_TEST_SUITE_P (OrdersRatesAndOversampling, FiltersResponse, testing::ValuesIn (responseCases()),
                          caseName);

// At the record's Q of 0.707 "second" and "fourth" are the Butterworth
// filters of their order, as scipy designs them, at every rate the DSP object
// runs at (44.1 and 48 kHz, and oversampled).
TEST (FiltersButterworth, SecondAndFourthOrderAreButterworthAtTheRecordsQ)
{
    for (const double rate : {44100.0, 48000.0, 88200.0, 384000.0})
        for (const bool highPass : {true, false})
            for (const int o : {1, 3})
            {
                const int n = o + 1;
                const double freq = highPass ? 100.0 : 5000.0;
                SCOPED_TRACE (std::to_string (rate) + " Hz, order " + std::to_string (n) +
                              (highPass ? " high-pass" : " low-pass"));
                auto dsp = std::make_unique<kvFilters>();
                (highPass ? dsp->lpfOn : dsp->hpfOn) = false;
                dsp->hpfOrder = dsp->lpfOrder = o;
                (highPass ? dsp->hpfFreq : dsp->lpfFreq) = float (freq);
                dsp->reset (float (rate));
                const int length = int (rate / 2);
                std::vector<float> y;
                for (int i = 0; i < length; ++i)
                    y.push_back (dsp->process ({i == 0 ? 1.0f : 0.0f, 0.0f}).left);
                const auto freqs = thirdOctaves (std::min (rate, 48000.0), {freq});
                expectResponsesNear (
                    spectrum (y.data(), length, rate, freqs, 1.0),
                    reference (rate, {butterworth (highPass ? "highpass" : "lowpass", n, freq)}, freqs),
                    freqs);
            }
}

// Through the host, whose Q parameter starts at 0.71, the filters stay within
// what that step moves them from Butterworth's: at most 0.074 dB at the fourth
// order, 0.035 dB at the second.
TEST_P (FiltersButterworthThroughTheHost, SecondAndFourthOrderAreButterworthToTheQKnobsStep)
{
    const auto r = GetParam();
    const double internalRate = r.rate * (1 << r.oversampling);
    for (const int o : {1, 3})
    {
        const int n = o + 1;
        SCOPED_TRACE ("order " + std::to_string (n));
        const auto freqs = thirdOctaves (r.rate, {100, 5000});
        const auto highPass =
            optionsFor (r, plus (plus ({{"LPF_on", 0}, {"HPF", 100}}, order ("HPF", o)), order ("LPF", o)));
        expectResponsesNear (measure (highPass, freqs),
                             reference (internalRate, {butterworth ("highpass", n, 100)}, freqs), freqs,
                             0.08);
        const auto lowPass =
            optionsFor (r, plus (plus ({{"HPF_on", 0}, {"LPF", 5000}}, order ("HPF", o)), order ("LPF", o)));
        expectResponsesNear (measure (lowPass, freqs),
                             reference (internalRate, {butterworth ("lowpass", n, 5000)}, freqs), freqs,
                             0.08);
    }
}

INSTANTIATE_TEST_SUITE_P (RatesAndOversampling, FiltersButterworthThroughTheHost,
                          testing::Values (Rendering{44100, 0}, Rendering{48000, 0}, Rendering{44100, 1},
                                           Rendering{48000, 3}),
                          renderingName);
