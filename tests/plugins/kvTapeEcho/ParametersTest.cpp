/*
 * Checks the tape echo's parameters in two ways. The loaded bundle is checked for parameter order,
 * ranges, defaults, the bypass parameter and the subdivision texts. A kvTapeEcho object is checked
 * directly: tests set its public fields, call update() or onTempoChanged(), and read back derived
 * fields such as knob active flags, feedback gains, delay times, and the mix and level gains.
 * makeEcho gives a reset object on the heap, and knob finds a knob record by display name across
 * both knob rows.
 */
#include "TapeEchoHost.h"
#include "kvTapeEcho.h"

#include "ParameterTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using ParameterTable::Kind;

namespace
{
// Every host parameter of the tape echo in creation order.
const ParameterTable::Table expectedParameters = {
    {"Time_Left", Kind::Float, 20, 2000, 500},
    {"Time_Right", Kind::Float, 20, 2000, 500},
    {"Feedback", Kind::Float, 0, 200, 20},
    {"Drive", Kind::Float, -20, 20, 0},
    {"HPF", Kind::Float, 20, 2000, 300},
    {"LPF", Kind::Float, 200, 20000, 2000},
    {"Q_HP", Kind::Float, 0.5f, 2, 0.6f},
    {"Q_LP", Kind::Float, 0.5f, 2, 0.6f},
    {"Mod_Freq", Kind::Float, 0.1f, 10, 0.25f},
    {"Mod_Depth", Kind::Float, 0, 100, 25},
    {"Mod_Phase", Kind::Float, 0, 180, 90},
    {"Offset", Kind::Float, 0, 50, 0},
    {"Noise", Kind::Float, -100, 0, -100},
    {"Mix", Kind::Float, 0, 100, 100},
    {"Link", Kind::Bool, 0, 1, 1},
    {"Sync", Kind::Bool, 0, 1, 0},
    {"Mod", Kind::Bool, 0, 1, 1},
    {"Softclip", Kind::Bool, 0, 1, 1},
    {"Swap_FB", Kind::Bool, 0, 1, 0},
    {"Bypass", Kind::Bool, 0, 1, 0},
    {"Subdev_L", Kind::Choice, 0, 5, 1},
    {"Subdev_R", Kind::Choice, 0, 5, 1},
    {"UI_Scale", Kind::Choice, 0, 6, 2},
    {"Theme", Kind::Choice, 0, 1, 0},
    {"Oversampling", Kind::Choice, 0, 3, 0},
};

// Allocated on the heap; reset(rate) comes before any update(), and it sets the delay lines'
// starting time of 500 ms.
std::unique_ptr<kvTapeEcho> makeEcho (float rate = 48000.0f)
{
    auto dsp = std::make_unique<kvTapeEcho>(); // too big for the stack
    dsp->reset (rate);
    return dsp;
}

// Searches knobs, then smallKnobs, by display name (spaced, unlike the underscored parameter ids);
// an unknown name throws, and gtest reports that as a failure.
const Zorv::KnobSpec& knob (const kvTapeEcho& dsp, const std::string& name)
{
    for (auto* row : {&dsp.knobs, &dsp.smallKnobs})
        for (auto& k : *row)
            if (k.name == name)
                return k;
    throw std::runtime_error ("no knob " + name);
}
} // namespace

TEST (TapeEchoParameters, TheBundleShowsEveryParameterInOrderWithItsRangeAndDefault)
{
    auto plugin = BundleHost::load (KVTAPEECHO_BUNDLE);
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->description().category.toStdString(), "Fx|Delay");
    const auto& parameters = plugin->instance().getParameters();
    // The host's bypass parameter is "Bypass" itself, or one that JUCE's VST3
    // client appends.
    ASSERT_GE (parameters.size(), int (expectedParameters.size()));
    // 25 listed parameters, plus at most one appended bypass parameter.
    ASSERT_LE (parameters.size(), int (expectedParameters.size()) + 1);
    ASSERT_NE (plugin->instance().getBypassParameter(), nullptr);
    EXPECT_EQ (plugin->instance().getBypassParameter()->getName (64), "Bypass");
    ParameterTable::expectHostShows (parameters, expectedParameters);
    // Index 20 in the table is Subdev_L.
    const auto& subdev = *parameters[20];
    const char* names[] = {"half", "fourth", "eighth dot", "eighth", "sixteenth dot", "sixteenth"};
    // Six choices spread over 0..1 in steps of 1/5, so i / 5 selects choice i.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (subdev.getText (float (i) / 5.0f, 64).toStdString(), names[i]);
}

