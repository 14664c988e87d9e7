#pragma once

#include "EchoFilters.h"
#include "basics/Math.h"
#include "core/DspBlock.h"
#include "core/Plugin.h"
#include "dsp/Biquad.h"
#include "dsp/DelayLines.h"
#include "dsp/FractionalDelay.h"
#include "dsp/Kiss.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// Stereo tape echo: two long delays whose times glide to their settings, set
// in milliseconds or as note divisions of the host tempo, the right time
// linked to the left one with an offset or set on its own. The echo path adds
// a little noise to the input, mixes in the previous filtered echo (crossed
// between the channels with "Swap FB"), passes an LFO-modulated short delay,
// the long delays, a drive curve and a high-pass and low-pass, and is soft
// clipped before an equal-power dry/wet mix. The feedback gains are balanced
// so that both channels' echoes die away at the same rate per second.
class kvTapeEcho : public Zorv::Plugin
{
public:
    // Note divisions of "Subdev L" and "Subdev R" and their lengths in quarter notes.
    inline static const std::vector<std::string> subDevOptions = {"half",   "fourth",        "eighth dot",
                                                                  "eighth", "sixteenth dot", "sixteenth"};
    static constexpr std::array<float, 6> subDevFactors = {2.0f, 1.0f, 0.75f, 0.5f, 0.375f, 0.25f};

    kvTapeEcho()
    {
        modDelay.lfoFreq = 0.25f;
        modDelay.depthPercent = 25.0f;
        modDelay.phaseDegrees = 90.0f;
        highPass.settings.shape = Zorv::Biquad::Shape::HighPass;
        highPass.settings.freq = 300.0f;
        highPass.settings.q = 0.6f;
        lowPass.settings.shape = Zorv::Biquad::Shape::LowPass;
        lowPass.settings.freq = 2000.0f;
        lowPass.settings.q = 0.6f;

        knobs = {
            {&timeLeft, "Time Left", " ms", 20.0f, 2000.0f},
            {&timeRight, "Time Right", " ms", 20.0f, 2000.0f},
            {&feedbackPercent, "Feedback", " %", 0.0f, 200.0f},
            {&drive, "Drive", " dB", -20.0f, 20.0f},
            {&highPass.settings.freq, "HPF", " Hz", 20.0f, 2000.0f, 200.0f},
            {&lowPass.settings.freq, "LPF", " Hz", 200.0f, 20000.0f, 2000.0f},
        };
        smallKnobs = {
            {&highPass.settings.q, "Q HP", "", 0.5f, 2.0f, 1.0f},
            {&lowPass.settings.q, "Q LP", "", 0.5f, 2.0f, 1.0f},
            {&modDelay.lfoFreq, "Mod Freq", " Hz", 0.1f, 10.0f, 1.0f},
            {&modDelay.depthPercent, "Mod Depth", " %", 0.0f, 100.0f},
            {&modDelay.phaseDegrees, "Mod Phase", "deg", 0.0f, 180.0f},
            {&offset, "Offset", " ms", 0.0f, 50.0f},
            {&noise, "Noise", " dB", -100.0f, 0.0f},
            {&mix, "Mix", " %", 0.0f, 100.0f},
        };
        dropDowns = {
            {&subdivLeft, "Subdev L", subDevOptions, true},
            {&subdivRight, "Subdev R", subDevOptions, true},
        };
        toggles = {
            {&link, "Link"},
            {&sync, "Sync"},
            {&modulation, "Mod"},
            {&softClip, "Softclip"},
            {&swapFeedback, "Swap FB"},
            {&bypass, "Bypass"},
        };
        for (auto& meter : meters)
            meter.showRms = false;
        finaliseSpecs();
    }

