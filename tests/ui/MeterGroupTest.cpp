/*
 * Tests how a meter group turns meter records into stereo meter components and optional scales,
 * and how it lays them out in units of 35 pixels. The ThreeMeters fixture builds a level meter
 * pair with scales and a gain-reduction meter without one, and `childBounds` flattens the children
 * into left-to-right order for comparison. Layout tests call `setBounds`, then read back the
 * bounds of meters, scales and each meter's label and channels. The last tests check scale figures
 * and that `refresh` routes each channel's values.
 */
#include "ui/MeterGroup.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Two level meters with scales, then a gain-reduction meter without.
struct ThreeMeters
{
    ThreeMeters()
        : records{{"IN", 0.0f, -36.0f, false, true, 0.25f, 2.0f, true},
                  {"OUT", 0.0f, -36.0f, false, true, 0.25f, 2.0f, true},
                  {"GR", 0.0f, -36.0f, true, false, 0.25f, 2.0f, false}},
          group (ui, records)
    {
        // Set before any layout, so the later check on each channel's font height sees this value
        // passed down.
        group.setFontSize (14.4f);
    }

    // Yields each meter followed by its scale when it has one; `s` counts scales on its own
    // because the GR meter has no scale, so meter index and scale index drift apart.
    std::vector<juce::Rectangle<int>> childBounds() const
    {
        std::vector<juce::Rectangle<int>> bounds;
        for (size_t i = 0, s = 0; i < group.meters.size(); ++i)
        {
            bounds.push_back (group.meters[i]->getBounds());
            if (group.meters[i]->hasMeterScale)
                bounds.push_back (group.scales[s++]->getBounds());
        }
        return bounds;
    }

    // Declared in this order so `ui` and `records` exist before `group` is constructed from them,
    // since members initialise in declaration order.
    Zorv::UiSpec ui;
    std::vector<Zorv::MeterSpec> records;
    Zorv::MeterGroup group;
};

TEST (MeterGroup, BuildsOneStereoMeterPerRecordAndScalesWhereAsked)
{
    ThreeMeters m;
    ASSERT_EQ (m.group.meters.size(), 3u);
    ASSERT_EQ (m.group.scales.size(), 2u);
    EXPECT_NE (dynamic_cast<Zorv::StereoMeter<Zorv::Meter>*> (m.group.meters[0].get()), nullptr);
    EXPECT_NE (dynamic_cast<Zorv::StereoMeter<Zorv::GrMeter>*> (m.group.meters[2].get()), nullptr);
    EXPECT_EQ (m.group.meters[0]->leftMeter().name, "L");
    EXPECT_EQ (m.group.meters[0]->rightMeter().name, "R");
    // Scale 1 belongs to the second meter and reads that meter's left channel.
    EXPECT_EQ (m.group.scales[1]->meter, &m.group.meters[1]->leftMeter());
}

TEST (MeterGroup, MinimalWidthLaysOutMeterScaleMeterScaleMeter)
{
    ThreeMeters m;
    EXPECT_FLOAT_EQ (m.group.getMinimalWidth(), 280.0f); // (3 x 2 + 2) x 35
    m.group.setBounds (0, 0, 280, 400);
    const std::vector<juce::Rectangle<int>> expected{
        {0, 0, 70, 400}, {70, 20, 35, 380}, {105, 0, 70, 400}, {175, 20, 35, 380}, {210, 0, 70, 400}};
    // A stereo meter takes 2 units (70 pixels) and a scale 1 unit; the scales start at y 20 and
    // are 380 high, under the 20-pixel title.
    EXPECT_EQ (m.childBounds(), expected); // the scales start below the titles
    auto& in = dynamic_cast<Zorv::StereoMeter<Zorv::Meter>&> (*m.group.meters[0]);
    EXPECT_EQ (in.label.getBounds(), juce::Rectangle<int> (0, 0, 70, 20));
    EXPECT_EQ (in.left.getBounds(), juce::Rectangle<int> (0, 20, 35, 380));
    EXPECT_EQ (in.right.getBounds(), juce::Rectangle<int> (35, 20, 35, 380));
    EXPECT_FLOAT_EQ (in.left.fontHeight, 14.4f);
}

