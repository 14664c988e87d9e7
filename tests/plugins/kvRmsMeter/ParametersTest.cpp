// What the plug-in declares: its parameters as a host lists them, its knob and
// meter records, and its latency.

#include "BundleHost.h"
#include "kvRmsMeter.h"

#include "core/KvPluginAudioProcessor.h"
#include "host/Parameters.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// One parameter as the tests expect it, matched by position.
struct Expected
{
    std::string id;
    bool isFloat;
    float min, max, defaultValue; // a choice's range is its option indices
};

// Creation order; the version hint of each is its position counted from 1.
const std::vector<Expected> expectedParameters = {
    {"Decay", true, 0, 1, 0.1f},  {"Hold", true, 0, 10, 2},  {"RMS_Time", true, 1, 1000, 10},
    {"UI_Scale", false, 0, 6, 2}, {"Theme", false, 0, 1, 0}, {"Oversampling", false, 0, 3, 0},
};
} // namespace

// Loads the built plug-in bundle through the host code, as a host would.
TEST (RmsMeterParameters, TheBundleListsEveryParameterInOrderWithItsRangeAndDefault)
{
    auto plugin = BundleHost::load (KVRMSMETER_BUNDLE);
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->description().name.toStdString(), "kvRmsMeter");
    EXPECT_EQ (plugin->description().category.toStdString(), "Fx");
    const auto& parameters = plugin->instance().getParameters();
    // The host's own bypass parameter may follow.
    ASSERT_GE (parameters.size(), int (expectedParameters.size()));
    // One extra entry is allowed for the host's bypass parameter, but no more.
    ASSERT_LE (parameters.size(), int (expectedParameters.size()) + 1);
    for (size_t i = 0; i < expectedParameters.size(); ++i)
    {
        const auto& e = expectedParameters[i];
        const auto& p = *parameters[int (i)];
        SCOPED_TRACE (e.id);
        EXPECT_EQ (p.getName (1024).toStdString(), e.id);
        if (e.isFloat)
        {
            // A float parameter must expose a numeric range; the check stops here if it does not.
            const auto range = Zorv::Host::numericRange (p);
            ASSERT_TRUE (range.has_value());
            EXPECT_NEAR (range->start, e.min, 1e-6);
            EXPECT_NEAR (range->end, e.max, 1e-6);
            // The normalised default is mapped linearly onto the range. Hold: 0 + 0.2 × 10 = 2.
            // RMS_Time: 1 + (9 / 999) × 999 = 10.
            EXPECT_NEAR (e.min + p.getDefaultValue() * (e.max - e.min), e.defaultValue, 1e-3);
        }
        else
        {
            // A choice with option indices 0..max has max + 1 steps, so UI_Scale has 7 and
            // Oversampling 4.
            EXPECT_EQ (p.getNumSteps(), int (e.max) + 1);
            // For a choice, the normalised default times the top index gives the default index:
            // UI_Scale 2/6 × 6 = 2.
            EXPECT_NEAR (p.getDefaultValue() * e.max, e.defaultValue, 1e-6);
        }
    }
}

// An in-process instance with no host bypass, so the count must match exactly.
TEST (RmsMeterParameters, IdentifiersStepsAndVersionHintsFollowTheRecords)
{
    const auto processor = std::make_unique<KvPluginInstance<kvRmsMeter>> ("kvRmsMeter");
    const auto& parameters = processor->getParameters();
    ASSERT_EQ (parameters.size(), int (expectedParameters.size()));
    for (size_t i = 0; i < expectedParameters.size(); ++i)
    {
        const auto& e = expectedParameters[i];
        SCOPED_TRACE (e.id);
        // Each parameter must be a ranged parameter; a null cast means it is not, and the case
        // stops.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[int (i)]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID().toStdString(), e.id);
        EXPECT_EQ (p->getVersionHint(), int (i) + 1);
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), e.defaultValue);
        if (e.isFloat)
        {
            // Float parameters move in steps of 0.01 with no skew.
            EXPECT_FLOAT_EQ (p->getNormalisableRange().interval, 0.01f);
            EXPECT_FLOAT_EQ (p->getNormalisableRange().skew, 1.0f);
        }
    }
}

