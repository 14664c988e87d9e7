#pragma once

#include "basics/Math.h"
#include "core/DspBlock.h"
#include "core/Plugin.h"
#include "dsp/LongRmsSensor.h"

#include <cstddef>
#include <cstdint>

// A meter that passes the audio untouched: "Peak" shows the input's sample
// peaks, "RMS" its RMS over a window of whole milliseconds. "Decay" and "Hold"
// set both meters' fall and peak-hold times, "RMS Time" the window.
//
// update() runs on the audio thread at the start of a block, so the window
// change and the clearing it brings never overlap process(). The editor reads
// the meter records it writes through their atomic fields.
class kvRmsMeter : public Zorv::Plugin
{
public:
    kvRmsMeter()
    {
        knobs = {
            {&decay, "Decay", " s", 0.0f, 1.0f},
            {&hold, "Hold", " s", 0.0f, 10.0f},
            {&rmsTime, "RMS Time", " ms", 1.0f, 1000.0f},
        };
        meters = {
            {"Peak", 0.0f, -50.0f, false, false, 0.25f, 2.0f, true},
            {"RMS", 0.0f, -50.0f, false, true, 0.25f, 2.0f, false},
        };
        finaliseSpecs();
    }

    Zorv::Stereo<float> process (Zorv::Stereo<float> in) override
    {
        updatePeakLevel (0, in);
        rmsDetector.add (in);
        // The reading moves only when a block completes (both channels at once).
        if (rmsDetector.left.sampleIndex == 0)
            rmsReading = readRms();
        updatePeakLevel (1, rmsReading);
        return in;
    }

    // The block form of process(): the samples' peaks and squares a block
    // at a time, and the reading's peak from the readings the samples see,
    // the one from before as long as no block has completed and then each
    // new one from the sample that completes its block.
    void processBlock (const Zorv::DspBlock& block)
    {
        const auto n = static_cast<std::size_t> (block.numSamples);
        if (!rmsDetector.linedUp())
        {
            for (std::size_t i = 0; i < n; ++i)
                process ({block.left[i], block.right[i]});
            return;
        }
        updatePeakLevels (0, block.left, block.right, n);
        if (n > 0 && rmsDetector.left.sampleIndex + 1 < rmsDetector.left.blockLength.load())
            updatePeakLevel (1, rmsReading);
        rmsDetector.addLinedUp (block.left, block.right, block.numSamples,
                                [this]
                                {
                                    rmsReading = readRms();
                                    updatePeakLevel (1, rmsReading);
                                });
    }

    void update() override
    {
        for (auto& meter : meters)
            meter.releaseTime = decay;
        for (auto& meter : meters)
            meter.holdTime = hold;
        // A new window starts from silence; an unchanged one is left alone.
        const auto blocks = Zorv::Math::saturatingCast<std::int32_t> (rmsTime);
        for (auto* channel : {&rmsDetector.left, &rmsDetector.right})
            if (blocks != channel->numBlocks.load())
            {
                channel->numBlocks = blocks;
                channel->clearPending = true;
                channel->update();
            }
        rmsReading = readRms();
        uiDirty = true;
    }

    // One block is 1 ms at the DSP rate, so the window follows oversampling.
    void reset (float newSampleRate) override
    {
        sampleRate = newSampleRate;
        rmsDetector.reset (newSampleRate);
        update();
    }

    Zorv::Stereo<float> readRms() const
    {
        return {rmsDetector.left.currentRms(), rmsDetector.right.currentRms()};
    }

    Zorv::LongRmsSensorStereo<1000, 1536> rmsDetector;
    float decay = 0.1f;                         // seconds
    float hold = 2.0f;                          // seconds
    float rmsTime = 10.0f;                      // milliseconds
    Zorv::Stereo<float> rmsReading{0.0f, 0.0f}; // the detector's reading since its last block
};
