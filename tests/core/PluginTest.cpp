/*
 * Tests the parameter and meter records of Zorv::Plugin through a subclass that declares one
 * record of each kind, bound to its own variables, and then calls finaliseSpecs. The record tests
 * check what that closing pass fills in: defaults read from the bound variables, the centres of
 * logarithmic knobs and the two standard meters placed first. The peak tests drive the per-block
 * slots: updatePeakLevel folds samples into blockPeaks, publishPeakLevels hands them to peakLevels
 * and resets the block, and takePeakLevel reads a published pair and returns the slot to rest.
 */
#include "core/Plugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
class RecordsPlugin : public Zorv::Plugin
{
public:
    // The closing pass runs last, after every record is in place, so it can read every bound
    // variable.
    RecordsPlugin()
    {
        // The centre is given as 0 with the logarithmic flag set, and the centre test expects it
        // back as the geometric mean of the range.
        knobGroups.push_back ({"Band", {{&groupFreq, "Freq", " Hz", 20.0f, 20000.0f, 0.0f, true}}});
        knobs.push_back ({&frequency, "Frequency", " Hz", 20.0f, 20000.0f, 0.0f, true});
        // The given centre of 40 is kept, as the centre test checks.
        knobs.push_back ({&mix, "Mix", " %", 0.0f, 100.0f, 40.0f});
        knobs.push_back ({nullptr, "Unbound", "", 0.0f, 1.0f, 0.0f, false, true, 0.25f});
        // Mix is bound again in a second list, so the activation test can show which list the name
        // lookup searches.
        smallKnobs.push_back ({&mix, "Mix", " %", 0.0f, 100.0f});
        toggles.push_back ({&enabled, "Enable"});
        dropDowns.push_back ({&mode, "Mode", {"A", "B", "C"}});
        radioButtonSets.push_back ({&source, "Side Chain", {"Normal", "Feedback", "External"}});
        toggleSets.push_back ({"Solo", {{&solo, "Low"}}});
        // This meter becomes meters[2] once the two standard meters go in front; peak slot 2 then
        // acts as a gain-reduction slot resting at 1.
        meters.push_back ({"GR", 0.0f, -24.0f, true});
        finaliseSpecs();
    }
    Zorv::Stereo<float> process (Zorv::Stereo<float> x) override { return x; }

    // The starting values differ from the ranges' ends, so the tests can tell a bound value from a
    // record's own default.
    float groupFreq = 1000.0f, frequency = 440.0f, mix = 50.0f;
    bool enabled = true, solo = true;
    int mode = 2, source = 1;
};
} // namespace

TEST (PluginRecords, ClosingPassTakesDefaultsFromTheBoundVariables)
{
    RecordsPlugin p;
    EXPECT_TRUE (p.ready);
    EXPECT_EQ (p.knobGroups[0].members[0].defaultValue, 1000.0f);
    EXPECT_EQ (p.knobs[0].defaultValue, 440.0f);
    EXPECT_EQ (p.knobs[1].defaultValue, 50.0f);
    EXPECT_EQ (p.knobs[2].defaultValue, 0.25f); // no target: keeps its own
    EXPECT_TRUE (p.toggles[0].defaultValue);
    EXPECT_EQ (p.dropDowns[0].defaultIndex, 2);
    EXPECT_EQ (p.radioButtonSets[0].defaultIndex, 1);
    EXPECT_TRUE (p.toggleSets[0].members[0].defaultValue);
}

TEST (PluginRecords, LogarithmicKnobsCentreOnTheGeometricMean)
{
    RecordsPlugin p;
    // Worked example: sqrt(20 × 20000) = sqrt(400000) ≈ 632.4555 Hz, the midpoint of 20 Hz to 20
    // kHz on a log scale.
    EXPECT_NEAR (p.knobs[0].centre, 632.4555f, 1e-3f);
    EXPECT_NEAR (p.knobGroups[0].members[0].centre, 632.4555f, 1e-3f);
    EXPECT_EQ (p.knobs[1].centre, 40.0f);
}

