/*
 * Checks a plug-in's parameters against a table of expected rows, once as a generic host sees them
 * and once as the processor's own ranged parameters, and checks the knob and meter records of a
 * Zorv::Plugin. Rows are matched to parameters by position, so a table must list its rows in the
 * processor's parameter order. expectBundleShows loads the bundle through BundleHost, checks its
 * description and exact count, then reuses expectHostShows for the per-row checks. SCOPED_TRACE
 * puts each row's id on every failure inside the loops.
 */
#include "ParameterTable.h"

#include "BundleHost.h"
#include "host/Parameters.h"

#include <gtest/gtest.h>

namespace ParameterTable
{
void expectHostShows (const juce::Array<juce::AudioProcessorParameter*>& parameters, const Table& table)
{
    ASSERT_GE (parameters.size(), int (table.size()));
    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& e = table[i];
        const auto& p = *parameters[int (i)];
        SCOPED_TRACE (e.id);
        EXPECT_EQ (p.getName (1024).toStdString(), e.id);
        EXPECT_TRUE (p.isAutomatable());
        if (e.kind == Kind::Float)
        {
            const auto range = Zorv::Host::numericRange (p);
            // An ASSERT inside the loop returns from the whole function, so the rows after a float
            // row without a numeric range go unchecked.
            ASSERT_TRUE (range.has_value());
            EXPECT_NEAR (range->start, e.min, 1e-6);
            EXPECT_NEAR (range->end, e.max, 1e-6);
            // The host default is normalised to 0..1 and is mapped back linearly: with min -60,
            // max 0 and a normalised default of 0.5, this gives -30.
            EXPECT_NEAR (e.min + p.getDefaultValue() * (e.max - e.min), e.defaultValue, 1e-3);
        }
        else
        {
            EXPECT_EQ (p.getNumSteps(), e.steps());
            // The normalised default times (steps - 1) gives the option index: a choice with max 3
            // has 4 steps, and a default of 2 is stored as 2/3.
            EXPECT_NEAR (p.getDefaultValue() * (e.steps() - 1), e.defaultValue, 1e-6);
        }
    }
}

void expectRecords (const juce::Array<juce::AudioProcessorParameter*>& parameters, const Table& table)
{
    ASSERT_EQ (parameters.size(), int (table.size()));
    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& e = table[i];
        SCOPED_TRACE (e.id);
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[int (i)]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID().toStdString(), e.id);
        EXPECT_EQ (p->getName (1024).toStdString(), e.id);
        // Version hints must run 1, 2, 3… in table order.
        EXPECT_EQ (p->getVersionHint(), int (i) + 1);
        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, e.min);
        EXPECT_FLOAT_EQ (range.end, e.max);
        // Each kind maps back through its own range, so choices compare option indices and bools
        // compare 0 or 1.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), e.defaultValue);
        if (e.kind == Kind::Float)
        {
            EXPECT_FLOAT_EQ (range.interval, 0.01f);
            EXPECT_FLOAT_EQ (range.skew, 1.0f);
        }
    }
}

void expectBundleShows (const char* bundle, const std::string& name, const std::string& category,
                        const Table& table)
{
    const auto plugin = BundleHost::load (bundle);
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->description().category.toStdString(), category);
    EXPECT_EQ (plugin->description().name.toStdString(), name);
    const auto& parameters = plugin->instance().getParameters();
    // The count is exact here, so a bypass added by the host would fail.
    ASSERT_EQ (parameters.size(), int (table.size()));
    expectHostShows (parameters, table);
    ASSERT_NE (plugin->instance().getBypassParameter(), nullptr);
    EXPECT_EQ (plugin->instance().getBypassParameter()->getName (1024), "Bypass");
}

void expectKnobRecords (const Zorv::Plugin& dsp, std::size_t bigKnobs,
                        const std::vector<KnobRecord>& expected)
{
    // The big row comes first in the flattened list and the small row follows it, so expected must
    // be ordered the same way.
    ASSERT_EQ (dsp.knobs.size(), bigKnobs);
    std::vector<const Zorv::KnobSpec*> knobs;
    for (const auto* row : {&dsp.knobs, &dsp.smallKnobs})
        for (const auto& knob : *row)
            knobs.push_back (&knob);
    ASSERT_EQ (knobs.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE (expected[i].name);
        EXPECT_EQ (knobs[i]->name, expected[i].name);
        EXPECT_EQ (knobs[i]->unit, expected[i].unit);
        EXPECT_NEAR (knobs[i]->centre, expected[i].centre, 1e-3);
        EXPECT_EQ (knobs[i]->logScale, expected[i].logScale);
        EXPECT_TRUE (knobs[i]->active);
    }
}

void expectGainMeterAfterTheStandardTwo (const Zorv::Plugin& dsp)
{
    // Exactly three meters. Index 2 is the gain meter, and index 1 keeps its scale.
    ASSERT_EQ (dsp.meters.size(), 3u);
    EXPECT_EQ (dsp.meters[2].name, "GR");
    EXPECT_TRUE (dsp.meters[2].gainReduction);
    EXPECT_FALSE (dsp.meters[2].showScale);
    EXPECT_FALSE (dsp.meters[2].showRms);
    EXPECT_TRUE (dsp.meters[1].showScale);
}
} // namespace ParameterTable
