#pragma once

#include "ui/Meter.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Zorv
{
// The dB figures beside a meter, one per dot, in the geometry of the meter's
// left channel.
class MeterScale : public juce::Component
{
public:
    explicit MeterScale (MeterBase& channel);

    // The text beside dot i: "- " and the dB below the top, in whole dB.
    juce::String figure (int dot) const;

    void paint (juce::Graphics& g) override;
    void resized() override;

    MeterBase* meter;
};
} // namespace Zorv