// Checks the DSP object's own declarations directly, without a processor or host around it.
TEST (RmsMeterParameters, RecordsDeclareThreeLinearKnobsAndThePeakAndRmsMeters)
{
    const auto dsp = std::make_unique<kvRmsMeter>();
    struct Knob
    {
        const char* name;
        const char* unit;
        const float* target;
    };
    const Knob knobs[] = {
        {"Decay", " s", &dsp->decay}, {"Hold", " s", &dsp->hold}, {"RMS Time", " ms", &dsp->rmsTime}};
    ASSERT_EQ (dsp->knobs.size(), std::size (knobs));
    for (size_t i = 0; i < std::size (knobs); ++i)
    {
        const auto& k = dsp->knobs[i];
        SCOPED_TRACE (knobs[i].name);
        EXPECT_EQ (k.name, knobs[i].name);
        EXPECT_EQ (k.unit, knobs[i].unit);
        // Pointer identity: each knob must write to exactly this member of the object.
        EXPECT_EQ (k.target, knobs[i].target);
        EXPECT_EQ (k.centre, 0.0f);
        EXPECT_FALSE (k.logScale);
        EXPECT_TRUE (k.active);
        // A knob's default is whatever its member holds right after construction.
        EXPECT_EQ (k.defaultValue, *knobs[i].target);
    }
    EXPECT_TRUE (dsp->smallKnobs.empty());
    EXPECT_TRUE (dsp->toggles.empty());
    EXPECT_TRUE (dsp->knobGroups.empty());
    EXPECT_TRUE (dsp->dropDowns.empty());
    EXPECT_TRUE (dsp->toggleSets.empty());
    EXPECT_TRUE (dsp->radioButtonSets.empty());

    // Before the first update the records keep their construction times.
    ASSERT_EQ (dsp->meters.size(), 2u);
    // Only "Peak" shows the RMS fill, and only "RMS" shows a scale.
    const bool scale[] = {false, true}, rms[] = {true, false};
    const char* names[] = {"Peak", "RMS"};
    for (size_t i = 0; i < 2; ++i)
    {
        const auto& m = dsp->meters[i];
        SCOPED_TRACE (names[i]);
        EXPECT_EQ (m.name, names[i]);
        EXPECT_EQ (m.topDb, 0.0f);
        EXPECT_EQ (m.bottomDb, -50.0f);
        EXPECT_FALSE (m.gainReduction);
        EXPECT_EQ (m.showScale, scale[i]);
        EXPECT_EQ (m.showRms, rms[i]);
        // These construction values, 0.25 s and 2 s, differ from the Decay parameter's 0.1
        // default, so a first update() is needed to bring the records in line.
        EXPECT_EQ (m.releaseTime.load(), 0.25f);
        EXPECT_EQ (m.holdTime.load(), 2.0f);
    }
    EXPECT_EQ (dsp->latencySamples, 0);
    // 48 samples is one millisecond at 48 kHz.
    EXPECT_EQ (dsp->rmsDetector.left.numBlocks.load(), 1000);
    EXPECT_EQ (dsp->rmsDetector.right.blockLength.load(), 48);
}

// The converter's 23 samples with oversampling, nothing of its own.
TEST (RmsMeterParameters, ReportsNoLatencyButTheConvertersOwn)
{
    // The content of the input does not matter here; only the reported latency is checked.
    const auto input = BundleHost::sine (0.5, 1000.0, 4096, 48000.0);
    for (const int choice : {0, 1, 2, 3})
    {
        BundleHost::Options options;
        options.settings = {{"Oversampling", double (choice)}};
        // All three oversampling factors report the same 23 samples.
        EXPECT_EQ (BundleHost::render (KVRMSMETER_BUNDLE, input, options).latency, choice == 0 ? 0 : 23)
            << choice;
    }
}
