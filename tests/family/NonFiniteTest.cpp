#include "FamilyPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int streamLength = 144000;           // 3 s
constexpr int badStart = 9600, badEnd = 14400; // 0.2 s to 0.3 s
// 2.5 s: the last half second is compared. The slowest envelope of the family,
// a linear-domain side chain whose sensor falls from 600 dB over full scale
// and which then releases from its 120 dB bound, takes about 1.4 s.
constexpr int settledStart = 120000;

// NaN, infinities and values near the float limit, sample by sample, on the
// main input and on the side chain alike.
float badValue (int i)
{
    constexpr float values[] = {std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(),
                                1e30f,
                                -1e30f,
                                std::numeric_limits<float>::max(),
                                0.25f};
    return values[i % 7];
}

double rmsDb (const Zorv::Host::Audio& audio, int channel, int start, int end)
{
    double squares = 0.0;
    for (int i = start; i < end; ++i)
        squares += std::pow (audio.samples.getSample (channel, i), 2.0);
    return 10.0 * std::log10 (squares / (end - start) + 1e-30);
}

double rmsDb (const Zorv::Host::Audio& audio, int channel, int start)
{
    return rmsDb (audio, channel, start, audio.samples.getNumSamples());
}

void expectFinite (const Zorv::Host::Audio& audio)
{
    for (int channel = 0; channel < audio.samples.getNumChannels(); ++channel)
        for (int i = 0; i < audio.samples.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (audio.samples.getSample (channel, i)))
                << "channel " << channel << ", sample " << i;
}

class FamilyNonFinite : public testing::TestWithParam<int> // the "Oversampling" choice
{
};
} // namespace

// Whatever arrives, the output stays finite, and once the input is music
// again the plug-in plays it as if nothing had happened.
TEST_P (FamilyNonFinite, OutputStaysFiniteAndRecovers)
{
    const auto clean = BundleHost::noise (0.25, streamLength, rate, 11);
    auto dirty = clean;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = badStart; i < badEnd; ++i)
            dirty.samples.setSample (channel, i, badValue (i + channel));

    BundleHost::Options options;
    options.settings = {{"Oversampling", double (GetParam())}};
    options.sideChain = &clean;
    const auto reference = BundleHost::render (FamilyPlugin::bundle(), clean, options);
    options.sideChain = &dirty;
    const auto out = BundleHost::render (FamilyPlugin::bundle(), dirty, options);
    ASSERT_EQ (out.audio.samples.getNumSamples(), streamLength);
    ASSERT_EQ (reference.audio.samples.getNumSamples(), streamLength);

    expectFinite (out.audio);
    for (int channel = 0; channel < 2; ++channel)
    {
        for (int i = settledStart; i < streamLength; ++i)
            ASSERT_LE (std::fabs (out.audio.samples.getSample (channel, i)), 4.0f)
                << "channel " << channel << ", sample " << i;
        const double expectedDb = rmsDb (reference.audio, channel, settledStart);
        EXPECT_GT (expectedDb, -60.0) << "the plug-in is silent by default: nothing to compare";
        EXPECT_NEAR (rmsDb (out.audio, channel, settledStart), expectedDb, 1.0) << "channel " << channel;
    }
}

INSTANTIATE_TEST_SUITE_P (Oversampling, FamilyNonFinite, testing::Values (0, 3),
                          [] (const auto& info) { return info.param == 0 ? std::string ("Off") : "8x"; });

namespace
{
// Finite input the plug-ins must survive too: values so large that the
// oversampling filter, a resonance or a feedback path takes them past the
// float range, within a signal that goes on afterwards.
struct Overload
{
    const char* name;
    double toneHz;         // the signal around the bad stretches, at -6 dBFS
    double burstAmplitude; // a burst of the same tone at this amplitude,
    int burstStart, burstLength;
    std::vector<float> isolated; // or, when the amplitude is 0, five samples of each value in turn

    static constexpr int isolatedStart = 4800, isolatedLength = 5, isolatedSpacing = 4800;

