#pragma once

#include "Crossover.h"

#include "basics/Math.h"
#include "core/Plugin.h"
#include "dsp/AllFinite.h"
#include "dsp/CompSideChain.h"
#include "dsp/PeakSensors.h"

#include <cmath>
#include <string>

// Three-band compressor: one-pole crossovers split the signal into High, Mid
// and Low, each band has its own peak-sensing, linear-domain side chain and
// make-up, and the bands are summed into one output gain. Per band: solo, mute
// and "Comp Off" (left uncompressed); for all: stereo link, feedback detection
// (each detector hears its band's compressed signal of the previous sample)
// and bypass.
//
// Bands are indexed 0 High, 1 Mid, 2 Low throughout; the gain meters run the
// other way, Low to High.
class kvMultiband3 : public Zorv::Plugin
{
public:
    static constexpr int bandCount = 3;

    kvMultiband3()
    {
        for (int k = 0; k < bandCount; ++k)
        {
            auto& s = sideChains[k].settings;
            const auto& band = bandNames[k];
            knobs.push_back ({&s.thresholdDb, band + "_Threshold", " dB", -60.0f, 0.0f});
            knobs.push_back ({&s.ratio, band + "_Ratio", "", 1.0f, 20.0f, 2.0f});
            knobs.push_back ({&s.attackMs, band + "_Attack", " ms", 0.01f, 50.0f, 5.0f});
            knobs.push_back ({&s.releaseMs, band + "_Release", " ms", 10.0f, 1000.0f, 100.0f});
            knobs.push_back ({&makeupDb[k], band + "_Makeup", " dB", 0.0f, 24.0f});
        }
        smallKnobs = {
            {&loXover, "Lo Xover", " Hz", 20.0f, 2000.0f, 200.0f},
            {&hiXover, "Hi Xover", " Hz", 200.0f, 20000.0f, 2000.0f},
            {&outDb, "Out", " dB", -12.0f, 12.0f},
        };
        toggles = {
            {&stereoLink, "Link"},
            {&feedback, "Feedback"},
            {&bypass, "Bypass"},
        };
        toggleSets = {bandToggles ("Solo", solo), bandToggles ("Mute", mute),
                      bandToggles ("Comp Off", compOff)};

        meters = {
            {"IN", 0.0f, -36.0f, false, false, 0.75f, 2.0f, true},
            {"OUT", 0.0f, -36.0f, false, true, 0.75f, 2.0f, true},
        };
        for (int k = bandCount - 1; k >= 0; --k)
            meters.push_back ({bandNames[k], 0.0f, -36.0f, true, false, 0.25f, 2.0f, false});
        meters[highMeter].showScale = true;
        for (auto& meter : meters)
            meter.bottomDb = -50.0f;

        uiSpec.maxKnobColumns = 5; // three rows of five band knobs
        uiSpec.meterDots = 25;
        finaliseSpecs();
    }

    Zorv::Stereo<float> process (Zorv::Stereo<float> in) override
    {
        if (bypass)
            return in;

        // A sample beyond +300 dBFS counts as the non-finite sample it nearly
        // is and becomes silence: the crossovers would hand its decay to the
        // side chains through every level, and the reduction that leaves would
        // take seconds to release. Below that no one-pole filter can overflow.
        const Zorv::Stereo<float> x{Zorv::withinCeilingOrZero (in.left),
                                    Zorv::withinCeilingOrZero (in.right)};
        Zorv::Stereo<float> band[bandCount] = {
            hiCrossover.highPass.process (x),
            loCrossover.highPass.process (hiCrossover.lowPass.process (x)),
            loCrossover.lowPass.process (x),
        };

        Zorv::Stereo<float> sum{};
        Zorv::Stereo<float> gain[bandCount];
        for (int k = 0; k < bandCount; ++k)
        {
            gain[k] = compOff[k] ? Zorv::Stereo<float>{1.0f, 1.0f} : compress (k, band[k]);
            const auto y = band[k] * gain[k];
            prevBandOut[k] = y;
            if (!bandMuted[k])
                sum += y * makeupGain[k];
        }
        const auto out = sum * outGain;

        updatePeakLevel (0, in);
        updatePeakLevel (1, out);
        for (int k = 0; k < bandCount; ++k)
            updatePeakLevel (highMeter - std::size_t (k), gain[k]);
        return out;
    }

    void update() override
    {
        hiCrossover.setCutoff (hiXover);
        loCrossover.setCutoff (loXover);
        outGain = dbToGain (outDb);
        bool anySolo = false;
        for (int k = 0; k < bandCount; ++k)
        {
            makeupGain[k] = dbToGain (makeupDb[k]);
            sideChains[k].update();
            anySolo = anySolo || solo[k];
        }
        for (int k = 0; k < bandCount; ++k)
            bandMuted[k] = mute[k] || (anySolo && !solo[k]);
    }

    // The side chains keep their smoothing states, and prevBandOut carries over.
    void reset (float newSampleRate) override
    {
        sampleRate = newSampleRate;
        hiCrossover.reset (newSampleRate);
        loCrossover.reset (newSampleRate);
        for (auto& sideChain : sideChains)
            sideChain.reset (newSampleRate);
        update();
    }

    float loXover = 200.0f; // Hz
    float hiXover = 4000.0f;
    float outDb = 0.0f;
    float outGain = 1.0f;
    bool stereoLink = false;
    bool feedback = false;
    bool bypass = false;
    bool solo[bandCount] = {};
    bool mute[bandCount] = {};
    bool bandMuted[bandCount] = {}; // left out of the sum: muted, or not soloed while another band is
    bool compOff[bandCount] = {};
    Zorv::Comp::SideChain<Zorv::PeakHoldSensorStereo<15360>, true> sideChains[bandCount];
    float makeupDb[bandCount] = {};
    float makeupGain[bandCount] = {1.0f, 1.0f, 1.0f};
    Zorv::Stereo<float> prevBandOut[bandCount];
    Crossover loCrossover;
    Crossover hiCrossover;

private:
    inline static const std::string bandNames[bandCount] = {"High", "Mid", "Low"};
    static constexpr std::size_t highMeter = 4; // then Mid at 3 and Low at 2

    static Zorv::ToggleSetSpec bandToggles (const std::string& name, bool (&targets)[bandCount])
    {
        return {name,
                {{&targets[0], bandNames[0]}, {&targets[1], bandNames[1]}, {&targets[2], bandNames[2]}}};
    }

    static float dbToGain (float db) { return Zorv::Math::exp (0.05f * std::log (10.0f) * db); }

    // Linked, both channels take the gain of smaller magnitude; on a tie, or
    // when the magnitudes do not compare, the right channel's.
    Zorv::Stereo<float> compress (int k, Zorv::Stereo<float> band)
    {
        const auto g = sideChains[k].process (feedback ? prevBandOut[k] : band);
        if (!stereoLink)
            return g;
        const float linked = std::fabs (g.right) > std::fabs (g.left) ? g.left : g.right;
        return {linked, linked};
    }
};
