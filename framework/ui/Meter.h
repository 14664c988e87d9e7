#pragma once

#include "core/Specs.h"
#include "dsp/PeakSensors.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace Zorv
{
// One meter channel: a column of dots lit from the bottom by the level, with a
// partly lit dot for the fraction and a ring on a recent peak. The ballistics
// run once per editor tick, so the sensor's rate is the refresh rate.
class MeterBase : public juce::Component
{
public:
    MeterBase (MeterSpec& spec, UiSpec& uiSpec);

    // Sets the ballistics for fps ticks per second; the held peak and ring stay.
    void updateRelease (float fps);

    // One tick on level and rmsLevel.
    void refresh (bool repaint);

    void paint (juce::Graphics& g) override;
    void resized() override;

    PeakHoldSensorMono<153600> peakSensor;
    MeterSpec* spec;
    UiSpec* uiSpec;
    std::string name;
    float dotMargin = 10.0f;
    float dotSize = 0.0f;
    float dotPitch = 0.0f;
    int numDots;
    int activeDot = 0;
    float fractAlpha = 0.0f;
    int rmsDot = 0;
    float level = 0.0f;
    float rmsLevel = 0.0f;
    float dbPerDot;
    float dotAlpha = 0.7f;
    float fontHeight = 20.0f;
    int peakHoldTicks;
    int peakHoldCounter = 0;
    float peakHoldDb = 0.0f;
    int peakDot = 0;

protected:
    virtual void fillDots (juce::Graphics& g, int dot, float x, float y, float size);
    virtual void fillFract (juce::Graphics& g, int dot, float x, float y, float size);
    virtual void fillRms (juce::Graphics& g, int dot, float x, float y, float size);
    virtual void drawPeakRing (juce::Graphics& g, int dot, float x, float y, float size);
    virtual float sensor();
    virtual int calcActiveDots (float dB);
    virtual void refreshPeakHold (float dB);

    float limitDb (float dB) const;
    // Dot sizes for the component's width, or for meterWidth when asked or
    // when the component has no width yet.
    void updateGeometry (bool useWidth);
    juce::Colour foreground() const { return juce::Colour (uiSpec->foregroundColour); }
};

class Meter : public MeterBase
{
public:
    using MeterBase::MeterBase;
};

// Gain reduction: the level is a gain (1 = none) and the dots light from the top.
class GrMeter : public MeterBase
{
public:
    // Starts at rest: unity gain, the held peak on the top of the scale. Until
    // the first reading a tick (a resize runs one) must not see a gain of 0,
    // which would hold a ring at the bottom as if everything had been cut.
    GrMeter (MeterSpec& spec, UiSpec& uiSpec);

protected:
    void fillDots (juce::Graphics& g, int dot, float x, float y, float size) override;
    void fillFract (juce::Graphics& g, int dot, float x, float y, float size) override;
    void fillRms (juce::Graphics&, int, float, float, float) override {}
    float sensor() override;
    int calcActiveDots (float dB) override;
    void refreshPeakHold (float dB) override;
};
} // namespace Zorv
