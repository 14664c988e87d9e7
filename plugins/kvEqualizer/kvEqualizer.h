#pragma once

#include "core/DspBlock.h"
#include "core/Plugin.h"
#include "core/RecoveringBlock.h"
#include "dsp/AllFinite.h"
#include "dsp/BiquadCascade.h"
#include "dsp/FirstOrder.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

// Four-band equaliser with a high-pass and a low-pass of first to fourth order.
// Every second-order section lives in one eight-section cascade:
//   0 to 3  the bands "Low", "Low Mid", "High Mid", "High", of selectable shape
//   4, 5    the high-pass: one section for orders 2 and 3, two for order 4
//   6, 7    the low-pass, likewise
// Odd orders add a one-pole section of the same cut-off behind the cascade.
// At order 4 the group's "Q" sets the first section only; the second keeps
// 0.707, so that two equal sections are heard at the default Q.
class kvEqualizer : public Zorv::Plugin
{
public:
    static constexpr int numBands = 4;
    static inline const std::array<std::string, numBands> names{"Low", "Low Mid", "High Mid", "High"};
    // The index is the filter order, 0 for off.
    static inline const std::vector<std::string> hpfLpfOptions{"Off", "1st Order", "2nd Order", "3rd Order",
                                                               "4th Order"};
    // The index is the section's shape.
    static inline const std::vector<std::string> bandOptions{
        "Bell", "High Shelf", "Low Shelf", "Notch", "Highpass", "Lowpass", "Allpass", "Bandpass", "Off"};

    kvEqualizer()
    {
        using Zorv::Biquad::Shape;
        cascade.settings[0] = {Shape::LowShelf, 100.0f, 0.0f, 0.707f};
        cascade.settings[1] = {Shape::Bell, 200.0f, 0.0f, 0.707f};
        cascade.settings[2] = {Shape::Bell, 2000.0f, 0.0f, 0.707f};
        cascade.settings[3] = {Shape::HighShelf, 12000.0f, 0.0f, 0.707f};
        for (int k = 0; k < numBands; ++k)
            bandShape[k] = static_cast<int> (cascade.settings[size_t (k)].shape);

        knobGroups.push_back ({"HPF",
                               {
                                   {&hpfFreq, "Freq", " Hz", 20.0f, 20000.0f, 2000.0f},
                                   {&hpfQ, "Q", "", 0.5f, 10.0f},
                               }});
        for (int k = 0; k < numBands; ++k)
        {
            auto& band = cascade.settings[size_t (k)];
            knobGroups.push_back ({names[size_t (k)],
                                   {
                                       {&band.gainDb, "Gain", " dB", -20.0f, 20.0f},
                                       {&band.freq, "Freq", " Hz", 20.0f, 20000.0f, 2000.0f},
                                       {&band.q, "Q", "", 0.5f, 10.0f, 1.0f},
                                   }});
        }
        knobGroups.push_back ({"LPF",
                               {
                                   {&lpfFreq, "Freq", " Hz", 20.0f, 20000.0f, 2000.0f},
                                   {&lpfQ, "Q", "", 0.5f, 10.0f},
                               }});

        dropDowns.push_back ({&hpfOrder, "HPF Order", hpfLpfOptions, true});
        for (int k = 0; k < numBands; ++k)
            dropDowns.push_back ({&bandShape[k], names[size_t (k)], bandOptions, true});
        dropDowns.push_back ({&lpfOrder, "LPF Order", hpfLpfOptions, true});

        uiSpec.groupColumnWidth = 120.0f;
        finaliseSpecs();
    }

    [[gnu::always_inline]] Zorv::Stereo<float> process (Zorv::Stereo<float> in) override
    {
        updatePeakLevel (0, in);
        auto y = cascade.process (in);
        if (hpfOrder % 2 != 0)
            y = highPass.process (y);
        if (lpfOrder % 2 != 0)
            y = lowPass.process (y);
        // A history that overflowed would keep the output silent until the host
        // prepares the plug-in again, one far beyond full scale would ring for
        // seconds: start every filter afresh instead.
        if (!(std::fabs (y.left + y.right) <= Zorv::filterOutputCeiling))
        {
            clearHistories();
            y = {};
        }
        return updatePeakLevel (1, y);
    }

    // process() over a block, with the same bits: the cascade, then the
    // one-poles, each over the whole block. A block that overflows runs again
    // sample by sample, so that the filters start afresh where it happened.
    [[gnu::always_inline]] void processBlock (const Zorv::DspBlock& block)
    {
        Zorv::runRecoveringBlock (
            *this, block,
            [this](float* left, float* right, std::size_t n) __attribute__ ((always_inline)) {
                cascade.processBlock (left, right, n);
                if (hpfOrder % 2 != 0)
                    Zorv::processEachSample (highPass, left, right, n);
                if (lpfOrder % 2 != 0)
                    Zorv::processEachSample (lowPass, left, right, n);
            },
            [this](Zorv::Stereo<float> x)
                __attribute__ ((always_inline)) { return kvEqualizer::process (x); },
            cascade.leftHistory, cascade.rightHistory, highPass, lowPass);
    }

    void update() override
    {
        using Zorv::Biquad::Shape;
        for (int k = 0; k < numBands; ++k)
            cascade.settings[size_t (k)].shape = static_cast<Shape> (bandShape[k]);
        setFilterSections (highPassSection, hpfOrder, Shape::HighPass, hpfFreq, hpfQ);
        setFilterSections (lowPassSection, lpfOrder, Shape::LowPass, lpfFreq, lpfQ);
        highPass.cutoff = hpfFreq;
        lowPass.cutoff = lpfFreq;
        highPass.update();
        lowPass.update();
        cascade.update();
    }

    void reset (float newSampleRate) override
    {
        sampleRate = newSampleRate;
        highPass.reset (newSampleRate);
        lowPass.reset (newSampleRate);
        cascade.reset (newSampleRate);
        update();
    }

    Zorv::Biquad::Cascade<8> cascade;
    Zorv::FirstOrder::StereoFilter<Zorv::FirstOrder::Shape::HighPass> highPass;
    Zorv::FirstOrder::StereoFilter<Zorv::FirstOrder::Shape::LowPass> lowPass;
    float hpfFreq = 20.0f; // Hz
    float lpfFreq = 20000.0f;
    float hpfQ = 0.707f;
    float lpfQ = 0.707f;
    int hpfOrder = 0; // index into hpfLpfOptions
    int lpfOrder = 0;
    // The band-shape drop-downs' choices, which update() hands to sections 0 to 3.
    int bandShape[numBands]{};

private:
    static constexpr size_t highPassSection = 4, lowPassSection = 6;

    // The filter's first section runs from order 2 on, with the group's Q; the
    // second only at order 4, with Q 0.707. Both follow the filter's "Freq"
    // even while off.
    void setFilterSections (size_t first, int order, Zorv::Biquad::Shape shape, float freq, float q)
    {
        using Zorv::Biquad::Shape;
        auto& a = cascade.settings[first];
        auto& b = cascade.settings[first + 1];
        a.shape = order >= 2 ? shape : Shape::Off;
        b.shape = order == 4 ? shape : Shape::Off;
        a.freq = b.freq = freq;
        a.q = q;
    }

    void clearHistories()
    {
        cascade.clearHistory();
        highPass.clearHistory();
        lowPass.clearHistory();
    }
};
