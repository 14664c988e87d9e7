/*
 * Builds one stereo meter per record, plus a scale where showScale is set, and lays them out left
 * to right in whole units: meterColumns units per meter, one per scale. The scales vector runs in
 * step with the meters that have hasMeterScale, which resized relies on.
 */
#include "ui/MeterGroup.h"

#include <algorithm>

namespace Zorv
{
MeterGroup::MeterGroup (UiSpec& uiSpec, std::vector<MeterSpec>& meterSpecs)
{
    for (auto& record : meterSpecs)
    {
        std::unique_ptr<StereoMeterBase> meter;
        if (record.gainReduction)
            meter = std::make_unique<StereoMeter<GrMeter>> (record, uiSpec);
        else
            meter = std::make_unique<StereoMeter<Meter>> (record, uiSpec);
        addAndMakeVisible (*meter);
        if (record.showScale)
        {
            meter->hasMeterScale = true;
            // The scale keeps a pointer into the meter; scales is declared after meters, so it is
            // destroyed first.
            scales.push_back (std::make_unique<MeterScale> (meter->leftMeter()));
            addAndMakeVisible (*scales.back());
        }
        meters.push_back (std::move (meter));
    }
}

void MeterGroup::setFontSize (float size)
{
    for (auto& meter : meters)
        meter->fontSize = size;
}

float MeterGroup::getMinimalWidth() const
{
    if (meters.empty())
        return 0.0f;
    const float meterWidth = meters.front()->leftMeter().uiSpec->meterWidth;
    return float (meters.size() * size_t (meterColumns) + scales.size()) * meterWidth;
}

void MeterGroup::resized()
{
    if (!meters.empty())
    {
        const int H = getHeight();
        // Width 300 over 3 stereo meters and 1 scale is 7 units of 42; the 6 leftover pixels stay
        // empty at the right.
        const int unit =
            getWidth() / (meterColumns * static_cast<int> (meters.size()) + static_cast<int> (scales.size()));
        const int m = meterColumns * unit;
        int x = 0;
        int remaining = getWidth();
        auto scale = scales.begin();
        for (auto& meter : meters)
        {
            const int w = std::min (m, remaining);
            meter->setBounds (x, 0, w, H);
            x += w;
            remaining -= w;
            if (meter->hasMeterScale)
            {
                const int sw = std::min (unit, remaining);
                // The scale starts below the title so its figures line up with the dots.
                const int lh = std::min (H, meter->labelHeight());
                (*scale++)->setBounds (x, lh, sw, H - lh);
                x += sw;
                remaining -= sw;
            }
        }
    }
    repaint();
}
} // namespace Zorv