TEST (PluginRecords, StandardMetersComeFirst)
{
    RecordsPlugin p;
    // One meter was declared, so adding the two standard ones makes three.
    ASSERT_EQ (p.meters.size(), 3u);
    EXPECT_EQ (p.meters[0].name, "IN");
    EXPECT_FALSE (p.meters[0].showScale);
    EXPECT_EQ (p.meters[1].name, "OUT");
    EXPECT_TRUE (p.meters[1].showScale);
    for (int i : {0, 1})
    {
        EXPECT_EQ (p.meters[i].bottomDb, -36.0f);
        EXPECT_EQ (p.meters[i].releaseTime, 0.25f);
        EXPECT_EQ (p.meters[i].holdTime, 2.0f);
        EXPECT_TRUE (p.meters[i].showRms);
        EXPECT_FALSE (p.meters[i].gainReduction);
    }
}

TEST (PluginRecords, ActivationFindsTheMainRowFirstAndIgnoresUnknownNames)
{
    RecordsPlugin p;
    // Mix names both knobs[1] and smallKnobs[0]; only the first is switched off.
    p.deactivateParameter ("Mix");
    EXPECT_FALSE (p.knobs[1].active);
    EXPECT_TRUE (p.smallKnobs[0].active);
    EXPECT_TRUE (p.uiDirty);

    p.uiDirty = false;
    p.deactivateParameter ("Freq"); // group members are not searched
    p.activateParameter ("No such knob");
    // Neither call matched a main-row record, so neither marked the UI dirty.
    EXPECT_FALSE (p.uiDirty);
    EXPECT_TRUE (p.knobGroups[0].members[0].active);

    p.activateParameter ("Mix");
    EXPECT_TRUE (p.knobs[1].active);
    EXPECT_TRUE (p.uiDirty);
}

TEST (PeakSlots, LevelSlotKeepsTheLargerMagnitudePair)
{
    RecordsPlugin p;
    struct Step
    {
        Zorv::Stereo<float> x, held;
    };
    // Each step gives an input and the pair expected to be held after it. The third step keeps the
    // earlier pair whole, even though its right channel, -0.8, outgrows the held 0.1, and the NaN
    // step changes nothing.
    const Step steps[] = {{{0.5f, -0.2f}, {0.5f, -0.2f}},
                          {{-0.9f, 0.1f}, {-0.9f, 0.1f}},
                          {{0.3f, -0.8f}, {-0.9f, 0.1f}},
                          {{std::nanf (""), 0.0f}, {-0.9f, 0.1f}}};
    for (const auto& s : steps)
    {
        // The sample comes back unchanged; memcmp compares bits, so a NaN must come back as the
        // very same NaN.
        const auto returned = p.updatePeakLevel (0, s.x);
        EXPECT_EQ (std::memcmp (&returned, &s.x, sizeof returned), 0);
        EXPECT_EQ (p.blockPeaks[0].left, s.held.left);
        EXPECT_EQ (p.blockPeaks[0].right, s.held.right);
        EXPECT_EQ (p.peakLevels[0].load().left, 0.0f); // the editor sees it once the block ends
    }
    // Publishing copies the held pair into peakLevels and resets the block slot.
    p.publishPeakLevels();
    EXPECT_EQ (p.blockPeaks[0].left, 0.0f); // the next block starts at rest
    EXPECT_EQ (p.peakLevels[0].load().left, -0.9f);
    EXPECT_EQ (p.peakLevels[0].load().right, 0.1f);
    // Taking returns the published pair and puts the slot back at rest.
    const auto taken = p.takePeakLevel (0);
    EXPECT_EQ (taken.left, -0.9f);
    EXPECT_EQ (p.peakLevels[0].load().left, 0.0f);
}

