#include "Multiband3Host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Multiband3Host::plus;
using Multiband3Host::Settings;

namespace
{
constexpr double rate = 48000.0;

// Settings that compress every band hard, so that a switch that failed to
// act would show.
Settings heavyOnEveryBand()
{
    Settings s;
    for (int band = 0; band < 3; ++band)
    {
        s.push_back ({Multiband3Host::bandParameter (band, "Threshold"), -40});
        s.push_back ({Multiband3Host::bandParameter (band, "Ratio"), 10});
        s.push_back ({Multiband3Host::bandParameter (band, "Makeup"), 6});
    }
    return s;
}

juce::AudioBuffer<float> renderWith (const Zorv::Host::Audio& in, Settings settings)
{
    Multiband3Host::Options options;
    options.sampleRate = rate;
    options.settings = std::move (settings);
    auto out = Multiband3Host::render (in, options).audio.samples;
    EXPECT_EQ (out.getNumSamples(), in.samples.getNumSamples());
    return out;
}

int differingSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    int n = 0;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
            n += a.getSample (channel, i) != b.getSample (channel, i);
    return n;
}

const Zorv::Host::Audio& input()
{
    static const auto noise = Multiband3Host::noise (0.9, 9600, rate, 5);
    return noise;
}
} // namespace

// Soloing two bands leaves the third out, exactly as muting it does.
TEST (Multiband3Switches, SoloOfTwoBandsMutesTheThird)
{
    const auto all = renderWith (input(), heavyOnEveryBand());
    for (int third = 0; third < 3; ++third)
    {
        SCOPED_TRACE (std::string ("left out: ") + Multiband3Host::bandNames[third]);
        Settings solos;
        for (int band = 0; band < 3; ++band)
            if (band != third)
                solos.push_back ({Multiband3Host::bandToggle ("Solo", band), 1});
        const auto soloed = renderWith (input(), plus (heavyOnEveryBand(), solos));
        const auto muted = renderWith (
            input(), plus (heavyOnEveryBand(), {{Multiband3Host::bandToggle ("Mute", third), 1}}));
        EXPECT_EQ (differingSamples (soloed, muted), 0);
        EXPECT_GT (differingSamples (soloed, all),
                   input().samples.getNumSamples()); // the third band was heard before
    }
}

// Every band muted, or the only soloed band muted as well: silence.
TEST (Multiband3Switches, AllMutedGivesSilence)
{
    const std::vector<Settings> silencing = {
        {{"tg:Mute:High", 1}, {"tg:Mute:Mid", 1}, {"tg:Mute:Low", 1}},
        {{"tg:Solo:Mid", 1}, {"tg:Mute:Mid", 1}},
        {{"tg:Solo:High", 1},
         {"tg:Solo:Mid", 1},
         {"tg:Solo:Low", 1},
         {"tg:Mute:High", 1},
         {"tg:Mute:Mid", 1},
         {"tg:Mute:Low", 1}},
    };
    for (const auto& settings : silencing)
    {
        const auto out = renderWith (input(), plus (plus (heavyOnEveryBand(), {{"Out", 12}}), settings));
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ (out.getMagnitude (channel, 0, out.getNumSamples()), 0.0f);
    }
}

// A band with "Comp Off" sounds as with ratio 1, whose gain is exactly 1,
// however hard its knobs ask for compression; the other bands still compress.
TEST (Multiband3Switches, CompOffLeavesItsBandUncompressed)
{
    for (int band = 0; band < 3; ++band)
    {
        SCOPED_TRACE (Multiband3Host::bandNames[band]);
        const auto off = renderWith (
            input(), plus (heavyOnEveryBand(), {{Multiband3Host::bandToggle ("Comp_Off", band), 1}}));
        const auto ratioOne = renderWith (
            input(), plus (heavyOnEveryBand(), {{Multiband3Host::bandParameter (band, "Ratio"), 1}}));
        const auto compressed = renderWith (input(), heavyOnEveryBand());
        EXPECT_EQ (differingSamples (off, ratioOne), 0);
        EXPECT_GT (differingSamples (off, compressed), input().samples.getNumSamples());
    }
}

// Bypass gives the input back bit for bit, at either rate, whatever the
// other settings, and also while it is switched on and off during playback.
TEST (Multiband3Switches, BypassIsBitIdentical)
{
    for (double r : {44100.0, 48000.0})
    {
        SCOPED_TRACE (r);
        const auto in = Multiband3Host::noise (1.0, 9600, r, 6);
        Multiband3Host::Options options;
        options.sampleRate = r;
        options.settings =
            plus (heavyOnEveryBand(),
                  {{"Bypass", 1}, {"Link", 1}, {"Feedback", 1}, {"Out", 12}, {"tg:Solo:Mid", 1}});
        const auto out = Multiband3Host::render (in, options).audio.samples;
        ASSERT_EQ (out.getNumSamples(), in.samples.getNumSamples());
        EXPECT_EQ (differingSamples (out, in.samples), 0);

        // On for blocks 3 to 5 and from block 12 on.
        options.settings = heavyOnEveryBand();
        options.timedSettings = {{3, {"Bypass", 1}}, {6, {"Bypass", 0}}, {12, {"Bypass", 1}}};
        const auto toggled = Multiband3Host::render (in, options).audio.samples;
        ASSERT_EQ (toggled.getNumSamples(), in.samples.getNumSamples());
        int processed = 0, unchanged = 0;
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < in.samples.getNumSamples(); ++i)
            {
                const int block = i / options.blockSize;
                const bool same = toggled.getSample (channel, i) == in.samples.getSample (channel, i);
                if ((block >= 3 && block < 6) || block >= 12)
                    ASSERT_TRUE (same) << "channel " << channel << " sample " << i;
                else
                {
                    ++processed;
                    unchanged += same;
                }
            }
        EXPECT_LT (unchanged, processed / 100); // the control: compressed between the bypassed stretches
    }
}
