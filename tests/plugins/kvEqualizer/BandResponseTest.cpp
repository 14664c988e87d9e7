/*
 * Checks each equalizer band's frequency response against a reference chain of cookbook sections.
 * Eleven band setups are crossed with four renderings of rate and oversampling choice. Each run
 * sets shape, gain, frequency and Q on all four bands, measures the plug-in, and compares the
 * result with the reference computed at the internal rate.
 */
#include "EqualizerHost.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace EqualizerHost;

namespace
{
struct Band
{
    int shape;
    double gainDb, freq, q;
};

// Settings for the four bands; a band left at 0 dB in a Bell or a shelf is
// the identity and is left out of the reference.
struct BandCase
{
    const char* name;
    Band bands[4];
};

// A 0 dB Bell, used for the bands that must not shape the response.
constexpr Band unity{Bell, 0, 1000, 1};

const BandCase bandCases[] = {
    {"BellBoost", {unity, {Bell, 12, 1000, 2}, unity, unity}},
    {"BellCutWide", {unity, unity, {Bell, -20, 5000, 0.5}, unity}},
    {"HighShelf", {unity, unity, unity, {HighShelf, 9, 4000, 0.71}}},
    {"LowShelfCut", {{LowShelf, -15, 250, 1.5}, unity, unity, unity}},
    // The remaining shapes ignore the gain.
    {"Notch", {unity, {Notch, 12, 3000, 4}, unity, unity}},
    {"Highpass", {unity, unity, {Highpass, -10, 500, 0.5}, unity}},
    {"Lowpass", {unity, unity, unity, {Lowpass, 5, 2500, 3}}},
    {"Allpass", {{Allpass, 20, 800, 1}, unity, unity, unity}},
    {"Bandpass", {unity, unity, unity, {Bandpass, -20, 6000, 2}}},
    {"Off", {unity, {Off, 20, 1000, 5}, unity, unity}},
    {"FourBands",
     {{LowShelf, 6, 100, 0.71}, {Bell, -6, 400, 1}, {Bell, 4, 3000, 2}, {HighShelf, -8, 9000, 0.71}}},
};

// Pairs of output rate and Oversampling choice; choice n runs the filters at rate x 2^n, so 48000
// with choice 3 runs them at 384000 Hz.
const RateCase renderings[] = {{44100, 0}, {48000, 0}, {44100, 1}, {48000, 3}};

struct BandResponseCase
{
    BandCase bands;
    RateCase rendering;
};

// The rendering is the outer loop, giving 4 x 11 = 44 cases.
std::vector<BandResponseCase> bandResponseCases()
{
    std::vector<BandResponseCase> cases;
    for (const auto& r : renderings)
        for (const auto& b : bandCases)
            cases.push_back ({b, r});
    return cases;
}

std::string bandCaseName (const testing::TestParamInfo<BandResponseCase>& info)
{
    return std::string (info.param.bands.name) + "_" + rateCaseName (info.param.rendering);
}

void PrintTo (const BandResponseCase& c, std::ostream* os)
{
    *os << c.bands.name << " at ";
    PrintTo (c.rendering, os);
}

class EqualizerBandResponse : public testing::TestWithParam<BandResponseCase>
{
};
} // namespace

// Each band is the cookbook section of its shape, at the oversampled rate the
// filters run at; the filters are off, so nothing else is heard.
TEST_P (EqualizerBandResponse, EachBandIsTheCookbookSectionOfItsShape)
{
    const auto& c = GetParam();
    const double internalRate = c.rendering.rate * (1 << c.rendering.oversampling);
    Options options;
    options.sampleRate = c.rendering.rate;
    options.settings = {{"Oversampling", double (c.rendering.oversampling)}};
    std::vector<std::string> chain;
    std::vector<double> extra;
    for (int k = 0; k < 4; ++k)
    {
        const auto& band = c.bands.bands[k];
        options.settings.push_back ({shapeOf (k), double (band.shape)});
        options.settings.push_back ({bandKnob (k, "Gain"), band.gainDb});
        options.settings.push_back ({bandKnob (k, "Freq"), band.freq});
        options.settings.push_back ({bandKnob (k, "Q"), band.q});
        // Any shape at or after Notch in the enumeration enters the reference chain even at 0 dB
        // gain; a shape before it enters only with a nonzero gain.
        if (band.shape >= Notch || band.gainDb != 0.0)
            chain.push_back (section (band.shape, band.freq, band.gainDb, band.q));
        // Each band that is not Off adds its own frequency to the probe list, so the response is
        // also checked exactly at the band's centre.
        if (band.shape != Off)
            extra.push_back (band.freq);
    }
    const auto freqs = thirdOctaves (c.rendering.rate, extra);
    // The reference is evaluated at internalRate, where the plug-in's filters run, while the probe
    // frequencies are chosen from the output rate.
    expectResponsesNear (measure (options, freqs), reference (internalRate, chain, freqs), freqs);
}

INSTANTIATE_TEST_SUITE_P (ShapesRatesAndOversampling, EqualizerBandResponse,
                          testing::ValuesIn (bandResponseCases()), bandCaseName);