    Zorv::Stereo<float> process (Zorv::Stereo<float> in) override
    {
        const float r = noiseSource.nextFloat();
        const Zorv::Stereo<float> a{finiteOrZero (std::fma (noiseGain, r, in.left)),
                                    finiteOrZero (std::fma (noiseGain, r, in.right))};
        feedbackSampleLeft = finiteOrZero (feedbackSampleLeft);
        feedbackSampleRight = finiteOrZero (feedbackSampleRight);
        const float feedLeft = swapFeedback ? feedbackSampleRight : feedbackSampleLeft;
        const float feedRight = swapFeedback ? feedbackSampleLeft : feedbackSampleRight;
        Zorv::Stereo<float> d{std::fma (feedbackGainLeft, feedLeft, a.left),
                              std::fma (feedbackGainRight, feedRight, a.right)};
        if (modulation)
            d = modDelay.process (d);
        const Zorv::Stereo<float> driven{
            driveCurve (delayLeft.process (d.left), driveGain, inverseDriveGain),
            driveCurve (delayRight.process (d.right), driveGain, inverseDriveGain)};
        auto z = lowPass.process (highPass.process (driven));
        feedbackSampleLeft = z.left;
        feedbackSampleRight = z.right;
        if (softClip)
            z = {clip (z.left), clip (z.right)};

        updatePeakLevel (0, in);
        if (bypass)
            return updatePeakLevel (1, in);
        return updatePeakLevel (
            1, {dryGain * in.left + wetGain * z.left, dryGain * in.right + wetGain * z.right});
    }

    // process() for the block's samples, with the echo path's state and
    // settings held in locals for the block, so that they stay in registers
    // rather than being stored and reloaded around every write of a sample,
    // and the filters' two channels in stereo lanes where the CPU has them;
    // the meters see the block's input and output in one pass each.
    [[gnu::always_inline]] void processBlock (const Zorv::DspBlock& block)
    {
        const auto n = static_cast<std::size_t> (block.numSamples);
        updatePeakLevels (0, block.left, block.right, n);
#if defined(ZORV_STEREO_LANES)
        if (Zorv::Lanes::available())
            echoPathInLanes (block.left, block.right, n);
        else
#endif
        {
            TapeEcho::ScalarFilters filters (highPass, lowPass);
            echoPath (block.left, block.right, n, filters);
            filters.store (highPass, lowPass);
        }
        updatePeakLevels (1, block.left, block.right, n);
    }

    void update() override
    {
        driveGain = Zorv::Math::pow (10.0f, drive / 20.0f);
        inverseDriveGain = 1.0f / driveGain;
        noiseGain = Zorv::Math::pow (10.0f, noise / 20.0f);

        for (const char* name : {"Mod Freq", "Mod Depth", "Mod Phase"})
            modulation ? activateParameter (name) : deactivateParameter (name);
        if (link)
        {
            deactivateParameter ("Time Right");
            activateParameter ("Offset");
        }
        else
        {
            activateParameter ("Time Right");
            deactivateParameter ("Offset");
        }

        if (sync)
        {
            if (tempo != 0.0f)
            {
                const float quarter = 60.0f / tempo;
                timeLeft = quarter * subDevFactor (subdivLeft) * 1000.0f;
                if (!link)
                    timeRight = quarter * subDevFactor (subdivRight) * 1000.0f;
            }
            deactivateParameter ("Time Left");
            deactivateParameter ("Time Right");
        }
        else
        {
            activateParameter ("Time Left");
            if (!link)
                activateParameter ("Time Right");
        }
        if (link)
            timeRight = timeLeft + offset;

        updateFeedbackGains();
        delayLeft.delayMs = timeLeft;
        delayRight.delayMs = timeRight;

        modDelay.update();
        delayLeft.update();
        delayRight.update();
        highPass.update();
        lowPass.update();

        dryGain = Zorv::Math::sqrt (1.0f - mix / 100.0f);
        wetGain = Zorv::Math::sqrt (mix / 100.0f);
    }