TEST (PeakSlots, GainReductionSlotKeepsTheDeepestReduction)
{
    RecordsPlugin p;
    EXPECT_EQ (p.peakLevels[2].load().left, 1.0f); // rests at unity from the start
    EXPECT_EQ (p.peakLevels[0].load().left, 0.0f);
    // For gain reduction a smaller value is a deeper reduction, so the lower pair wins.
    p.updatePeakLevel (2, {0.5f, 0.8f});
    EXPECT_EQ (p.blockPeaks[2].left, 0.5f);
    p.updatePeakLevel (2, {0.6f, 0.9f});
    // {0.6, 0.9} is shallower than {0.5, 0.8} in both channels, so the held pair stays.
    EXPECT_EQ (p.blockPeaks[2].left, 0.5f);
    EXPECT_EQ (p.blockPeaks[2].right, 0.8f);
    p.publishPeakLevels();
    EXPECT_EQ (p.peakLevels[2].load().left, 0.5f);
    EXPECT_EQ (p.blockPeaks[2].left, 1.0f); // the next block starts at rest
    // A later block's shallower reduction does not replace the untaken deeper one.
    p.updatePeakLevel (2, {0.7f, 0.6f});
    p.publishPeakLevels();
    EXPECT_EQ (p.peakLevels[2].load().left, 0.5f);
    EXPECT_EQ (p.peakLevels[2].load().right, 0.8f);
    // This pair's right channel, 0.25, goes below both 0.5 and 0.8 of the untaken pair, so it is
    // published over it.
    p.updatePeakLevel (2, {0.7f, 0.25f});
    p.publishPeakLevels();
    EXPECT_EQ (p.peakLevels[2].load().right, 0.25f);
    const auto taken = p.takePeakLevel (2);
    EXPECT_EQ (taken.right, 0.25f);
    EXPECT_EQ (p.peakLevels[2].load().left, 1.0f);
    EXPECT_EQ (p.peakLevels[2].load().right, 1.0f);
}

// The block form must keep the very pair the sample-by-sample form keeps:
// ties, signed zeros, NaNs in either channel and lengths off the vector width.
TEST (PeakSlots, BlockFormKeepsThePairOfTheSampleBySampleForm)
{
    const float nan = std::nanf ("");
    const std::vector<std::vector<Zorv::Stereo<float>>> blocks = {
        {},
        {{0.25f, -0.5f}},
        {{0.5f, -0.5f},
         {-0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.1f, 0.2f},
         {0.2f, 0.1f},
         {-0.5f, -0.5f},
         {0.0f, 0.3f},
         {0.3f, 0.0f},
         {0.5f, 0.25f}},
        {{0.0f, -0.0f},
         {-0.0f, 0.0f},
         {-0.0f, -0.0f},
         {0.0f, 0.0f},
         {0.0f, 0.7f},
         {-0.0f, 0.7f},
         {0.0f, 0.0f},
         {-0.0f, 0.0f},
         {0.0f, -0.0f},
         {0.0f, 0.0f},
         {0.0f, 0.0f}},
        {{nan, 0.2f},
         {0.3f, nan},
         {nan, nan},
         {0.1f, 0.9f},
         {nan, 0.9f},
         {0.9f, nan},
         {0.05f, 0.08f},
         {0.9f, 0.1f},
         {0.9f, -0.9f},
         {nan, 0.01f},
         {0.02f, 0.5f},
         {1.0f, 2.0f},
         {3.0f, 1.0f},
         {0.2f, nan},
         {-3.0f, 0.5f},
         {0.4f, 0.3f},
         {0.7f, 0.6f}},
    };
    // Slot 0 is a level slot and slot 2 a gain-reduction slot, so both comparison rules are
    // covered.
    for (std::size_t meter : {std::size_t{0}, std::size_t{2}})
        for (std::size_t b = 0; b < blocks.size(); ++b)
            for (std::size_t offset = 0; offset <= blocks[b].size(); ++offset)
            {
                // Rotations put each pair at every lane of the vector pass.
                std::vector<float> left, right;
                for (std::size_t i = 0; i < blocks[b].size(); ++i)
                {
                    const auto& x = blocks[b][(i + offset) % blocks[b].size()];
                    left.push_back (x.left);
                    right.push_back (x.right);
                }
                RecordsPlugin sampled, blocked;
                // Both plug-ins start from the same held pair rather than from rest, so each block
                // has to beat an earlier value and not just fill an empty slot.
                for (auto* p : {&sampled, &blocked})
                    p->updatePeakLevel (meter, meter == 0 ? Zorv::Stereo<float>{0.2f, 0.0f}
                                                          : Zorv::Stereo<float>{0.75f, 0.9f});
                for (std::size_t i = 0; i < left.size(); ++i)
                    sampled.updatePeakLevel (meter, {left[i], right[i]});
                // The block form takes the two channels as separate arrays with a count.
                blocked.updatePeakLevels (meter, left.data(), right.data(), left.size());
                EXPECT_EQ (std::memcmp (&sampled.blockPeaks[meter], &blocked.blockPeaks[meter],
                                        sizeof (Zorv::Stereo<float>)),
                           0)
                    << "meter " << meter << ", block " << b << ", rotation " << offset;
            }
}
