#include "ui/Meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

float fromDb (double dB)
{
    return static_cast<float> (std::pow (10.0, dB / 20.0));
}

Zorv::MeterSpec levelRecord (float holdTime = 2.0f)
{
    return {"IN", 0.0f, -36.0f, false, false, 0.25f, holdTime, true};
}

Zorv::MeterSpec reductionRecord()
{
    return {"GR", 0.0f, -36.0f, true, true, 0.25f, 2.0f, false};
}

// A meter as the editor runs it: ticks at the refresh rate, 50 per second.
template <typename M>
struct Ticking
{
    explicit Ticking (Zorv::MeterSpec r) : record (r), meter (record, ui)
    {
        meter.updateRelease (ui.refreshRate);
    }

    void tick (float level, float rms = 0.0f)
    {
        meter.level = level;
        meter.rmsLevel = rms;
        meter.refresh (false);
    }
    // The share of the column that is lit: whole dots plus the partly lit one.
    float litDots() const
    {
        const bool reduction = record.gainReduction;
        const int whole = reduction ? std::max (meter.activeDot, 0) : meter.numDots - meter.activeDot;
        const int fractDot = reduction ? meter.activeDot : meter.activeDot - 1;
        return float (std::min (whole, meter.numDots)) +
               (fractDot >= 0 && fractDot < meter.numDots ? meter.fractAlpha : 0.0f);
    }

    Zorv::MeterSpec record;
    Zorv::UiSpec ui;
    M meter;
};

struct DotCase
{
    float level;
    int activeDot;
    float fractAlpha;
};

// 12 dots over 0 .. -36 dB, 3 dB a dot; dot 0 is the top one.
TEST (Meter, LevelLightsTheDotsBelowItAndPartOfTheNext)
{
    const DotCase cases[] = {
        {1.0f, 0, 0.0f},                   // 0 dB: every dot
        {2.0f, 0, 0.0f},                   // above the top: limited to 0 dB
        {fromDb (-1.0), 1, 2.0f / 3.0f},   // dots 1 .. 11, dot 0 at 2/3
        {fromDb (-4.5), 2, 0.5f},          // dots 2 .. 11, dot 1 half
        {fromDb (-10.0), 4, 2.0f / 3.0f},  // 26 / 3 = 8.67 dots
        {fromDb (-20.0), 7, 1.0f / 3.0f},  // 16 / 3 = 5.33 dots
        {fromDb (-35.0), 12, 1.0f / 3.0f}, // only the bottom dot, at 1/3
        {fromDb (-40.0), 12, 0.0f},        // below the bottom: nothing
        {0.0f, 12, 0.0f},                  // silence
        {nan, 12, 0.0f},                   // not finite: silence
        {-0.5f, 3, 0.99313f},              // a negative sample counts by its magnitude: -6.02 dB
    };
    for (const auto& c : cases)
    {
        Ticking<Zorv::Meter> t (levelRecord());
        t.tick (c.level);
        EXPECT_EQ (t.meter.activeDot, c.activeDot) << "level " << c.level;
        EXPECT_NEAR (t.meter.fractAlpha, c.fractAlpha, 1e-4) << "level " << c.level;
    }
}

TEST (Meter, GainReductionLightsFromTheTop)
{
    const DotCase cases[] = {
        {1.0f, -1, 1.0f},                 // no reduction: no dot (the fraction falls on dot -1)
        {fromDb (-1.0), 0, 1.0f / 3.0f},  // dot 0 at 1/3, no whole dot
        {0.5f, 2, 0.00687f},              // -6.02 dB: dots 0 and 1, dot 2 barely
        {1.5f, 2, 0.00687f},              // the sensor sees |1 - gain|: like 0.5
        {fromDb (-20.0), 6, 2.0f / 3.0f}, // 6 dots and 2/3 of the seventh
        {0.0f, 11, 1.0f},                 // full reduction: every dot
        {nan, 11, 1.0f},                  // not finite: a gain of 0
    };
    for (const auto& c : cases)
    {
        Ticking<Zorv::GrMeter> t (reductionRecord());
        t.tick (c.level);
        EXPECT_EQ (t.meter.activeDot, c.activeDot) << "gain " << c.level;
        EXPECT_NEAR (t.meter.fractAlpha, c.fractAlpha, 1e-4) << "gain " << c.level;
    }
}