    // The delay buffers are sized with assign(), which keeps their capacity:
    // once the processor has reset at the highest rate, later resets do not
    // allocate. The feedback samples carry over.
    void reset (float newSampleRate) override
    {
        sampleRate = newSampleRate;
        delayLeft.reset (newSampleRate);
        delayRight.reset (newSampleRate);
        modDelay.reset (newSampleRate);
        highPass.reset (newSampleRate);
        lowPass.reset (newSampleRate);
        update();
    }

    // A new host tempo recomputes the synchronised times; the processor calls
    // this on the audio thread, between blocks.
    void onTempoChanged() override
    {
        if (sync && tempo != 0.0f)
            update();
    }

    Zorv::Delay::LongGlided<2000, float> delayLeft;
    Zorv::Delay::LongGlided<2000, float> delayRight;
    Zorv::Delay::Mod modDelay;
    Zorv::Biquad::EqBandStereo highPass;
    Zorv::Biquad::EqBandStereo lowPass;
    float mix = 100.0f; // wet share, %
    float dryGain = 0.0f;
    float wetGain = 1.0f;
    float feedbackSampleLeft = 0.0f;
    float feedbackSampleRight = 0.0f;
    float feedbackGainLeft = 0.2f;
    float feedbackGainRight = 0.2f;
    float timeLeft = 500.0f;  // ms
    float timeRight = 500.0f; // ms
    float feedbackPercent = 20.0f;
    float drive = 0.0f;    // dB
    float offset = 0.0f;   // ms
    float noise = -100.0f; // dB
    float noiseGain = 0.0f;
    float driveGain = 1.0f;
    int subdivLeft = 1;
    int subdivRight = 1;
    bool link = true;
    bool sync = false;
    bool modulation = true;
    bool softClip = true;
    bool bypass = false;
    bool swapFeedback = false;
    float inverseDriveGain = 1.0f;
    Zorv::KISS noiseSource;

private:
#if defined(ZORV_STEREO_LANES)
    // Compiled for the lanes' instructions, with all it calls inlined: built
    // for the baseline CPU, the modulated delay would call out of line for
    // every fused multiply-add.
    ZORV_LANES_TARGET [[gnu::noinline, gnu::flatten]] void echoPathInLanes (float* left, float* right,
                                                                            std::size_t n)
    {
        TapeEcho::LaneFilters<Zorv::Lanes::Native> filters (highPass, lowPass);
        echoPath (left, right, n, filters);
        filters.store (highPass, lowPass);
    }
#endif

    // The echo path's state that runs from sample to sample, held in locals
    // for a block.
    struct Carried
    {
        Zorv::KISS noise;
        float feedbackLeft, feedbackRight;
    };

    // The longest stretch the echo path runs stage by stage.
    static constexpr std::size_t stageLength = Zorv::Delay::Mod::Line::maxBlock;

    // While both long delays' times rest, the outputs they give over the next
    // stretch shorter than either delay were written before it, and so do
    // not depend on the stretch's own feedback: the echo path then runs stage
    // by stage over the stretch, each stage a loop over its samples with the
    // same operations in the same order per sample as process(). Otherwise,
    // or when a delay is too short for that, sample by sample.
    template <typename Filters>
    [[gnu::always_inline]] void echoPath (float* left, float* right, std::size_t n, Filters& filters)
    {
        Carried carried{noiseSource, feedbackSampleLeft, feedbackSampleRight};
        for (std::size_t start = 0; start < n;)
        {
            const auto ahead =
                static_cast<std::size_t> (std::min (delayLeft.readAhead(), delayRight.readAhead()));
            const std::size_t count = std::min ({n - start, stageLength, ahead > 0 ? ahead : stageLength});
            if (ahead > 0)
                echoStages (left + start, right + start, count, filters, carried);
            else
                echoSamples (left + start, right + start, count, filters, carried);
            start += count;
        }
        feedbackSampleLeft = carried.feedbackLeft;
        feedbackSampleRight = carried.feedbackRight;
        noiseSource = carried.noise;
    }

