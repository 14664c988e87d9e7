#pragma once

#include "core/Specs.h"
#include "ui/MeterScale.h"
#include "ui/StereoMeter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace Zorv
{
// Every meter record as a stereo meter, side by side in record order, each
// followed by its scale when the record asks for one.
class MeterGroup : public juce::Component
{
public:
    MeterGroup (UiSpec& uiSpec, std::vector<MeterSpec>& meterSpecs);

    virtual void setFontSize (float size);
    // The width at UI scale 1: one meterWidth per channel and per scale.
    float getMinimalWidth() const;

    void resized() override;

    std::vector<std::unique_ptr<StereoMeterBase>> meters;
    std::vector<std::unique_ptr<MeterScale>> scales;
    int meterColumns = 2; // channels per stereo meter; 1 in mono
};
} // namespace Zorv
