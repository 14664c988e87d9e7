#pragma once

#include "basics/Sample.h"
#include "core/Specs.h"
#include "ui/Meter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

namespace Zorv
{
// A titled pair of meter channels, or one channel in mono.
class StereoMeterBase : public juce::Component
{
public:
    virtual MeterBase& leftMeter() = 0;
    virtual MeterBase& rightMeter() = 0;
    // One tick: peak and RMS of each channel, then repaint.
    virtual void refresh (Stereo<float> peak, Stereo<float> rms) = 0;
    virtual void updateRelease (float fps) = 0;
    virtual int labelHeight() const = 0;

    float fontSize = 0.0f;
    float uiScale = 1.0f;
    bool hasMeterScale = false;
    bool mono = false;
};

// M is Meter for a level meter, GrMeter for gain reduction.
template <typename M>
class StereoMeter : public StereoMeterBase
{
public:
    StereoMeter (MeterSpec& spec, UiSpec& ui)
        : left (spec, ui), right (spec, ui), uiSpec (&ui), label (spec.name, spec.name)
    {
        left.name = "L";
        right.name = "R";
        addAndMakeVisible (label);
        addAndMakeVisible (left);
        addAndMakeVisible (right);
    }

    MeterBase& leftMeter() override { return left; }
    MeterBase& rightMeter() override { return right; }

    void refresh (Stereo<float> peak, Stereo<float> rms) override
    {
        left.level = peak.left;
        left.rmsLevel = rms.left;
        left.refresh (true);
        right.level = peak.right;
        right.rmsLevel = rms.right;
        right.refresh (true);
    }

    void updateRelease (float fps) override
    {
        left.updateRelease (fps);
        right.updateRelease (fps);
    }

    // 0 in mono, where the channel draws the title inside its own bounds.
    int labelHeight() const override { return label.isVisible() ? label.getHeight() : 0; }

    void resized() override
    {
        left.fontHeight = fontSize;
        right.fontHeight = fontSize;
        // In mono the left channel titles itself; the label and the right channel are hidden.
        label.setVisible (!mono);
        right.setVisible (!mono);
        if (mono)
        {
            left.name = label.getText().toStdString();
            left.setBounds (getLocalBounds());
        }
        else
        {
            const int W = getWidth();
            const int H = getHeight();
            label.setFont (juce::Font (fontSize, juce::Font::plain));
            const int lh = std::min (H, static_cast<int> (uiSpec->labelHeight * uiScale));
            label.setBounds (0, 0, W, lh);
            label.setJustificationType (juce::Justification::centredTop);
            left.setBounds (0, lh, W / 2, H - lh);
            right.setBounds (W / 2, lh, W - W / 2, H - lh);
        }
        repaint();
    }

    M left;
    M right;
    UiSpec* uiSpec;
    juce::Label label;
};
} // namespace Zorv