    template <typename Filters>
    [[gnu::always_inline]] void echoSamples (float* left, float* right, std::size_t n, Filters& filters,
                                             Carried& carried)
    {
        auto noiseState = carried.noise;
        float feedbackLeft = carried.feedbackLeft;
        float feedbackRight = carried.feedbackRight;
        const float noiseLevel = noiseGain, feedLeftGain = feedbackGainLeft,
                    feedRightGain = feedbackGainRight;
        const float dry = dryGain, wet = wetGain, gain = driveGain, inverseGain = inverseDriveGain;
        const bool swap = swapFeedback, modulated = modulation, clipped = softClip, bypassed = bypass;
        const bool modSettled = modDelay.settled();
        for (std::size_t i = 0; i < n; ++i)
        {
            const Zorv::Stereo<float> in{left[i], right[i]};
            const float r = noiseState.nextFloat();
            const Zorv::Stereo<float> a{finiteOrZero (std::fma (noiseLevel, r, in.left)),
                                        finiteOrZero (std::fma (noiseLevel, r, in.right))};
            feedbackLeft = finiteOrZero (feedbackLeft);
            feedbackRight = finiteOrZero (feedbackRight);
            const float feedLeft = swap ? feedbackRight : feedbackLeft;
            const float feedRight = swap ? feedbackLeft : feedbackRight;
            Zorv::Stereo<float> d{std::fma (feedLeftGain, feedLeft, a.left),
                                  std::fma (feedRightGain, feedRight, a.right)};
            if (modulated)
                d = modSettled ? modDelay.processSettled (d) : modDelay.process (d);
            auto z = filters.process (driveCurve (delayLeft.process (d.left), gain, inverseGain),
                                      driveCurve (delayRight.process (d.right), gain, inverseGain));
            feedbackLeft = z.left;
            feedbackRight = z.right;
            if (clipped)
                z = {clip (z.left), clip (z.right)};
            if (!bypassed)
            {
                left[i] = dry * in.left + wet * z.left;
                right[i] = dry * in.right + wet * z.right;
            }
        }
        carried = {noiseState, feedbackLeft, feedbackRight};
    }

    // n at most stageLength and both delays' readAhead().
    template <typename Filters>
    [[gnu::always_inline]] void echoStages (float* left, float* right, std::size_t n, Filters& filters,
                                            Carried& carried)
    {
        // The echoes: the long delays' outputs, driven and filtered.
        float echoLeft[stageLength], echoRight[stageLength];
        delayLeft.readAhead (echoLeft, n);
        delayRight.readAhead (echoRight, n);
        const float gain = driveGain, inverseGain = inverseDriveGain;
        for (std::size_t i = 0; i < n; ++i)
        {
            echoLeft[i] = driveCurve (echoLeft[i], gain, inverseGain);
            echoRight[i] = driveCurve (echoRight[i], gain, inverseGain);
        }
        filters.run (echoLeft, echoRight, n);

        // The delays' inputs: the noisy input and the echo before each sample fed back.
        float noiseValues[stageLength];
        for (std::size_t i = 0; i < n; ++i)
            noiseValues[i] = carried.noise.nextFloat();
        float feedLeft[stageLength], feedRight[stageLength];
        feedLeft[0] = carried.feedbackLeft;
        feedRight[0] = carried.feedbackRight;
        std::copy_n (echoLeft, n - 1, feedLeft + 1);
        std::copy_n (echoRight, n - 1, feedRight + 1);
        const bool swap = swapFeedback;
        const float* const leftFeed = swap ? feedRight : feedLeft;
        const float* const rightFeed = swap ? feedLeft : feedRight;
        const float noiseLevel = noiseGain, leftGain = feedbackGainLeft, rightGain = feedbackGainRight;
        float delayInLeft[stageLength], delayInRight[stageLength];
        for (std::size_t i = 0; i < n; ++i)
        {
            const float r = noiseValues[i];
            delayInLeft[i] = std::fma (leftGain, finiteOrZero (leftFeed[i]),
                                       finiteOrZero (std::fma (noiseLevel, r, left[i])));
            delayInRight[i] = std::fma (rightGain, finiteOrZero (rightFeed[i]),
                                        finiteOrZero (std::fma (noiseLevel, r, right[i])));
        }
        if (modulation)
        {
            if (modDelay.settled())
                modDelay.processSettledBlock (delayInLeft, delayInRight, n);
            else
                for (std::size_t i = 0; i < n; ++i)
                {
                    const auto d = modDelay.process ({delayInLeft[i], delayInRight[i]});
                    delayInLeft[i] = d.left;
                    delayInRight[i] = d.right;
                }
        }
        delayLeft.writeAhead (delayInLeft, n);
        delayRight.writeAhead (delayInRight, n);
        carried.feedbackLeft = echoLeft[n - 1];
        carried.feedbackRight = echoRight[n - 1];

        if (bypass)
            return;
        if (softClip)
            for (std::size_t i = 0; i < n; ++i)
            {
                echoLeft[i] = clip (echoLeft[i]);
                echoRight[i] = clip (echoRight[i]);
            }
        const float dry = dryGain, wet = wetGain;
        for (std::size_t i = 0; i < n; ++i)
        {
            left[i] = dry * left[i] + wet * echoLeft[i];
            right[i] = dry * right[i] + wet * echoRight[i];
        }
    }

