/*
 * Turns a channel's level and RMS into a column of dots indexed from the top, for a level meter
 * and for a gain-reduction meter. Each refresh runs the level through the peak sensor, clamps both
 * readings to the spec's dB range, maps them to dot indices, advances the peak hold and works out
 * how much of the boundary dot to light. paint then reads activeDot, rmsDot, peakDot and
 * fractAlpha, and the virtual fill methods choose which dots each layer covers. GrMeter turns the
 * sensor, fill and hold directions round, so the deepest reduction is held.
 */
#include "ui/Meter.h"

#include "basics/Db.h"

#include <cmath>

namespace Zorv
{
namespace
{
// Where the RMS reading stands: a green that reads on black and on white.
const juce::Colour rmsColour (0xcc2fa84f);

juce::uint8 alphaByte (float alpha)
{
    return static_cast<juce::uint8> (alpha * 255.0f);
}
} // namespace

// With topDb 0, bottomDb -60 and 20 dots, each dot spans 3 dB; a 30 Hz refresh with holdTime 2
// gives 60 hold ticks.
MeterBase::MeterBase (MeterSpec& meterSpec, UiSpec& ui)
    : spec (&meterSpec), uiSpec (&ui), numDots (ui.meterDots),
      dbPerDot ((meterSpec.topDb - meterSpec.bottomDb) / float (ui.meterDots)),
      peakHoldTicks (static_cast<int> (ui.refreshRate * meterSpec.holdTime))
{
    peakSensor.envelopeReleaseMs = spec->releaseTime * 1000.0f;
    peakSensor.envelopeHoldMs = 100.0f;
    peakSensor.reset (48000.0f);
    refresh (true);
}

void MeterBase::updateRelease (float fps)
{
    peakSensor.envelopeReleaseMs = spec->releaseTime * 1000.0f;
    peakSensor.envelopeHoldMs = 100.0f;
    peakSensor.reset (fps);
    peakHoldTicks = static_cast<int> (uiSpec->refreshRate * spec->holdTime);
    dbPerDot = (spec->topDb - spec->bottomDb) / float (numDots);
}

float MeterBase::limitDb (float dB) const
{
    if (!(dB >= spec->bottomDb)) // minus infinity and NaN too
        return spec->bottomDb;
    return dB > spec->topDb ? spec->topDb : dB;
}

void MeterBase::refresh (bool repaintNow)
{
    if (!std::isfinite (level))
        level = 0.0f;
    const float peakDb = limitDb (db (sensor()));
    const float rmsDb = limitDb (db (rmsLevel));

    activeDot = calcActiveDots (peakDb);
    rmsDot = calcActiveDots (rmsDb);
    refreshPeakHold (peakDb);

    // How far the level reaches into the partly lit dot: at 3 dB per dot, -10 dB gives activeDot 4
    // and |12 - 10| / 3 = 0.67 of dot 3, which spans -9 to -12 dB.
    fractAlpha = std::fabs (float (activeDot) * dbPerDot + peakDb) / dbPerDot;
    if (!(fractAlpha >= 0.0f && fractAlpha <= 1.0f))
        fractAlpha = 0.0f;

    updateGeometry (repaintNow);
    if (repaintNow)
        repaint();
}

void MeterBase::updateGeometry (bool useWidth)
{
    const float w = (getWidth() == 0 || !useWidth) ? uiSpec->meterWidth : float (getWidth());
    dotMargin = w * 10.0f / uiSpec->meterWidth;
    dotSize = w * 15.0f / uiSpec->meterWidth;
    dotPitch = dotMargin + dotSize;
}

float MeterBase::sensor()
{
    return peakSensor.process (std::fabs (level));
}

int MeterBase::calcActiveDots (float dB)
{
    // With topDb 0, bottomDb -60 and 3 dB per dot, -60 dB gives 20 (nothing lit), 0 dB gives 0
    // (all lit) and -10 dB gives 20 - 16 = 4.
    return numDots - static_cast<int> ((dB + spec->topDb - spec->bottomDb) / dbPerDot);
}

void MeterBase::refreshPeakHold (float dB)
{
    // A higher peak moves the ring to the top lit dot and restarts the count. With peakHoldTicks
    // 60, an unbeaten peak is dropped on the 61st tick after it, when the hold falls to bottomDb
    // and the ring follows the present level.
    if (dB > peakHoldDb)
    {
        peakHoldDb = dB;
        peakHoldCounter = 0;
        peakDot = activeDot - 1;
    }
    else if (peakHoldCounter + 1 > peakHoldTicks)
    {
        peakHoldCounter = 0;
        peakHoldDb = spec->bottomDb;
        peakDot = activeDot - 1;
    }
    else
    {
        ++peakHoldCounter;
    }
}

// The dots follow a new width at once, not only at the next tick (which never
// comes when the editor has no refresh rate).
void MeterBase::resized()
{
    updateGeometry (true);
    repaint();
}

void MeterBase::paint (juce::Graphics& g)
{
    const int width = getWidth();
    if (width <= 0)
        return;
    g.setColour (foreground());
    g.setFont (juce::Font (fontHeight, juce::Font::plain));
    g.drawText (name,
                juce::Rectangle<int> (0, static_cast<int> (dotMargin), width, static_cast<int> (fontHeight)),
                juce::Justification::centred, true);

    // For example, with width and meterWidth both 35, the ring is 15 across and the inset 4, so
    // the fill is 11 across, 2 inside the ring on each side.
    const float inset = float (width) * 4.0f / 35.0f;
    const float inner = dotSize - inset;
    for (int i = 0; i < numDots; ++i)
    {
        const float y = dotMargin + float (i + 1) * dotPitch;
        g.setColour (foreground());
        g.drawEllipse (dotMargin, y, dotSize, dotSize, 1.0f);
        if (inner < 0.0f)
            return;
        const float x = dotMargin + inset / 2.0f;
        // Later layers paint over earlier ones, so RMS dots lie over level dots and the peak ring
        // goes on top.
        fillDots (g, i, x, y + inset / 2.0f, inner);
        fillFract (g, i, x, y + inset / 2.0f, inner);
        fillRms (g, i, x, y + inset / 2.0f, inner);
        drawPeakRing (g, i, x, y + inset / 2.0f, inner);
    }
}

void MeterBase::fillDots (juce::Graphics& g, int dot, float x, float y, float size)
{
    if (dot < activeDot)
        return;
    g.setColour (foreground().withAlpha (alphaByte (dotAlpha)));
    g.fillEllipse (x, y, size, size);
}

void MeterBase::fillFract (juce::Graphics& g, int dot, float x, float y, float size)
{
    if (dot != activeDot - 1)
        return;
    g.setColour (foreground().withAlpha (alphaByte (fractAlpha)));
    g.fillEllipse (x, y, size, size);
}

void MeterBase::fillRms (juce::Graphics& g, int dot, float x, float y, float size)
{
    if (dot < rmsDot)
        return;
    g.setColour (rmsColour);
    g.fillEllipse (x, y, size, size);
}

void MeterBase::drawPeakRing (juce::Graphics& g, int dot, float x, float y, float size)
{
    if (dot != peakDot || spec->holdTime == 0.0f)
        return;
    g.setColour (foreground());
    g.drawEllipse (x, y, size, size, 1.0f);
}

//==============================================================================
GrMeter::GrMeter (MeterSpec& meterSpec, UiSpec& ui) : MeterBase (meterSpec, ui)
{
    // The base constructor's refresh ran on a level of 0 with MeterBase's own virtuals, as a base
    // constructor always does; this refresh redoes the tick with GrMeter's.
    level = 1.0f;
    peakHoldDb = meterSpec.topDb;
    refresh (true);
}

void GrMeter::fillDots (juce::Graphics& g, int dot, float x, float y, float size)
{
    if (dot >= activeDot)
        return;
    g.setColour (foreground().withAlpha (alphaByte (dotAlpha)));
    g.fillEllipse (x, y, size, size);
}

void GrMeter::fillFract (juce::Graphics& g, int dot, float x, float y, float size)
{
    if (dot != activeDot)
        return;
    g.setColour (foreground().withAlpha (alphaByte (fractAlpha)));
    g.fillEllipse (x, y, size, size);
}

float GrMeter::sensor()
{
    // The sensor follows the depth of reduction, 1 - level, so its hold keeps the lowest gain; the
    // result is turned back into a gain.
    return 1.0f - peakSensor.process (std::fabs (1.0f - level));
}

int GrMeter::calcActiveDots (float dB)
{
    // Gain 0.5, about -6 dB, gives base 3 and so 2: dots 0 and 1 lit from the top and dot 2 just
    // begun. Unity gain gives -1, so nothing is lit.
    return MeterBase::calcActiveDots (dB) - 1;
}

void GrMeter::refreshPeakHold (float dB)
{
    if (dB < peakHoldDb)
    {
        peakHoldDb = dB;
        peakHoldCounter = 0;
        peakDot = activeDot - 1;
    }
    else if (peakHoldCounter + 1 > peakHoldTicks)
    {
        peakHoldCounter = 0;
        peakHoldDb = spec->topDb;
        peakDot = activeDot - 1;
    }
    else
    {
        ++peakHoldCounter;
    }
}
} // namespace Zorv