// Whole dots plus the fraction always show the level's distance from the
// bottom (level meter) or from the top (gain reduction) in dots.
TEST (Meter, LitShareIsTheLevelInDots)
{
    for (double dB = -35.9; dB < 0.0; dB += 0.37)
    {
        Ticking<Zorv::Meter> level (levelRecord());
        level.tick (fromDb (dB));
        EXPECT_NEAR (level.litDots(), (dB + 36.0) / 3.0, 1e-4) << dB << " dB";

        Ticking<Zorv::GrMeter> reduction (reductionRecord());
        reduction.tick (fromDb (dB));
        EXPECT_NEAR (reduction.litDots(), -dB / 3.0, 2e-4) << dB << " dB";
    }
}

TEST (Meter, RmsDotFollowsTheRmsReading)
{
    Ticking<Zorv::Meter> t (levelRecord());
    t.tick (1.0f, fromDb (-10.0));
    EXPECT_EQ (t.meter.activeDot, 0);
    EXPECT_EQ (t.meter.rmsDot, 4);
    t.tick (1.0f, nan);
    EXPECT_EQ (t.meter.rmsDot, 12);
}

// After a peak the sensor holds 100 ms (5 ticks), then falls with the release:
// exp(-2200 / (50 x 250)) a tick, 20 log10 of which is 1.529 dB.
TEST (Meter, FullScalePeakHoldsFiveTicksThenFallsWithTheRelease)
{
    Ticking<Zorv::Meter> t (levelRecord());
    t.tick (1.0f);
    const double dbPerTick = 2200.0 / (50.0 * 250.0) * 20.0 / std::log (10.0);
    EXPECT_NEAR (dbPerTick, 1.529, 1e-3);
    int firstDark = -1;
    for (int k = 1; k <= 40; ++k)
    {
        t.tick (0.0f);
        const double expectedDb = k <= 5 ? 0.0 : -(k - 5) * dbPerTick;
        EXPECT_NEAR (t.litDots(), std::max (0.0, (expectedDb + 36.0) / 3.0), 2e-3) << "tick " << k;
        if (firstDark < 0 && t.litDots() == 0.0f)
            firstDark = k;
    }
    // 36 dB take 23.5 ticks of release after the hold.
    EXPECT_EQ (firstDark, 29);
}

TEST (Meter, HoldRingStaysForTheHoldTimeThenMarksTheCurrentLevel)
{
    Ticking<Zorv::Meter> t (levelRecord()); // 2 s: 100 ticks
    EXPECT_EQ (t.meter.peakHoldTicks, 100);
    // A fresh meter holds 0 dB on the top dot until its first hold time ends.
    for (int k = 0; k < 99; ++k)
        t.tick (0.0f);
    EXPECT_EQ (t.meter.peakDot, 0);
    t.tick (0.0f);
    EXPECT_EQ (t.meter.peakDot, 11); // silence: the bottom dot
    for (int k = 0; k < 300; ++k)
        t.tick (0.0f);
    EXPECT_EQ (t.meter.peakDot, 11);

    t.tick (fromDb (-10.0)); // a new peak: the partly lit dot 3
    EXPECT_EQ (t.meter.peakDot, 3);
    int ticksHeld = 0;
    while (t.meter.peakDot == 3 && ticksHeld < 1000)
    {
        t.tick (fromDb (-30.0));
        ++ticksHeld;
    }
    EXPECT_EQ (ticksHeld, 101); // the peak tick's 100 successors, then the hold ends
    EXPECT_EQ (t.meter.peakDot, t.meter.activeDot - 1);
}