    static float finiteOrZero (float v)
    {
        return std::isfinite (v) ? v : 0.0f;
    }

    static float subDevFactor (int index)
    {
        return index >= 0 && index < static_cast<int> (subDevFactors.size())
                   ? subDevFactors[static_cast<std::size_t> (index)]
                   : 1.0f;
    }

    // Equal decay: the channel with the shorter time gets g^(shorter / longer),
    // which loses as many dB per second as g does over the longer time (also
    // when g is above 1 and the echoes grow).
    void updateFeedbackGains()
    {
        const float g = feedbackPercent / 100.0f;
        feedbackGainLeft = g;
        feedbackGainRight = g;
        if (!(g > 0.0f))
        {
            feedbackGainLeft = feedbackGainRight = 0.0f;
            return;
        }
        const float logG = std::log (g) / std::log (10.0f);
        if (timeLeft > timeRight)
        {
            const float t60 = -3.0f * timeLeft / logG;
            feedbackGainRight = Zorv::Math::pow (10.0f, -3.0f * timeRight / t60);
        }
        else
        {
            const float t60 = -3.0f * timeRight / logG;
            feedbackGainLeft = Zorv::Math::pow (10.0f, -3.0f * timeLeft / t60);
        }
    }

    // Unity for small signals, rising to about 1.148 at |x| = 1 and held at 1
    // beyond, with x the driven sample; scaled back by the drive so that only
    // the curve remains. A non-finite result becomes 0. Selects rather than
    // branches, so that a loop of them vectorises.
    static float driveCurve (float y, float gain, float inverseGain)
    {
        const float x = gain * y;
        const float v = x * (1.0f / 1.5f);
        const float curve = x + 0.5f * (v * v * v);
        const float shaped = x > 1.0f ? 1.0f : x < -1.0f ? -1.0f : curve;
        return finiteOrZero (shaped * inverseGain);
    }

    // Quintic soft clip: slope 1 at 0, reaching +-1 with slope 0 at +-1.875.
    // Rounding can lift the curve a step above 1 just below the knee, so it is
    // held to full scale.
    static float clip (float z)
    {
        const float u = z * (1.0f / 1.875f);
        const float u3 = u * u * u;
        const float u5 = (u3 * u) * u;
        const float curve = std::clamp (z - 1.25f * u3 + 0.375f * u5, -1.0f, 1.0f);
        return u > 1.0f ? 1.0f : u < -1.0f ? -1.0f : curve;
    }
};
