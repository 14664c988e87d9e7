/*
 * Clicks are rendered through the host helper with the echo path opened, and each channel's echoes
 * are looked for at whole multiples of the read distance that its time in milliseconds gives at
 * the running rate. One shared checker, expectEchoes, finds the k-th echo's onset in a window
 * around where it is due, so echoes that are early or late by a sample fail. The cases cover
 * linked and independent times, the offset, tempo sync and its two-second limit, swapped feedback,
 * modulation depth and phase, and oversampling with its reported latency.
 */
#include "TapeEchoHost.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using TapeEchoHost::Settings;

namespace
{
// Every parameterised suite and loop below runs at both of these rates.
const std::array<double, 2> rates = {44100.0, 48000.0};

// Echoes of a click at `at`: the first after d - 1 samples, then every d
// samples, for the read distance d of each channel's time.
void expectEchoes (const Zorv::Host::Audio& out, int channel, int at, long d, int count)
{
    // Echo k is due k read distances after the click, less one sample; with at = 1000 and d = 100
    // the first three are due at 1099, 1199 and 1299.
    for (int k = 1; k <= count; ++k)
    {
        const long expected = at + k * d - 1;
        // The window opens half a read distance early, so echo k - 1, a whole distance earlier,
        // never falls inside it, and it closes 200 samples late, so a late onset shows as a wrong
        // index rather than a missing one.
        EXPECT_EQ (TapeEchoHost::onset (out, channel, int (expected - d / 2), int (expected + 200)), expected)
            << "channel " << channel << " echo " << k;
    }
}

// The settings name what the plugin is given; leftMs and rightMs are the times its echoes must
// follow, which can differ from the knob values, as in the linked case, where the given Time_Right
// of 1000 ms is not followed.
struct TimeCase
{
    const char* name;
    Settings settings;
    float leftMs, rightMs;
};

class EchoTimes : public testing::TestWithParam<std::tuple<double, TimeCase>>
{
};

TEST_P (EchoTimes, ClickEchoesEveryReadDistanceOfItsChannel)
{
    const auto [rate, c] = GetParam();
    // The expected distances are used only for times the helper's check accepts at this rate.
    ASSERT_TRUE (TapeEchoHost::clearOfWholeSamples (c.leftMs, rate));
    ASSERT_TRUE (TapeEchoHost::clearOfWholeSamples (c.rightMs, rate));
    const int at = TapeEchoHost::settleSamples (rate);
    const long dLeft = TapeEchoHost::readDistance (c.leftMs, rate);
    const long dRight = TapeEchoHost::readDistance (c.rightMs, rate);
    // The clip lasts 4.2 read distances of the longer channel, long enough for the four echoes
    // checked in each channel.
    const auto in = TapeEchoHost::click (at + int (4.2 * std::max (dLeft, dRight)), rate, at, 0.5f, 0.5f);
    TapeEchoHost::Options options;
    options.sampleRate = rate;
    options.settings = TapeEchoHost::openPath (c.settings);
    // Appended after the open path's settings, as Mod_Phase is further down; 70 % feedback makes
    // the later echoes repeats of the first.
    options.settings.push_back ({"Feedback", 70.0});
    const auto out = TapeEchoHost::render (in, options);
    expectEchoes (out.audio, 0, at, dLeft, 4);
    expectEchoes (out.audio, 1, at, dRight, 4);
}

// Test names join the case name with the integer rate, for example Linked44100.
INSTANTIATE_TEST_SUITE_P (
    TapeEcho, EchoTimes,
    testing::Combine (
        testing::ValuesIn (rates),
        testing::Values (
            TimeCase{"Linked", {{"Time_Left", 300.01}, {"Time_Right", 1000.0}}, 300.01f, 300.01f},
            TimeCase{
                "LinkedWithOffset", {{"Time_Left", 300.01}, {"Offset", 10.23}}, 300.01f, 300.01f + 10.23f},
            TimeCase{"Independent",
                     {{"Link", 0.0}, {"Time_Left", 300.01}, {"Time_Right", 450.37}},
                     300.01f,
                     450.37f},
            TimeCase{"IndependentIgnoresTheOffset",
                     {{"Link", 0.0}, {"Time_Left", 700.11}, {"Time_Right", 450.37}, {"Offset", 20.0}},
                     700.11f,
                     450.37f})),
    [] (const auto& info)
    { return std::get<1> (info.param).name + std::to_string (int (std::get<0> (info.param))); });

// Synchronised times: a quarter note is 60 / tempo seconds, in single
// precision, times the division's length in quarter notes.
float syncedMs (double bpm, int division)
{
    // Lengths in quarter notes, indexed by the division; at 120 bpm division 1 gives 60 / 120 × 1
    // × 1000 = 500 ms.
    const float factors[] = {2.0f, 1.0f, 0.75f, 0.5f, 0.375f, 0.25f};
    return 60.0f / float (bpm) * factors[division] * 1000.0f;
}

class SyncedTimes : public testing::TestWithParam<std::tuple<double, double, int>>
{
};

TEST_P (SyncedTimes, FollowTheHostTempoInEachChannel)
{
    const auto [rate, bpm, division] = GetParam();
    // Mirrors the division in the table, so the channels differ: division 0 (2 quarter notes)
    // pairs with 5 (0.25).
    const int rightDivision = 5 - division;
    const float leftMs = syncedMs (bpm, division), rightMs = syncedMs (bpm, rightDivision);
    // The single-precision times stay within a sample of the exact ones.
    const double exactFactors[] = {2.0, 1.0, 0.75, 0.5, 0.375, 0.25};
    // The tolerance is one sample period in milliseconds, about 0.0208 ms at 48 kHz.
    EXPECT_NEAR (leftMs, 60000.0 / bpm * exactFactors[division], 1000.0 / rate);
    const long dLeft = TapeEchoHost::readDistance (leftMs, rate);
    const long dRight = TapeEchoHost::readDistance (rightMs, rate);
    const int at = TapeEchoHost::settleSamples (rate);
    // Only the first echo is checked, so the clip needs just the longer distance and a margin.
    const auto in = TapeEchoHost::click (at + int (std::max (dLeft, dRight)) + 400, rate, at, 0.5f, 0.5f);
    TapeEchoHost::Options options;
    options.sampleRate = rate;
    options.tempo = bpm;
    // Time_Left 20 ms and Time_Right 2000 ms are knob times that the tempo should replace; with no
    // feedback there is exactly one echo.
    options.settings = TapeEchoHost::openPath ({{"Sync", 1.0},
                                                {"Link", 0.0},
                                                {"Subdev_L", double (division)},
                                                {"Subdev_R", double (rightDivision)},
                                                {"Time_Left", 20.0},
                                                {"Time_Right", 2000.0},
                                                {"Feedback", 0.0}});
    const auto out = TapeEchoHost::render (in, options);
    expectEchoes (out.audio, 0, at, dLeft, 1);
    expectEchoes (out.audio, 1, at, dRight, 1);
}

INSTANTIATE_TEST_SUITE_P (TapeEcho, SyncedTimes,
                          testing::Combine (testing::ValuesIn (rates), testing::Values (120.0, 90.0),
                                            testing::Range (0, 6)));

// Linked: the right time is the synchronised left time plus the offset
// (120 bpm, a fourth and 10 ms: 500 and 510 ms).
TEST (TapeEchoSync, LinkAddsTheOffsetToTheSynchronisedLeftTime)
{
    for (const double rate : rates)
    {
        SCOPED_TRACE (rate);
        const int at = TapeEchoHost::settleSamples (rate);
        const auto in = TapeEchoHost::click (at + int (0.6 * rate), rate, at, 0.5f, 0.5f);
        TapeEchoHost::Options options;
        options.sampleRate = rate;
        options.tempo = 120.0;
        // Link stays at its default here; division 1 gives 500 ms on the left, and the right
        // channel must follow 500 + 10 ms, not the 30 ms given as Time_Right.
        options.settings = TapeEchoHost::openPath (
            {{"Sync", 1.0}, {"Subdev_L", 1.0}, {"Offset", 10.0}, {"Feedback", 0.0}, {"Time_Right", 30.0}});
        const auto out = TapeEchoHost::render (in, options);
        expectEchoes (out.audio, 0, at, TapeEchoHost::readDistance (500.0f, rate), 1);
        expectEchoes (out.audio, 1, at, TapeEchoHost::readDistance (510.0f, rate), 1);
    }
}

// At 40 bpm a half note is 3000 ms; the echo comes after the 2 s the line holds.
TEST (TapeEchoSync, ATimeBeyondTheLineIsLimitedToItsTwoSeconds)
{
    const double rate = 48000.0;
    const int at = TapeEchoHost::settleSamples (rate);
    const auto in = TapeEchoHost::click (at + int (2.2 * rate), rate, at, 0.5f, 0.5f);
    TapeEchoHost::Options options;
    options.tempo = 40.0;
    // Division 0 is 2 quarter notes: 60 / 40 × 2 × 1000 = 3000 ms, beyond what the line holds.
    options.settings = TapeEchoHost::openPath ({{"Sync", 1.0}, {"Subdev_L", 0.0}, {"Feedback", 0.0}});
    const auto out = TapeEchoHost::render (in, options);
    // Both channels echo after 2 × 48000 = 96000 samples.
    expectEchoes (out.audio, 0, at, long (2 * rate), 1);
    expectEchoes (out.audio, 1, at, long (2 * rate), 1);
}

// Without a host tempo "Sync" keeps the knob times.
TEST (TapeEchoSync, WithoutAHostTempoTheKnobTimesStay)
{
    const double rate = 48000.0;
    const int at = TapeEchoHost::settleSamples (rate);
    const auto in = TapeEchoHost::click (at + int (0.5 * rate), rate, at, 0.5f, 0.5f);
    TapeEchoHost::Options options;
    // No tempo is set in the options, so sync has none to follow.
    options.settings = TapeEchoHost::openPath ({{"Sync", 1.0}, {"Time_Left", 300.01}, {"Feedback", 0.0}});
    const auto out = TapeEchoHost::render (in, options);
    expectEchoes (out.audio, 0, at, TapeEchoHost::readDistance (300.01f, rate), 1);
}

// "Swap FB": each echo returns on the other side, so a click on the left
// comes back left, then right after both times, then left again.
TEST (TapeEchoFeedback, SwappedFeedbackPingPongs)
{
    for (const double rate : rates)
    {
        SCOPED_TRACE (rate);
        const long dLeft = TapeEchoHost::readDistance (300.01f, rate);
        const long dRight = TapeEchoHost::readDistance (450.37f, rate);
        const int at = TapeEchoHost::settleSamples (rate);
        // Only the left channel gets the click; the clip spans the three echoes checked.
        const auto in = TapeEchoHost::click (at + int (2 * dLeft + dRight) + 400, rate, at, 0.5f, 0.0f);
        TapeEchoHost::Options options;
        options.sampleRate = rate;
        options.settings = TapeEchoHost::openPath ({{"Link", 0.0},
                                                    {"Time_Left", 300.01},
                                                    {"Time_Right", 450.37},
                                                    {"Swap_FB", 1.0},
                                                    {"Feedback", 70.0}});
        const auto out = TapeEchoHost::render (in, options);
        // The click leaves the left line after dLeft - 1 samples, is fed into the right line and
        // leaves it dRight samples later.
        const int right = int (at + dLeft + dRight - 1);
        // The window starts one past the click itself.
        EXPECT_EQ (TapeEchoHost::onset (out.audio, 0, at + 1, at + int (dLeft) + 200), at + dLeft - 1);
        EXPECT_EQ (TapeEchoHost::onset (out.audio, 1, at + 1, right + 200), right);
        // Fed back into the left line, the right echo returns dLeft later; the single lost sample
        // shows only once, on the first pass.
        EXPECT_EQ (TapeEchoHost::onset (out.audio, 0, right + 200, right + int (dLeft) + 200), right + dLeft);
    }
}

// With "Mod" on and no depth the modulated delay holds one sample, which the
// loop passes on every round.
TEST (TapeEchoModulation, NoDepthDelaysTheEchoesByOneSampleMore)
{
    const double rate = 48000.0;
    const long d = TapeEchoHost::readDistance (300.01f, rate);
    const int at = TapeEchoHost::settleSamples (rate);
    const auto in = TapeEchoHost::click (at + int (4 * d) + 400, rate, at, 0.5f, 0.5f);
    TapeEchoHost::Options options;
    options.settings = TapeEchoHost::openPath (
        {{"Mod", 1.0}, {"Mod_Depth", 0.0}, {"Time_Left", 300.01}, {"Feedback", 70.0}});
    const auto out = TapeEchoHost::render (in, options);
    for (int channel = 0; channel < 2; ++channel)
        for (int k = 1; k <= 3; ++k)
        {
            // Each round trip adds the one-sample modulated delay, so echo 3 lands at at + 3d + 2
            // instead of at + 3d - 1.
            const long expected = at + k * (d + 1) - 1;
            EXPECT_EQ (TapeEchoHost::onset (out.audio, channel, int (expected - d / 2), int (expected + 200)),
                       expected)
                << channel << " " << k;
        }
}

// Opposite LFO phases swing the two delays in opposite directions around the
// depth: together they always add up to twice the depth, depth percent x 90 /
// 2000000 / frequency seconds. In phase the channels stay identical.
TEST (TapeEchoModulation, OppositePhasesAddUpToTwiceTheDepth)
{
    struct Case
    {
        double depthPercent, freq;
    };
    const double rate = 48000.0;
    const long d = TapeEchoHost::readDistance (300.01f, rate);
    const int at = TapeEchoHost::settleSamples (rate);
    const auto in = TapeEchoHost::click (at + int (d) + 1000, rate, at, 0.5f, 0.5f);
    for (const Case c : {Case{50, 1}, Case{50, 2}, Case{100, 10}, Case{20, 0.5}})
    {
        SCOPED_TRACE (testing::Message() << c.depthPercent << " % at " << c.freq << " Hz");
        TapeEchoHost::Options options;
        options.settings = TapeEchoHost::openPath ({{"Mod", 1.0},
                                                    {"Mod_Depth", c.depthPercent},
                                                    {"Mod_Freq", c.freq},
                                                    {"Mod_Phase", 180.0},
                                                    {"Time_Left", 300.01},
                                                    {"Feedback", 0.0}});
        const auto out = TapeEchoHost::render (in, options);
        // The unmodulated echo would peak at at + d - 1; the window starts 5 samples before it and
        // stays 1000 samples long.
        const int from = int (at + d - 5), to = from + 1000;
        const double sum = TapeEchoHost::peakIndex (out.audio, 0, from, to) +
                           TapeEchoHost::peakIndex (out.audio, 1, from, to) - 2.0 * (at + d - 1);
        // Expected sum in samples: 50 % at 1 Hz gives 2 × 50 × 90 / 2000000 / 1 × 48000 = 216; 100
        // % at 10 Hz gives 43.2.
        EXPECT_NEAR (sum, 2.0 * c.depthPercent * 90.0 / 2.0e6 / c.freq * rate, 3.0);

        // Appended after the 180° entry, so this render uses it, and the two channels must then
        // match sample for sample.
        options.settings.push_back ({"Mod_Phase", 0.0});
        const auto inPhase = TapeEchoHost::render (in, options);
        for (int i = 0; i < in.samples.getNumSamples(); ++i)
            ASSERT_EQ (inPhase.audio.samples.getSample (0, i), inPhase.audio.samples.getSample (1, i)) << i;
    }
}

// With oversampling the line runs at the higher rate: the echo follows the
// dry click by (d - 1) / factor host samples for the read distance d at that
// rate, to within the filters' sub-sample delay.
TEST (TapeEchoOversampling, EchoesLandWhereTheTimeSays)
{
    const double rate = 48000.0;
    for (const int choice : {1, 2, 3})
        for (const float ms : {300.03f, 1234.57f})
        {
            // The choices 1, 2 and 3 give factors 2, 4 and 8.
            const int factor = 1 << choice;
            SCOPED_TRACE (testing::Message() << factor << "x, " << ms << " ms");
            // The check is made at the oversampled rate, where the line actually runs.
            ASSERT_TRUE (TapeEchoHost::clearOfWholeSamples (ms, rate * factor));
            const int at = TapeEchoHost::settleSamples (rate);
            const auto in = TapeEchoHost::click (at + int (ms * 0.001 * rate) + 1000, rate, at, 0.5f, 0.5f);
            TapeEchoHost::Options options;
            options.settings = TapeEchoHost::openPath ({{"Oversampling", double (choice)},
                                                        {"Time_Left", double (ms)},
                                                        {"Feedback", 0.0},
                                                        {"Mix", 50.0}});
            const auto out = TapeEchoHost::render (in, options);
            // The reported latency and the dry peak both show the 23-sample delay of the
            // oversampling filters.
            EXPECT_EQ (out.latency, 23);
            // At 2x, 300.03 ms is about 28800 samples of the line, so the echo is due about 14400
            // host samples after the dry peak.
            const double expected = double (TapeEchoHost::readDistance (ms, rate * factor) - 1) / factor;
            const int dry = TapeEchoHost::peakIndex (out.audio, 0, at, at + 100);
            EXPECT_EQ (dry, at + 23);
            // The peak is searched from 100 samples before to 100 after where it is due.
            const int from = dry + int (expected) - 100;
            for (int channel = 0; channel < 2; ++channel)
                EXPECT_NEAR (TapeEchoHost::peakIndex (out.audio, channel, from, from + 200) - dry, expected,
                             1.5);
        }
}
} // namespace
