#pragma once

#include "ParallelBandPasses.h"
#include "basics/Math.h"
#include "core/DspBlock.h"
#include "core/Plugin.h"
#include "dsp/Biquad.h"
#include "dsp/CompSideChain.h"
#include "dsp/PeakSensors.h"

#include <array>
#include <cstddef>
#include <string>

// Four-band dynamic equaliser. Each band takes its region of the input with a
// band-pass of 0 dB peak gain, runs it through its own peak-sensing side chain
// and adds it back to the input in parallel:
//   out = in + sum_k (weight_k * g_k - 1) * bandpass_k(in)
// so that without compression a band is a peaking boost or cut of its "Gain",
// and a band signal above its threshold lowers the band's gain towards a cut.
// Attack and release follow the knobs ("Variable") or are multiples of the
// band's period ("Relative"). Solo plays only the soloed bands, each processed
// (or raw, when its own bypass is on).
class kvDynamicEq : public Zorv::Plugin
{
public:
    static constexpr int numBands = 4;
    static inline const std::array<std::string, numBands> bandNames{"Low", "Low Mid", "High Mid", "High"};

    kvDynamicEq()
    {
        for (int k = 0; k < numBands; ++k)
        {
            auto& band = bands[k].settings;
            auto& sc = sideChains[k].settings;
            knobGroups.push_back ({bandNames[k],
                                   {
                                       {&band.gainDb, "Gain", " dB", -20.0f, 20.0f},
                                       {&band.freq, "Freq", " Hz", 20.0f, 20000.0f, 2000.0f},
                                       {&band.q, "Q", "", 0.5f, 10.0f, 1.0f},
                                       {&sc.thresholdDb, "Thresh", " dB", -60.0f, 0.0f},
                                       {&sc.ratio, "Ratio", "", 1.0f, 20.0f, 2.0f},
                                       {&attackMs[k], "Attack", " ms", 0.01f, 200.0f, 5.0f, false, false},
                                       {&releaseMs[k], "Release", " ms", 0.1f, 800.0f, 100.0f, false, false},
                                   }});
        }
        smallKnobs = {
            {&relativeAttack, "Relative Att", "", 0.25f, 4.0f, 1.0f},
            {&relativeRelease, "Relative Rel", "", 1.0f, 16.0f, 4.0f},
        };
        Zorv::ToggleSetSpec soloSet{"Solo", {}}, bypassSet{"Bypass", {}}, linkSet{"Link", {}};
        for (int k = 0; k < numBands; ++k)
        {
            soloSet.members.push_back ({&solo[k], bandNames[k]});
            bypassSet.members.push_back ({&bandBypass[k], bandNames[k]});
            linkSet.members.push_back ({&sideChains[k].settings.link, bandNames[k]});
        }
        toggleSets = {soloSet, bypassSet, linkSet};
        radioButtonSets = {{&attRelMode, "Att/Rel", {"Relative", "Variable"}}};
        toggles = {{&bypass, "Bypass"}};
        for (const auto& name : bandNames)
            meters.push_back ({name, 0.0f, -36.0f, true, false, 0.25f, 2.0f, false});

        uiSpec.maxKnobRows = 8;
        uiSpec.maxKnobColumns = 4;
        uiSpec.fontSize = 14.0f;
        uiSpec.knobHeight = 140.0f;
        uiSpec.meterDots = 24;

        // Stored after the records exist and before the closing pass, which
        // makes them the "Freq" defaults.
        constexpr float bandFrequencies[numBands]{100.0f, 500.0f, 2000.0f, 10000.0f};
        for (int k = 0; k < numBands; ++k)
            bands[k].settings.freq = bandFrequencies[k];
        finaliseSpecs();
    }

    Zorv::Stereo<float> process (Zorv::Stereo<float> in) override
    {
        updatePeakLevel (0, in);
        if (bypass)
            return updatePeakLevel (1, in);

        // Every band filters the input, in parallel, and every filter and side
        // chain runs whatever solo and band bypass say, so that switching them
        // finds each band settled.
        auto acc = in * dryFactor;
        for (int k = 0; k < numBands; ++k)
        {
            const auto y = bands[k].process (in);
            const auto g = updatePeakLevel (std::size_t (2 + k), sideChains[k].process (y));
            acc.left += (bandScale[k] * g.left - bandOffset[k]) * y.left;
            acc.right += (bandScale[k] * g.right - bandOffset[k]) * y.right;
        }
        return updatePeakLevel (1, acc);
    }

    // process() for the block's samples in stages over the block: the eight
    // band filters in one loop, each band's side chain, then the mix, whose
    // loop vectorises. A sensor with a hold (which no control sets) keeps to
    // process().
    void processBlock (const Zorv::DspBlock& block)
    {
        const auto n = static_cast<std::size_t> (block.numSamples);
        float* const left = block.left;
        float* const right = block.right;
        bool held = false;
        for (const auto& sc : sideChains)
            held = held || sc.sensor.left.holdSamples != 0 || sc.sensor.right.holdSamples != 0;
        if (held)
        {
            Zorv::processEachSample (*this, left, right, n);
            return;
        }
        updatePeakLevels (0, left, right, n);
        if (bypass)
        {
            updatePeakLevels (1, left, right, n);
            return;
        }

        Sensor* sensors[numBands];
        for (int k = 0; k < numBands; ++k)
            sensors[k] = &sideChains[k].sensor;
        ParallelBandPasses<numBands, sensorRing, Zorv::DspBlock::maxSamples>::process (
            bands, sensors, left, right, bandSignal, gain, n);
        for (int k = 0; k < numBands; ++k)
        {
            sideChains[k].processSensedBlock (gain[2 * k], gain[2 * k + 1], n);
            updatePeakLevels (std::size_t (2 + k), gain[2 * k], gain[2 * k + 1], n);
        }
        mixBlock (left, n, 0);
        mixBlock (right, n, 1);
        updatePeakLevels (1, left, right, n);
    }