TEST (MeterGroup, MonoShowsOneTitledColumnPerMeter)
{
    ThreeMeters m;
    // With one column per meter the title row goes away, so scales take the full 400-pixel height
    // and the left channel carries the meter's name.
    m.group.meterColumns = 1;
    for (auto& meter : m.group.meters)
        meter->mono = true;
    EXPECT_FLOAT_EQ (m.group.getMinimalWidth(), 175.0f); // (3 x 1 + 2) x 35
    m.group.setBounds (0, 0, 175, 400);
    const std::vector<juce::Rectangle<int>> expected{
        {0, 0, 35, 400}, {35, 0, 35, 400}, {70, 0, 35, 400}, {105, 0, 35, 400}, {140, 0, 35, 400}};
    EXPECT_EQ (m.childBounds(), expected);
    auto& in = dynamic_cast<Zorv::StereoMeter<Zorv::Meter>&> (*m.group.meters[0]);
    EXPECT_EQ (in.left.getBounds(), juce::Rectangle<int> (0, 0, 35, 400));
    EXPECT_EQ (in.left.name, "IN");
    EXPECT_FALSE (in.right.isVisible());
}

TEST (MeterGroup, NarrowGroupShrinksEveryUnitEvenly)
{
    ThreeMeters m;
    // The 2 spare pixels stay unused at the right: the last meter ends at 248.
    m.group.setBounds (0, 0, 250, 400); // units of 250 / 8 = 31, 2 pixels left over
    const std::vector<juce::Rectangle<int>> expected{
        {0, 0, 62, 400}, {62, 20, 31, 380}, {93, 0, 62, 400}, {155, 20, 31, 380}, {186, 0, 62, 400}};
    EXPECT_EQ (m.childBounds(), expected);
}

TEST (MeterScale, FiguresAreWholeDecibelsBelowTheTop)
{
    Zorv::UiSpec ui;
    std::vector<Zorv::MeterSpec> records{{"OUT", 0.0f, -36.0f, false, true, 0.25f, 2.0f, true},
                                         {"WIDE", 0.0f, -50.0f, false, true, 0.25f, 2.0f, true}};
    Zorv::MeterGroup group (ui, records);
    const char* const narrow[] = {"0", "3", "6", "9", "12", "15", "18", "21", "24", "27", "30", "33"};
    // 50 / 12 = 4.1666665 dB a dot, multiplied in single precision.
    const char* const wide[] = {"0", "4", "8", "12", "16", "20", "25", "29", "33", "37", "41", "45"};
    for (int i = 0; i < 12; ++i)
    {
        // 36 dB over 12 dots gives 3 dB a dot on the first scale.
        EXPECT_EQ (group.scales[0]->figure (i), juce::String ("- ") + narrow[i]);
        EXPECT_EQ (group.scales[1]->figure (i), juce::String ("- ") + wide[i]);
    }
}

TEST (StereoMeter, RefreshFeedsEachChannelItsOwnValues)
{
    ThreeMeters m;
    // The first pair feeds the levels and the second the RMS levels; the negative sample is stored
    // with its sign.
    m.group.meters[0]->refresh ({0.5f, -0.25f}, {0.1f, 0.2f});
    EXPECT_FLOAT_EQ (m.group.meters[0]->leftMeter().level, 0.5f);
    EXPECT_FLOAT_EQ (m.group.meters[0]->rightMeter().level, -0.25f);
    EXPECT_FLOAT_EQ (m.group.meters[0]->leftMeter().rmsLevel, 0.1f);
    EXPECT_FLOAT_EQ (m.group.meters[0]->rightMeter().rmsLevel, 0.2f);
}
} // namespace
