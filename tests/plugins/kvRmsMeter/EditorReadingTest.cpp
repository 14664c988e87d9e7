// What the editor's meters show for signals of known level: the dots they
// light, from the meter arithmetic and in the painted picture.

#include "RmsMeterRig.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace RmsMeterRig;

namespace
{
struct ReadingCase
{
    double rate;
    int oversampling;
    bool isSine;     // else a constant (DC)
    double level;    // the sine's amplitude or the constant
    const char* tag; // for the test's name and its picture
};

std::string readingName (const testing::TestParamInfo<ReadingCase>& info)
{
    return info.param.tag;
}

// Fully lit dots for a level in dB on a meter record, by the meter's scale:
// (top - bottom) / dots dB a dot, lit from the bottom.
struct Scale
{
    double topDb, bottomDb;
    int dots;

    double dotsFromBottom (double dB) const
    {
        const double limited = std::clamp (dB, bottomDb, topDb);
        return (limited - bottomDb) / ((topDb - bottomDb) / dots);
    }
    int lit (double dB) const { return int (std::floor (dotsFromBottom (dB))); }
    double fraction (double dB) const { return dotsFromBottom (dB) - lit (dB); }
};

double dB (double linear)
{
    return 20.0 * std::log10 (linear);
}

// Centre of dot i of a channel, in the editor's coordinates.
juce::Point<int> dotCentre (juce::Component& editor, Zorv::MeterBase& channel, int i)
{
    const float c = channel.dotSize / 2.0f;
    const juce::Point<float> local (channel.dotMargin + c,
                                    channel.dotMargin + float (i + 1) * channel.dotPitch + c);
    return editor.getLocalPoint (&channel, local).roundToInt();
}

bool sameColour (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) <= 3 && std::abs (a.getGreen() - b.getGreen()) <= 3 &&
           std::abs (a.getBlue() - b.getBlue()) <= 3;
}

bool green (juce::Colour c)
{
    return c.getGreen() > c.getRed() + 40 && c.getGreen() > c.getBlue() + 40;
}

// Dots painted like the bottom one, which every case lights fully, and dots
// tinted by the RMS fill.
struct Painted
{
    int lit = 0;
    int rms = 0;
};

Painted paintedDots (const juce::Image& picture, juce::Component& editor, Zorv::MeterBase& channel)
{
    const auto at = [&] (int i)
    {
        const auto p = dotCentre (editor, channel, i);
        return picture.getPixelAt (p.x, p.y);
    };
    const auto lit = at (channel.numDots - 1);
    EXPECT_FALSE (sameColour (at (0), lit)) << "the top dot is dark";
    Painted painted;
    for (int i = 0; i < channel.numDots; ++i)
    {
        painted.lit += sameColour (at (i), lit) ? 1 : 0;
        painted.rms += green (at (i)) ? 1 : 0;
    }
    return painted;
}

// A constant reached through a 20 ms raised-cosine fade, so that the
// oversampling filters see no step and add no overshoot to its peak.
std::function<float (long)> fadedIn (double level, double rate)
{
    const long fade = long (0.02 * rate);
    return [=] (long n)
    {
        const double share = n >= fade ? 1.0 : 0.5 - 0.5 * std::cos (M_PI * double (n) / double (fade));
        return float (level * share);
    };
}

class RmsMeterEditorReading : public testing::TestWithParam<ReadingCase>
{
};