TEST (Meter, HoldTimeZeroEndsEveryHoldOnTheNextTick)
{
    Ticking<Zorv::Meter> t (levelRecord (0.0f));
    t.tick (fromDb (-1.0));
    t.tick (fromDb (-1.0)); // not a new peak, and no hold
    EXPECT_EQ (t.meter.peakHoldDb, -36.0f);
    t.tick (fromDb (-10.0));
    EXPECT_EQ (t.meter.peakDot, t.meter.activeDot - 1);
}

TEST (Meter, GainReductionRingMarksTheLowestFullyLitDot)
{
    Ticking<Zorv::GrMeter> t (reductionRecord());
    t.tick (fromDb (-1.0)); // no fully lit dot: no ring
    EXPECT_EQ (t.meter.peakDot, -1);
    t.tick (0.5f); // deeper: a new peak, dots 0 and 1 lit
    EXPECT_EQ (t.meter.peakDot, 1);
    t.tick (1.0f); // the sensor holds the reduction, the ring stays
    EXPECT_EQ (t.meter.peakDot, 1);
}

TEST (Meter, GeometryScalesWithTheWidth)
{
    Zorv::MeterSpec record = levelRecord();
    Zorv::UiSpec ui;
    Zorv::Meter m (record, ui);
    m.refresh (true); // no width yet: the geometry at meterWidth
    EXPECT_FLOAT_EQ (m.dotMargin, 10.0f);
    EXPECT_FLOAT_EQ (m.dotSize, 15.0f);
    EXPECT_FLOAT_EQ (m.dotPitch, 25.0f);
    m.setBounds (0, 0, 70, 700);
    m.refresh (true);
    EXPECT_FLOAT_EQ (m.dotMargin, 20.0f);
    EXPECT_FLOAT_EQ (m.dotSize, 30.0f);
    EXPECT_FLOAT_EQ (m.dotPitch, 50.0f);
    m.refresh (false); // the editor's size reading: unscaled
    EXPECT_FLOAT_EQ (m.dotPitch, 25.0f);
}

// The worked example drawn: -1 dB lights dots 1 .. 11 at 0.7 and dot 0 at 2/3.
TEST (Meter, PaintsLitDotsAtTheirOpacity)
{
    for (const float holdTime : {2.0f, 0.0f})
    {
        Ticking<Zorv::Meter> t (levelRecord (holdTime));
        t.meter.setBounds (0, 0, 35, 400);
        t.tick (fromDb (-1.0));
        t.meter.refresh (true); // the geometry at the component's width
        const auto image = t.meter.createComponentSnapshot (t.meter.getLocalBounds());
        const auto centreAlpha = [&] (int dot)
        { return image.getPixelAt (17, 10 + 25 * (dot + 1) + 7).getAlpha(); };
        EXPECT_NEAR (centreAlpha (0), 170, 2); // trunc (2/3 x 255)
        for (int dot = 1; dot < 12; ++dot)
            EXPECT_NEAR (centreAlpha (dot), 178, 2) << dot; // trunc (0.7 x 255)

        // The hold ring on dot 0 is the outline of its inner circle, 5.5
        // pixels left of the centre: outside the fill and inside the dot's outline.
        const auto ringAlpha = image.getPixelAt (11, 10 + 25 + 7).getAlpha();
        if (holdTime > 0.0f)
            EXPECT_GT (ringAlpha, 100);
        else
            EXPECT_LT (ringAlpha, 10);
    }
}

TEST (Meter, ZeroWidthPaintsNothing)
{
    Zorv::MeterSpec record = levelRecord();
    Zorv::UiSpec ui;
    Zorv::Meter m (record, ui);
    m.setBounds (0, 0, 0, 400);
    juce::Image image (juce::Image::ARGB, 10, 400, true);
    juce::Graphics g (image);
    m.paint (g);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);
}
} // namespace
