#pragma once

#include "core/DspBlock.h"
#include "core/Plugin.h"
#include "core/RecoveringBlock.h"
#include "dsp/AllFinite.h"
#include "dsp/BiquadCascade.h"
#include "dsp/FirstOrder.h"

#include <cmath>
#include <string>
#include <vector>

// A high-pass and a low-pass, each switched on or off and of first to fourth
// order, in the Butterworth alignment at Q 0.707:
//   first   one-pole
//   second  one section of Q q
//   third   one-pole and one section of Q q / 0.707 (1 at the default)
//   fourth  two sections of Q q / 0.707 x 0.5411961 and x 1.306563
// with q the filter's Q knob. The one-poles run first (high-pass, then the
// low-pass that averages two inputs), then the cascade: sections 0 and 1
// high-pass, 2 and 3 low-pass. A Q knob that has no effect is disabled.
class kvFilters : public Zorv::Plugin
{
public:
    static inline const std::vector<std::string> orderOptions{"first", "second", "third", "fourth"};

    kvFilters()
    {
        knobs = {
            {&hpfFreq, "HPF", " Hz", 20.0f, 20000.0f, 2000.0f},
            {&hpfQ, "Q HPF", "", 0.1f, 2.0f},
            {&lpfFreq, "LPF", " Hz", 20.0f, 20000.0f, 2000.0f},
            {&lpfQ, "Q LPF", "", 0.1f, 2.0f},
        };
        radioButtonSets = {
            {&hpfOrder, "HPF Order", orderOptions},
            {&lpfOrder, "LPF Order", orderOptions},
        };
        toggles = {{&hpfOn, "HPF on"}, {&lpfOn, "LPF on"}};
        finaliseSpecs();
    }

    [[gnu::always_inline]] Zorv::Stereo<float> process (Zorv::Stereo<float> in) override
    {
        auto y = in;
        if (highPassPole)
            y = highPass.process (y);
        if (lowPassPole)
            y = lowPass.process (y);
        y = cascade.process (y);
        // A history that overflowed would keep the output silent until the host
        // prepares the plug-in again, one far beyond full scale would ring for
        // seconds: start every filter afresh instead.
        if (!(std::fabs (y.left + y.right) <= Zorv::filterOutputCeiling))
        {
            clearHistories();
            y = {};
        }
        updatePeakLevel (0, in);
        return updatePeakLevel (1, y);
    }

    // process() over a block, with the same bits: the one-poles, then the
    // cascade, each over the whole block. A block that overflows runs again
    // sample by sample, so that the filters start afresh where it happened.
    [[gnu::always_inline]] void processBlock (const Zorv::DspBlock& block)
    {
        Zorv::runRecoveringBlock (
            *this, block,
            [this](float* left, float* right, std::size_t n) __attribute__ ((always_inline)) {
                if (highPassPole)
                    Zorv::processEachSample (highPass, left, right, n);
                if (lowPassPole)
                    Zorv::processEachSample (lowPass, left, right, n);
                cascade.processBlock (left, right, n);
            },
            [this](Zorv::Stereo<float> x) __attribute__ ((always_inline)) { return kvFilters::process (x); },
            cascade.leftHistory, cascade.rightHistory, highPass, lowPass);
    }

    void update() override
    {
        using Zorv::Biquad::Shape;
        activateParameter ("Q HPF");
        activateParameter ("Q LPF");
        highPass.cutoff = hpfFreq;
        highPassPole = setFilter (0, hpfOn, hpfOrder, Shape::HighPass, hpfFreq, hpfQ, "Q HPF");
        lowPass.cutoff = lpfFreq;
        lowPassPole = setFilter (2, lpfOn, lpfOrder, Shape::LowPass, lpfFreq, lpfQ, "Q LPF");
        highPass.update();
        lowPass.update();
        cascade.update();
        // The editor lays itself out again at its next tick, showing which Q
        // knobs are enabled.
        uiDirty = true;
    }

    void reset (float newSampleRate) override
    {
        sampleRate = newSampleRate;
        highPass.reset (newSampleRate);
        lowPass.reset (newSampleRate);
        cascade.reset (newSampleRate);
        update();
    }

    float hpfFreq = 20.0f; // Hz
    float lpfFreq = 20000.0f;
    float hpfQ = 0.707f;
    float lpfQ = 0.707f;
    int hpfOrder = 0; // index into orderOptions
    int lpfOrder = 0;
    bool hpfOn = true;
    bool lpfOn = true;
    Zorv::FirstOrder::StereoFilter<Zorv::FirstOrder::Shape::HighPass> highPass;
    Zorv::FirstOrder::StereoFilter<Zorv::FirstOrder::Shape::LowPassAveraged> lowPass;
    Zorv::Biquad::Cascade<4> cascade;

private:
    static constexpr int first = 0, second = 1, third = 2, fourth = 3;
    static constexpr float referenceQ = 0.707f;

    // Whether each filter's one-pole runs, from its switch and order.
    bool highPassPole = true;
    bool lowPassPole = true;

    // Sets the filter's two sections from its switch, order and Q knob and
    // disables the knob where it has no effect; returns whether the filter's
    // one-pole runs. Both sections follow the filter's frequency in any case.
    bool setFilter (size_t firstSection, bool on, int order, Zorv::Biquad::Shape shape, float freq, float q,
                    const char* qKnob)
    {
        using Zorv::Biquad::Shape;
        auto& a = cascade.settings[firstSection];
        auto& b = cascade.settings[firstSection + 1];
        a.freq = b.freq = freq;
        a.shape = b.shape = Shape::Off;
        if (!on || order == first)
        {
            deactivateParameter (qKnob);
            return on;
        }
        a.shape = shape;
        if (order == fourth)
        {
            b.shape = shape;
            a.q = q / referenceQ * 0.5411961f;
            b.q = q / referenceQ * 1.306563f;
        }
        else
            a.q = order == third ? q / referenceQ : q;
        return order == third;
    }

    void clearHistories()
    {
        cascade.clearHistory();
        highPass.clearHistory();
        lowPass.clearHistory();
    }
};