TEST (TapeEchoParameters, RecordsCarryTheirUnitsCentresAndLabels)
{
    // Not reset or updated, so the fields are checked as constructed.
    const auto owner = std::make_unique<kvTapeEcho>();
    const auto& dsp = *owner;
    struct Knob
    {
        std::string name, unit;
        float centre;
    };
    const std::vector<Knob> expected = {
        {"Time Left", " ms", 0}, {"Time Right", " ms", 0}, {"Feedback", " %", 0},   {"Drive", " dB", 0},
        {"HPF", " Hz", 200},     {"LPF", " Hz", 2000},     {"Q HP", "", 1},         {"Q LP", "", 1},
        {"Mod Freq", " Hz", 1},  {"Mod Depth", " %", 0},   {"Mod Phase", "deg", 0}, {"Offset", " ms", 0},
        {"Noise", " dB", 0},     {"Mix", " %", 0},
    };
    // 6 plus 8 knobs, one for each of the 14 expected entries.
    ASSERT_EQ (dsp.knobs.size(), 6u);
    ASSERT_EQ (dsp.smallKnobs.size(), 8u);
    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.name);
        const auto& k = knob (dsp, e.name);
        EXPECT_EQ (k.unit, e.unit);
        EXPECT_EQ (k.centre, e.centre);
        EXPECT_FALSE (k.logScale);
        EXPECT_TRUE (k.active); // until the first update()
    }
    ASSERT_EQ (dsp.dropDowns.size(), 2u);
    for (const auto& choice : dsp.dropDowns)
    {
        EXPECT_TRUE (choice.hideLabel);
        // Index 1 ("fourth") is also the host default for both Subdev parameters in the table.
        EXPECT_EQ (choice.defaultIndex, 1);
        EXPECT_EQ (choice.options, kvTapeEcho::subDevOptions);
    }
    ASSERT_EQ (dsp.meters.size(), 2u);
    for (const auto& meter : dsp.meters)
    {
        EXPECT_FALSE (meter.showRms);
        EXPECT_EQ (meter.topDb, 0.0f);
        EXPECT_EQ (meter.bottomDb, -36.0f);
    }
    // Only the second meter shows a scale.
    EXPECT_FALSE (dsp.meters[0].showScale);
    EXPECT_TRUE (dsp.meters[1].showScale);
    EXPECT_EQ (dsp.latencySamples, 0);
}

// What update() enables: the time knobs that a setting does not override,
// the offset only while linked, the modulation knobs only with "Mod".
TEST (TapeEchoParameters, UpdateEnablesTheKnobsTheSwitchesLeaveInUse)
{
    struct Case
    {
        bool link, sync, modulation;
        bool timeLeft, timeRight, offset, mod;
    };
    // Linked, the right time is disabled and the offset enabled; with Sync on, both time knobs are
    // disabled; with Mod off, the three modulation knobs are disabled.
    const Case cases[] = {
        {true, false, true, true, false, true, true},
        {false, false, true, true, true, false, true},
        {true, true, false, false, false, true, false},
        {false, true, true, false, false, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.link << c.sync << c.modulation);
        auto dsp = makeEcho();
        dsp->link = c.link;
        dsp->sync = c.sync;
        dsp->modulation = c.modulation;
        dsp->update();
        EXPECT_EQ (knob (*dsp, "Time Left").active, c.timeLeft);
        EXPECT_EQ (knob (*dsp, "Time Right").active, c.timeRight);
        EXPECT_EQ (knob (*dsp, "Offset").active, c.offset);
        for (const char* name : {"Mod Freq", "Mod Depth", "Mod Phase"})
            EXPECT_EQ (knob (*dsp, name).active, c.mod) << name;
    }
}

