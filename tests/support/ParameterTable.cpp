#include "ParameterTable.h"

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
            ASSERT_TRUE (range.has_value());
            EXPECT_NEAR (range->start, e.min, 1e-6);
            EXPECT_NEAR (range->end, e.max, 1e-6);
            EXPECT_NEAR (e.min + p.getDefaultValue() * (e.max - e.min), e.defaultValue, 1e-3);
        }
        else
        {
            EXPECT_EQ (p.getNumSteps(), e.steps());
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
        EXPECT_EQ (p->getVersionHint(), int (i) + 1);
        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, e.min);
        EXPECT_FLOAT_EQ (range.end, e.max);
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), e.defaultValue);
        if (e.kind == Kind::Float)
        {
            EXPECT_FLOAT_EQ (range.interval, 0.01f);
            EXPECT_FLOAT_EQ (range.skew, 1.0f);
        }
    }
}
} // namespace ParameterTable