    // Sample i of the dirty signal, given the tone's phase there.
    float sample (int i, double phase) const
    {
        if (burstAmplitude > 0.0)
            return float ((i >= burstStart && i < burstStart + burstLength ? burstAmplitude : 0.5) *
                          std::sin (phase));
        const int k = (i - isolatedStart) / isolatedSpacing;
        const bool bad = i >= isolatedStart && k < int (isolated.size()) &&
                         (i - isolatedStart) % isolatedSpacing < isolatedLength;
        return bad ? isolated[std::size_t (k)] : float (0.5 * std::sin (phase));
    }
    int end() const
    {
        return burstAmplitude > 0.0
                   ? burstStart + burstLength
                   : isolatedStart + (int (isolated.size()) - 1) * isolatedSpacing + isolatedLength;
    }
};

const Overload overloads[] = {
    {"IsolatedSamples", 1000.0, 0.0, 0, 0, {-3.4e38f, 1e30f}},
    {"NearLimitTone", 4000.0, 3.39e38, 2400, 24000, {}},
};

// The host rate and block size each "Oversampling" choice runs at, so that the
// cases cover both family rates and blocks shorter and longer than the
// framework's own pieces.
struct Setup
{
    int oversampling;
    double rate;
    int blockSize;
};

const Setup setups[] = {{0, 48000.0, 512}, {1, 44100.0, 100}, {2, 48000.0, 2048}, {3, 44100.0, 512}};

// Settings with short time constants for the plug-ins that have long ones by
// default, and the time they still need on top of the second allowed for
// everyone: the tape echo's low feedback decays by 40 dB in about 0.3 s.
struct OwnTime
{
    const char* plugin;
    BundleHost::Settings settings;
    double seconds;
};

OwnTime ownTimeOf (const std::string& plugin)
{
    const std::vector<OwnTime> table = {
        {"kvTapeEcho", {{"Feedback", 10.0}, {"Time_Left", 100.0}, {"Time_Right", 100.0}}, 0.3},
        {"kvCompressor", {{"Release", 10.0}}, 0.1},
        {"kvGate", {{"Hold", 10.0}, {"Release", 10.0}}, 0.1},
        // The shelf mode, whose poles follow the gain, and a narrow band boosted
        // by 20 dB at the tone: their filters hold the most after an overload.
        {"kvDeEsser", {{"rb:Mode:Bell", 0.0}, {"rb:Mode:Shelf", 1.0}}, 0.0},
        {"kvDynamicEq",
         {{"kg:High_Mid:Gain", 20.0}, {"kg:High_Mid:Freq", 4000.0}, {"kg:High_Mid:Q", 10.0}},
         0.0},
        // The hardest drive: the clip lies lowest, so a history left high keeps it clipping longest.
        {"kvTransformer", {{"Drive", 24.0}}, 0.0},
        {"kvMultiband3", {{"Low_Release", 10.0}, {"Mid_Release", 10.0}, {"High_Release", 10.0}}, 0.1},
    };
    for (const auto& entry : table)
        if (plugin == entry.plugin)
            return entry;
    return {"", {}, 0.0};
}

// A -6 dBFS tone, with the overload's bad samples when dirty.
Zorv::Host::Audio signal (const Overload& o, double sampleRate, int length, bool dirty)
{
    return BundleHost::makeAudio (2, length, sampleRate,
                                  [&] (int channel, int i)
                                  {
                                      const double phase =
                                          2.0 * M_PI * o.toneHz * i / sampleRate + 0.5 * channel;
                                      return dirty ? o.sample (i, phase) : float (0.5 * std::sin (phase));
                                  });
}

using OverloadCase = std::tuple<int, int>; // index into overloads, index into setups

class FamilyOverload : public testing::TestWithParam<OverloadCase>
{
};

// The longest settings of the plug-ins with long time constants, each with
// the time it then needs on top of the second: for a filter the 60 dB decay
// of its most resonant pole pair, for a side chain its longest release.
std::vector<OwnTime> longestTimesOf (const std::string& plugin)
{
    // A bell boosted by 20 dB at 20 Hz with Q 10 has poles of Q 31.6: they
    // ring down by 60 dB in 6.9 x 2 x 31.6 / (2 pi 20) s.
    const double eqDecay = 6.91 * 2.0 * 10.0 * std::pow (10.0, 20.0 / 40.0) / (2.0 * M_PI * 20.0);
    // The second-order high-pass at 20 Hz with Q 2.
    const double highPassDecay = 6.91 * 2.0 * 2.0 / (2.0 * M_PI * 20.0);
    const std::vector<OwnTime> table = {
        {"kvEqualizer", {{"kg:Low:Gain", 20.0}, {"kg:Low:Freq", 20.0}, {"kg:Low:Q", 10.0}}, eqDecay},
        {"kvFilters",
         {{"HPF", 20.0}, {"Q_HPF", 2.0}, {"rb:HPF_Order:first", 0.0}, {"rb:HPF_Order:second", 1.0}},
         highPassDecay},
        // Both gain computers with both sensors: a reduction left from far
        // beyond full scale would release for seconds in either domain.
        {"kvCompressor", {{"Release", 1000.0}}, 1.0},
        {"kvCompressor", {{"Release", 1000.0}, {"rb:Domain:dB", 0.0}, {"rb:Domain:Linear", 1.0}}, 1.0},
        {"kvCompressor", {{"Release", 1000.0}, {"rb:Sensor:Peak", 0.0}, {"rb:Sensor:RMS", 1.0}}, 1.0},
        {"kvCompressor",
         {{"Release", 1000.0},
          {"rb:Domain:dB", 0.0},
          {"rb:Domain:Linear", 1.0},
          {"rb:Sensor:Peak", 0.0},
          {"rb:Sensor:RMS", 1.0}},
         1.0},
        // Every mode: the side chain's fall from a burst is the same in each.
        {"kvDeEsser", {{"Release", 100.0}}, 0.1},
        {"kvDeEsser", {{"Release", 100.0}, {"rb:Mode:Bell", 0.0}, {"rb:Mode:Shelf", 1.0}}, 0.1},
        {"kvDeEsser", {{"Release", 100.0}, {"rb:Mode:Bell", 0.0}, {"rb:Mode:Wideband", 1.0}}, 0.1},
        {"kvMultiband3", {{"Low_Release", 1000.0}, {"Mid_Release", 1000.0}, {"High_Release", 1000.0}}, 1.0},
    };
    std::vector<OwnTime> found;
    for (const auto& entry : table)
        if (plugin == entry.plugin)
            found.push_back (entry);
    return found;
}

// A second after finite but huge input ends (plus the plug-in's own time),
// the output is within a dB of a render that never had it; it is finite all
// the while.
void expectRecovery (const Overload& o, const Setup& setup, const OwnTime& own)
{
    const int from = o.end() + int (std::ceil ((1.0 + own.seconds) * setup.rate));
    const int window = int (0.1 * setup.rate);
    const int length = from + window;

    BundleHost::Options options;
    options.sampleRate = setup.rate;
    options.blockSize = setup.blockSize;
    options.settings = BundleHost::plus (own.settings, {{"Oversampling", double (setup.oversampling)}});
    const auto clean = signal (o, setup.rate, length, false);
    const auto dirty = signal (o, setup.rate, length, true);
    options.sideChain = &clean;
    const auto reference = BundleHost::render (FamilyPlugin::bundle(), clean, options);
    options.sideChain = &dirty;
    const auto out = BundleHost::render (FamilyPlugin::bundle(), dirty, options);
    ASSERT_EQ (out.audio.samples.getNumSamples(), length);
    ASSERT_EQ (reference.audio.samples.getNumSamples(), length);

    expectFinite (out.audio);
    for (int channel = 0; channel < 2; ++channel)
    {
        const double expectedDb = rmsDb (reference.audio, channel, from, length);
        EXPECT_GT (expectedDb, -40.0) << "the plug-in is silent here: nothing to compare";
        EXPECT_NEAR (rmsDb (out.audio, channel, from, length), expectedDb, 1.0) << "channel " << channel;
    }
}

std::string caseName (const testing::TestParamInfo<OverloadCase>& info)
{
    const auto& setup = setups[std::get<1> (info.param)];
    return std::string (overloads[std::get<0> (info.param)].name) + "_" +
           (setup.oversampling == 0 ? std::string ("Off") : std::to_string (1 << setup.oversampling) + "x");
}

class FamilyOverloadAtLongestTimes : public testing::TestWithParam<OverloadCase>
{
};
} // namespace