    void update() override
    {
        const bool relative = attRelMode == 0;
        smallKnobs[0].active = relative;
        smallKnobs[1].active = relative;
        for (int k = 0; k < numBands; ++k)
        {
            auto& settings = sideChains[k].settings;
            const float freq = bands[k].settings.freq;
            bandWeight[k] = Zorv::Math::exp (0.05f * ln10 * bands[k].settings.gainDb);
            // "Relative" takes milliseconds per period times the multiple and
            // leaves the knobs' own times, which "Variable" always uses, as
            // the host and the saved state hold them.
            settings.attackMs = relative ? relativeAttack * 1000.0f / freq : attackMs[k];
            settings.releaseMs = relative ? relativeRelease * 1000.0f / freq : releaseMs[k];
            auto& members = knobGroups[std::size_t (k)].members;
            members[attackMember].active = !relative;
            members[releaseMember].active = !relative;
            sideChains[k].update();
            bands[k].update();
        }

        soloActive = false;
        for (const bool s : solo)
            soloActive = soloActive || s;
        dryFactor = soloActive ? 0.0f : 1.0f;
        for (int k = 0; k < numBands; ++k)
            setMix (k);
        // The editor lays itself out again on its next tick, showing which
        // time knobs the timing mode enables.
        uiDirty = true;
    }

    void reset (float newSampleRate) override
    {
        sampleRate = newSampleRate;
        for (int k = 0; k < numBands; ++k)
        {
            bands[k].settings.shape = Zorv::Biquad::Shape::BandPass;
            sideChains[k].reset (newSampleRate);
            bands[k].reset (newSampleRate);
        }
        update();
    }

    Zorv::Biquad::EqBandStereo bands[numBands];
    // The side chains' peak sensors, with rings of the size the side chains are built with.
    static constexpr int sensorRing = 15360;
    using Sensor = Zorv::PeakHoldSensorStereo<sensorRing>;
    Zorv::Comp::SideChain<Sensor, true> sideChains[numBands];
    float bandWeight[numBands]{1.0f, 1.0f, 1.0f, 1.0f}; // 10^(gainDb / 20)
    // The bands' "Attack" and "Release" knobs: the side chains' times in "Variable".
    float attackMs[numBands]{0.1f, 0.1f, 0.1f, 0.1f};
    float releaseMs[numBands]{100.0f, 100.0f, 100.0f, 100.0f};
    bool solo[numBands]{};
    bool bandBypass[numBands]{};
    float relativeAttack = 0.25f; // periods
    float relativeRelease = 4.0f; // periods
    int attRelMode = 0;           // 0 "Relative", 1 "Variable"
    bool bypass = false;
    bool soloActive = false;

private:
    static constexpr float ln10 = 2.302585093f;

    // Each band adds (bandScale * g - bandOffset) * y to the dry part. Without
    // solo that is the band's change to the input, (weight * g - 1) * y; with
    // solo a soloed band adds its processed signal weight * g * y, or its raw
    // band signal y when it is bypassed. Bands that are bypassed without solo,
    // or not soloed, add nothing.
    void setMix (int k)
    {
        float scale = 0.0f, offset = 0.0f;
        if (!soloActive && !bandBypass[k])
        {
            scale = bandWeight[k];
            offset = 1.0f;
        }
        else if (soloActive && solo[k])
        {
            scale = bandBypass[k] ? 0.0f : bandWeight[k];
            offset = bandBypass[k] ? -1.0f : 0.0f;
        }
        bandScale[k] = scale;
        bandOffset[k] = offset;
    }

    static constexpr std::size_t attackMember = 5, releaseMember = 6; // in each knob group

    // How the bands mix, derived from solo and band bypass by update(); the
    // dry input is left out while any band is soloed.
    float dryFactor = 1.0f;
    float bandScale[numBands]{1.0f, 1.0f, 1.0f, 1.0f};
    float bandOffset[numBands]{1.0f, 1.0f, 1.0f, 1.0f};

    // The block form's stages, one sample per element; band k's left in row
    // 2k, its right in row 2k + 1.
    alignas (64) float bandSignal[2 * numBands][Zorv::DspBlock::maxSamples];
    alignas (64) float gain[2 * numBands][Zorv::DspBlock::maxSamples];

    // process()'s mix of one channel (0 left, 1 right) into x, in place.
    void mixBlock (float* x, std::size_t n, int channel) const
    {
        const float dry = dryFactor;
        for (std::size_t i = 0; i < n; ++i)
        {
            float acc = x[i] * dry;
            for (int k = 0; k < numBands; ++k)
                acc += (bandScale[k] * gain[2 * k + channel][i] - bandOffset[k]) *
                       bandSignal[2 * k + channel][i];
            x[i] = acc;
        }
    }
};