// Equal decay: the shorter time's gain is g^(shorter / longer).
TEST (TapeEchoParameters, FeedbackGainsDecayAtTheSameRatePerSecond)
{
    struct Case
    {
        float feedbackPercent, leftMs, rightMs, left, right;
    };
    // The longer time keeps the plain gain: 50 % at 250 / 500 gives right 0.5 and left 0.5^(1/2) =
    // 0.7071; 150 % at 300 / 1200 gives left 1.5^0.25 = 1.1067.
    const Case cases[] = {
        {50, 250, 500, float (std::sqrt (0.5)), 0.5f},
        {50, 500, 250, 0.5f, float (std::sqrt (0.5))},
        {0, 250, 500, 0.0f, 0.0f},
        {80, 400, 400, 0.8f, 0.8f},
        {100, 20, 2000, 1.0f, 1.0f},
        {150, 300, 1200, float (std::pow (1.5, 0.25)), 1.5f},
        {20, 2000, 20, 0.2f, float (std::pow (0.2, 0.01))},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.feedbackPercent << " % " << c.leftMs << " " << c.rightMs);
        auto dsp = makeEcho();
        // Unlinked, so the right time comes from timeRight rather than following the left.
        dsp->link = false;
        dsp->feedbackPercent = c.feedbackPercent;
        dsp->timeLeft = c.leftMs;
        dsp->timeRight = c.rightMs;
        dsp->update();
        EXPECT_NEAR (dsp->feedbackGainLeft, c.left, 2e-6);
        EXPECT_NEAR (dsp->feedbackGainRight, c.right, 2e-6);
    }
}

TEST (TapeEchoParameters, SyncComputesTheTimesFromTheTempo)
{
    struct Case
    {
        float tempo;
        int left, right;
        bool link;
        float offset, leftMs, rightMs;
    };
    // At 120 bpm a quarter is 500 ms, an eighth dot 375 ms and a sixteenth 125 ms; at 90 bpm a
    // sixteenth dot is 250 ms and an eighth 333.33 ms.
    const Case cases[] = {
        {120, 1, 0, true, 10, 500, 510},  // linked: the offset follows the synchronised time
        {120, 2, 5, false, 10, 375, 125}, // independent: each its own division
        {40, 0, 0, true, 0, 3000, 3000},  // beyond the line, limited there
        {90, 4, 3, false, 0, 250, 333.33334f},
        {120, 9, -1, false, 0, 500, 500}, // unknown divisions count as a quarter
        {0, 0, 0, false, 0, 700, 900},    // no tempo yet: the knob times stay
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.tempo << " bpm, " << c.left << " " << c.right);
        auto dsp = makeEcho();
        dsp->timeLeft = 700.0f;
        dsp->timeRight = 900.0f;
        dsp->sync = true;
        dsp->link = c.link;
        dsp->offset = c.offset;
        dsp->subdivLeft = c.left;
        dsp->subdivRight = c.right;
        dsp->tempo = c.tempo;
        // A nonzero tempo goes through onTempoChanged, the path a tempo change takes.
        if (c.tempo != 0.0f)
            dsp->onTempoChanged();
        else
            dsp->update(); // as after a control change; a tempo of 0 never arrives
        EXPECT_FLOAT_EQ (dsp->timeLeft, c.leftMs);
        EXPECT_FLOAT_EQ (dsp->timeRight, c.rightMs);
        // The computed times must also reach both delay lines.
        EXPECT_EQ (dsp->delayLeft.delayMs, dsp->timeLeft);
        EXPECT_EQ (dsp->delayRight.delayMs, dsp->timeRight);
    }
}

// A tempo change recomputes nothing while "Sync" is off.
TEST (TapeEchoParameters, TempoChangesAreIgnoredWithoutSync)
{
    auto dsp = makeEcho();
    dsp->timeLeft = 321.0f;
    dsp->tempo = 100.0f;
    dsp->onTempoChanged();
    EXPECT_EQ (dsp->delayLeft.delayMs, 500.0f); // from the reset, before the knob moved
    EXPECT_EQ (dsp->timeLeft, 321.0f);
}

TEST (TapeEchoParameters, MixAndLevelsFollowTheirFormulas)
{
    auto dsp = makeEcho();
    // Each value is set and updated in turn, so each check shows the gains recomputed by that
    // update().
    for (const float mix : {0.0f, 50.0f, 100.0f, 30.0f})
    {
        dsp->mix = mix;
        dsp->drive = -7.5f;
        dsp->noise = -100.0f;
        dsp->update();
        EXPECT_NEAR (dsp->dryGain, std::sqrt (1.0 - mix / 100.0), 1e-7);
        EXPECT_NEAR (dsp->wetGain, std::sqrt (mix / 100.0), 1e-7);
        EXPECT_NEAR (dsp->driveGain, std::pow (10.0, -7.5 / 20.0), 1e-7);
        // -100 dB is an amplitude of 10^-5.
        EXPECT_NEAR (dsp->noiseGain, 1e-5, 1e-11);
    }
    // At mix 0 the gains must be exactly 1 and 0, not just near them.
    dsp->mix = 0.0f;
    dsp->update();
    EXPECT_EQ (dsp->dryGain, 1.0f);
    EXPECT_EQ (dsp->wetGain, 0.0f);
}