// With short time constants, at every oversampling choice.
TEST_P (FamilyOverload, RecoversWithinASecond)
{
    expectRecovery (overloads[std::get<0> (GetParam())], setups[std::get<1> (GetParam())],
                    ownTimeOf (FamilyPlugin::name()));
}

INSTANTIATE_TEST_SUITE_P (Overloads, FamilyOverload,
                          testing::Combine (testing::Range (0, int (std::size (overloads))),
                                            testing::Range (0, int (std::size (setups)))),
                          caseName);

// With the most resonant filters and the longest releases: whatever the
// overload left in a filter or a side chain is gone a second after the
// filter's own decay or the release, not after the many it would take to
// fall from far beyond full scale.
TEST_P (FamilyOverloadAtLongestTimes, RecoversWithinASecondOfItsOwnTime)
{
    const auto longest = longestTimesOf (FamilyPlugin::name());
    if (longest.empty())
        GTEST_SKIP() << "no time constant of its own beyond the short ones";
    for (const auto& own : longest)
    {
        std::string settings;
        for (const auto& setting : own.settings)
            settings += setting.key.toStdString() + " " + std::to_string (setting.value) + "; ";
        SCOPED_TRACE (settings);
        expectRecovery (overloads[std::get<0> (GetParam())], setups[std::get<1> (GetParam())], own);
    }
}

// 1x and the highest oversampling, at both family rates.
INSTANTIATE_TEST_SUITE_P (Overloads, FamilyOverloadAtLongestTimes,
                          testing::Combine (testing::Range (0, int (std::size (overloads))),
                                            testing::Values (0, 3)),
                          caseName);
