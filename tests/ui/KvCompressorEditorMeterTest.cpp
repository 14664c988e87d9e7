// The compressor's gain-reduction meter as a user first sees it.

#include "UiRigs.h"

#include "kvCompressor/kvCompressor.h"

#include <gtest/gtest.h>

namespace
{
// After a block of silence nothing was reduced: both channels of the GR meter
// hold their ring on the top dot, as in a fresh editor.
TEST (CompressorEditorMeters, SilenceLeavesNoGainReductionPeak)
{
    RigProcessor<kvCompressor> p;
    p.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> block (3, 512);
    block.clear();
    juce::MidiBuffer midi;
    p.processBlock (block, midi);
    const auto peak = p.dsp().takePeakLevel (2);
    EXPECT_EQ (peak.left, 1.0f);
    EXPECT_EQ (peak.right, 1.0f);

    p.processBlock (block, midi);
    auto e = p.openEditor();
    e->stopTimer();
    e->timerCallback();
    auto& gr = *e->meterGroup.meters[2];
    for (auto* channel : {&gr.leftMeter(), &gr.rightMeter()})
        EXPECT_EQ (channel->peakDot, 0); // the ring on the top dot: 0 dB of reduction
}
} // namespace