// 300 ms of signal fill the plug-in's 10 ms window and the framework's 250 ms
// one; the next editor tick shows them. A sine of amplitude A has an RMS of
// A / sqrt 2, which the meters show doubled in power: A. A constant c peaks at
// c and shows sqrt 2 x c.
TEST_P (RmsMeterEditorReading, DotsLitMatchTheLevelsOnTheMetersScale)
{
    const auto& c = GetParam();
    auto p = prepare (c.rate, c.oversampling);
    auto editor = p->openEditor();
    editor->stopTimer();
    editor->timerCallback(); // the first layout pass
    ASSERT_EQ (editor->meterGroup.meters.size(), 2u);

    const auto signal =
        c.isSine ? sine (c.level, blockSineFrequency (c.rate), c.rate) : constant (float (c.level));
    feed (*p, signal, 0, long (0.3 * c.rate), 512);
    editor->timerCallback();

    const double peakDb = dB (c.level);
    const double rmsDb = dB (c.isSine ? c.level : c.level * std::sqrt (2.0));
    // With oversampling the peaks are those of the reconstructed signal.
    const double fractionTolerance = c.oversampling == 0 ? 2e-3 : 3e-2;

    const auto picture = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    {
        juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (std::string ("kvRmsMeter-") +
                                                                                c.tag + ".png"));
        juce::FileOutputStream stream (file);
        if (stream.openedOk() && stream.setPosition (0) && stream.truncate().wasOk())
            juce::PNGImageFormat().writeImageToStream (picture, stream);
    }

    const auto& ui = p->dsp().uiSpec;
    for (size_t m = 0; m < 2; ++m)
    {
        const auto& record = p->dsp().meters[m];
        const Scale scale{record.topDb, record.bottomDb, ui.meterDots};
        // "Peak" shows the peaks and, in green, the framework's RMS of the
        // input; "RMS" shows the plug-in's RMS reading as its level.
        const double levelDb = m == 0 ? peakDb : rmsDb;
        for (auto* channel :
             {&editor->meterGroup.meters[m]->leftMeter(), &editor->meterGroup.meters[m]->rightMeter()})
        {
            SCOPED_TRACE (record.name + " " + channel->name);
            ASSERT_EQ (channel->numDots, ui.meterDots);
            EXPECT_EQ (channel->numDots - channel->activeDot, scale.lit (levelDb));
            EXPECT_NEAR (channel->fractAlpha, scale.fraction (levelDb), fractionTolerance);
            EXPECT_EQ (channel->numDots - channel->rmsDot, m == 0 ? scale.lit (rmsDb) : 0);
            // On "Peak" the RMS fill, at or above the peak here, covers the lit dots.
            const auto painted = paintedDots (picture, *editor, *channel);
            EXPECT_EQ (painted.rms, m == 0 ? scale.lit (rmsDb) : 0);
            if (m == 1)
                EXPECT_EQ (painted.lit, scale.lit (levelDb));
        }
    }
}

// Levels a tenth of a dot or more from every dot boundary (4.17 dB a dot).
// With oversampling only sines: the interpolator hands a constant to the DSP
// object with a ripple at the host rate, so its peaks are not the constant's.
INSTANTIATE_TEST_SUITE_P (Levels, RmsMeterEditorReading,
                          testing::Values (ReadingCase{48000.0, 0, true, 0.5, "sine_half_48k"},
                                           ReadingCase{44100.0, 0, true, 0.1, "sine_tenth_44k"},
                                           ReadingCase{48000.0, 0, false, 0.25, "dc_quarter_48k"},
                                           ReadingCase{44100.0, 0, false, 0.05, "dc_twentieth_44k"},
                                           ReadingCase{48000.0, 1, true, 0.1, "sine_tenth_48k_2x"},
                                           ReadingCase{48000.0, 3, true, 0.5, "sine_half_48k_8x"},
                                           ReadingCase{44100.0, 2, true, 0.1, "sine_tenth_44k_4x"}),
                          readingName);
} // namespace

// "Decay" and "Hold" reach both meters through their records at the editor's
// next layout pass, not when update() writes the records.
TEST (RmsMeterEditorBallistics, DecayAndHoldTakeEffectAtTheNextLayoutPass)
{
    auto p = prepare (48000.0);
    auto editor = p->openEditor();
    editor->stopTimer();
    editor->timerCallback();
    const auto channels = [&]
    {
        std::vector<Zorv::MeterBase*> all;
        for (auto& meter : editor->meterGroup.meters)
            all.insert (all.end(), {&meter->leftMeter(), &meter->rightMeter()});
        return all;
    };
    for (auto* channel : channels())
    {
        EXPECT_EQ (channel->peakHoldTicks, 100); // 50 ticks a second, 2 s
        EXPECT_FLOAT_EQ (channel->peakSensor.envelopeReleaseMs, 100.0f);
    }

    p->setValue ("Decay", 0.5f);
    p->setValue ("Hold", 3.5f);
    p->applyChanges();
    for (const auto& record : p->dsp().meters)
    {
        EXPECT_FLOAT_EQ (record.releaseTime.load(), 0.5f);
        EXPECT_FLOAT_EQ (record.holdTime.load(), 3.5f);
    }
    for (auto* channel : channels())
        EXPECT_EQ (channel->peakHoldTicks, 100);

    editor->timerCallback();
    for (auto* channel : channels())
    {
        EXPECT_EQ (channel->peakHoldTicks, 175);
        EXPECT_FLOAT_EQ (channel->peakSensor.envelopeReleaseMs, 500.0f);
    }
}
