#pragma once

// Fractional delay by 4-point Lagrange interpolation:
//   H(z) = z^-(d - 1) (h0 + h1 z^-1 + h2 z^-2 + h3 z^-3),  d = int(t), b = t - d + 1,
//   hk = prod over j != k of (b - j) / (k - j),
// a delay of exactly t samples (at least one). Mod swings the delay of each
// channel with a sine LFO between 0 and twice a depth.

#include "basics/ComponentBase.h"
#include "basics/Math.h"
#include "basics/Sample.h"
#include "dsp/Glide.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace Zorv::Delay
{
// The ring is stored twice in a row, so the four taps are always one contiguous
// run: with intDelay in 1 .. Size - 3 the read position lies in 3 .. 2 Size - 2.
template <int Size, typename T, int Taps>
class ShortFract : public ComponentBase<T>
{
    static_assert (Taps == 4, "the interpolation is 4-point Lagrange");

public:
    // Longest delay whose oldest tap is still in the ring.
    static constexpr std::int32_t maxIntDelay = Size - (Taps - 1);

    std::array<float, Taps> weights{0.0f, 1.0f, 0.0f, 0.0f};
    std::array<T, 2 * Size> ring{};
    float delayMs = 0.0f;
    std::int32_t writeIndex = 0;
    std::int32_t intDelay = 1;

    T process (T x) override
    {
        const std::int32_t w = writeIndex;
        const std::int32_t next = w + 1 > Size - 1 ? 0 : w + 1;
        const std::int32_t r = next - intDelay + Size;
        ring[w] = x;
        ring[w + Size] = x;
        writeIndex = next;
        T y = 0;
        y = std::fma (weights[0], ring[r], y);
        y = std::fma (weights[1], ring[r - 1], y);
        y = std::fma (weights[2], ring[r - 2], y);
        return std::fma (weights[3], ring[r - 3], y);
    }

    // The delay is clamped to the ring at every rate; a delay below one sample
    // or not a number gives one sample.
    void update() override { setDelaySamples (static_cast<double> (delayMs * this->sampleRate) * 0.001); }

    // The longest run processBlock() takes.
    static constexpr std::size_t maxBlock = 256;

    void setDelaySamples (double t)
    {
        weightsFor (clampDelay (t), intDelay, weights[0], weights[1], weights[2], weights[3]);
    }

    // process() for n samples in place, each after setDelaySamples() of its
    // delay; n at most maxBlock. The weights for the whole run come first, in
    // loops the compiler can vectorise; the taps are then read sample by
    // sample, each after its sample's write, as process() reads them.
    [[gnu::always_inline]] void processBlock (float* samples, const double* delays, std::size_t n)
    {
        if (n == 0)
            return;
        Run run;
        run.prepare (delays, n);
        const auto w = forEachPosition (writeIndex, n,
                                        [&] (std::size_t i, std::ptrdiff_t at, std::ptrdiff_t next)
                                        { samples[i] = writeAndRead (at, next, samples[i], run, i); });
        finish (run, n, w);
    }

    // processBlock() for two lines at once, as the two channels of a stereo
    // pair, which share their write position when they have always run
    // together.
    [[gnu::always_inline]] static void processPair (ShortFract& a, ShortFract& b, float* aSamples,
                                                    float* bSamples, const double* aDelays,
                                                    const double* bDelays, std::size_t n)
    {
        if (a.writeIndex != b.writeIndex)
        {
            a.processBlock (aSamples, aDelays, n);
            b.processBlock (bSamples, bDelays, n);
            return;
        }
        if (n == 0)
            return;
        Run aRun, bRun;
        aRun.prepare (aDelays, n);
        bRun.prepare (bDelays, n);
        const auto w = forEachPosition (a.writeIndex, n,
                                        [&] (std::size_t i, std::ptrdiff_t at, std::ptrdiff_t next)
                                        {
                                            aSamples[i] = a.writeAndRead (at, next, aSamples[i], aRun, i);
                                            bSamples[i] = b.writeAndRead (at, next, bSamples[i], bRun, i);
                                        });
        a.finish (aRun, n, w);
        b.finish (bRun, n, w);
    }

    // Clears both copies of the ring; writeIndex stays where it is.
    void reset (float newSampleRate) override
    {
        this->sampleRate = newSampleRate;
        ring.fill (T (0));
        update();
    }

private:
    // Positions in std::ptrdiff_t, which index without a widening each time.
    static constexpr std::ptrdiff_t size = Size;

    // The integer delays and the weights of a run of samples.
    struct Run
    {
        std::int32_t intDelays[maxBlock];
        float w0[maxBlock], w1[maxBlock], w2[maxBlock], w3[maxBlock];

        // The delays are clamped in a loop of their own: given the clamp in
        // the same loop, the compiler converts the unclamped delays to
        // integers and blends in the clamped ones, at twice the work.
        [[gnu::always_inline]] void prepare (const double* delays, std::size_t n)
        {
            double clamped[maxBlock];
            for (std::size_t i = 0; i < n; ++i)
                clamped[i] = clampDelay (delays[i]);
            for (std::size_t i = 0; i < n; ++i)
                weightsFor (clamped[i], intDelays[i], w0[i], w1[i], w2[i], w3[i]);
        }
    };

    // Calls step (i, w, next) for samples 0 .. n - 1 at write positions w on
    // from first, next the position after w, and gives the position after
    // the last; in stretches where next is w + 1, without a test for the
    // ring's end at each sample.
    template <typename Step>
    [[gnu::always_inline]] static std::ptrdiff_t forEachPosition (std::ptrdiff_t first, std::size_t n,
                                                                  Step&& step)
    {
        std::ptrdiff_t w = first;
        for (std::size_t i = 0; i < n;)
        {
            const std::size_t end = std::min (n, i + static_cast<std::size_t> (size - 1 - w));
            for (; i < end; ++i, ++w)
                step (i, w, w + 1);
            if (i < n)
            {
                step (i, w, std::ptrdiff_t{0});
                ++i;
                w = 0;
            }
        }
        return w;
    }

    // process() at write position w for sample i of a run.
    [[gnu::always_inline]] float writeAndRead (std::ptrdiff_t w, std::ptrdiff_t next, float x, const Run& run,
                                               std::size_t i)
    {
        static_assert (std::is_same_v<T, float>);
        const float* const taps = ring.data() + (next - run.intDelays[i] + size);
        ring[static_cast<std::size_t> (w)] = x;
        ring[static_cast<std::size_t> (w + size)] = x;
        float y = 0.0f;
        y = std::fma (run.w0[i], taps[0], y);
        y = std::fma (run.w1[i], taps[-1], y);
        y = std::fma (run.w2[i], taps[-2], y);
        return std::fma (run.w3[i], taps[-3], y);
    }

    // What the run's last process() leaves: the next write position w, its
    // delay and weights.
    [[gnu::always_inline]] void finish (const Run& run, std::size_t n, std::ptrdiff_t w)
    {
        writeIndex = static_cast<std::int32_t> (w);
        intDelay = run.intDelays[n - 1];
        weights = {run.w0[n - 1], run.w1[n - 1], run.w2[n - 1], run.w3[n - 1]};
    }

    // A delay below one sample or not a number gives one sample; one beyond
    // the ring the longest it holds.
    [[gnu::always_inline]] static double clampDelay (double t)
    {
        if (!(t >= 1.0))
            t = 1.0;
        return std::min (t, static_cast<double> (maxIntDelay));
    }

    // The integer part and the weights for a delay of t samples, t within
    // 1 .. maxIntDelay, the weights written in the fraction f = b - 1 so that
    // they take products and no division.
    [[gnu::always_inline]] static void weightsFor (double t, std::int32_t& d, float& h0, float& h1, float& h2,
                                                   float& h3)
    {
        d = static_cast<std::int32_t> (t);
        const auto f = static_cast<float> (t - d);
        const float oneBack = f * (f - 1.0f);        // (b - 1)(b - 2)
        const float outer = (f + 1.0f) * (f - 2.0f); // b (b - 3)
        h0 = oneBack * (f - 2.0f) * (-1.0f / 6.0f);
        h1 = outer * (f - 1.0f) * 0.5f;
        h2 = outer * f * -0.5f;
        h3 = oneBack * (f + 1.0f) * (1.0f / 6.0f);
    }
};

class Mod : public ComponentBase<Stereo<float>>
{
    static constexpr double twoPi = static_cast<double> (2 * Math::pi);
    // The sum of the time steps over a period rounds by up to half a step's
    // relative rounding per sample: at most 8.5e-10 of the period at 0.1 Hz and
    // 1.536 MHz. A period of a whole number of samples thus ends on its last
    // sample, and any other period less than 0.02 samples early.
    static constexpr double periodEnd = 1.0 - 1e-9;

public:
    using Line = ShortFract<138240, float, 4>;

    Line left;
    Line right;
    float lfoDepth = 0.0f; // s
    float depthCurrent = 0.0f;
    float depthGlide = 0.0f;
    float lfoPhase = 0.0f; // rad
    float phaseCurrent = 0.0f;
    float phaseGlide = 0.0f;
    float lfoFreq = 0.25f; // Hz
    float freqCurrent = 0.25f;
    float freqGlide = 0.0f;
    float depthPercent = 25.0f;
    float phaseDegrees = 90.0f;
    // The LFO clock is double: in float, 1 / rate added to a time of several
    // seconds rounds by up to a fifth of a step at 384 kHz, and the LFO drifts
    // off its rate by a tenth on average.
    double timeStep = 1.0; // s
    double lfoTime = 0.0;  // s within the current period

    // A glide runs only while its value moves. The sine is a phasor turned by
    // one time step per sample while the frequency holds still; it restarts
    // from the angle 0 with the clock, so that its rounding never builds up
    // beyond one period, and is computed from the clock while the frequency
    // glides or when the clock or the frequency were set from outside.
    Stereo<float> process (Stereo<float> x) override
    {
        if (depthCurrent != lfoDepth)
            depthCurrent = detail::glideStep (depthCurrent, lfoDepth, depthGlide);
        if (phaseCurrent != lfoPhase)
            phaseCurrent = detail::glideStep (phaseCurrent, lfoPhase, phaseGlide);
        if (freqCurrent != lfoFreq)
            freqCurrent = detail::glideStep (freqCurrent, lfoFreq, freqGlide);
        const auto freq = static_cast<double> (freqCurrent);
        if (freqCurrent != lfo.freq || lfoTime != lfo.time)
            lfo.start (freq, lfoTime, timeStep, freqCurrent == lfoFreq ? freqCurrent : lfo.unset);
        if (phaseCurrent != offset.phase)
            offset = {std::cos (static_cast<double> (phaseCurrent)),
                      std::sin (static_cast<double> (phaseCurrent)), phaseCurrent};
        return processSettled (x);
    }

    // True while no value glides and the LFO's turn and offset are those of
    // the current frequency and phase; it then holds until the owner's next
    // update(), and processSettled() gives the bits of process().
    bool settled() const
    {
        return depthCurrent == lfoDepth && phaseCurrent == lfoPhase && freqCurrent == lfoFreq &&
               lfo.freq == freqCurrent && lfo.time == lfoTime && offset.phase == phaseCurrent;
    }

    // process() without the checks that settled() has made for a block.
    [[gnu::always_inline]] Stereo<float> processSettled (Stereo<float> x)
    {
        const auto freq = static_cast<double> (freqCurrent);
        const double leftSine = lfo.sine;
        const double rightSine = std::fma (lfo.sine, offset.cos, lfo.cosine * offset.sin);
        lfo.advance (lfoTime, timeStep, freq);
        lfo.time = lfoTime;
        const double depthSamples = static_cast<double> (depthCurrent) * static_cast<double> (sampleRate);
        left.setDelaySamples ((leftSine + 1.0) * depthSamples);
        right.setDelaySamples ((rightSine + 1.0) * depthSamples);
        const float l = left.process (x.left);
        const float r = right.process (x.right);
        return {l, r};
    }

    // processSettled() for n samples of each channel in place, while settled().
    [[gnu::always_inline]] void processSettledBlock (float* leftSamples, float* rightSamples, std::size_t n)
    {
        const auto freq = static_cast<double> (freqCurrent);
        const double depthSamples = static_cast<double> (depthCurrent) * static_cast<double> (sampleRate);
        const double step = timeStep;
        const Offset o = offset;
        for (std::size_t start = 0; start < n;)
        {
            const std::size_t count = std::min (n - start, Line::maxBlock);
            // The LFO's turn runs sample by sample; the delays, in a loop of
            // their own that the compiler can vectorise.
            double sines[Line::maxBlock], cosines[Line::maxBlock];
            Lfo osc = lfo;
            double time = lfoTime;
            for (std::size_t i = 0; i < count; ++i)
            {
                sines[i] = osc.sine;
                cosines[i] = osc.cosine;
                osc.advance (time, step, freq);
            }
            double leftDelays[Line::maxBlock], rightDelays[Line::maxBlock];
            for (std::size_t i = 0; i < count; ++i)
            {
                const double rightSine = std::fma (sines[i], o.cos, cosines[i] * o.sin);
                leftDelays[i] = (sines[i] + 1.0) * depthSamples;
                rightDelays[i] = (rightSine + 1.0) * depthSamples;
            }
            osc.time = time;
            lfo = osc;
            lfoTime = time;
            Line::processPair (left, right, leftSamples + start, rightSamples + start, leftDelays,
                               rightDelays, count);
            start += count;
        }
    }

    // Does nothing unless the rate is positive and finite. Settings that are not a
    // number fall back to no depth, no phase offset and the slowest LFO; the
    // depth is limited to what the lines hold at this rate and the LFO to
    // Nyquist, so that no gliding value ever leaves the finite range.
    void update() override
    {
        if (!(sampleRate > 0.0f) || std::isinf (sampleRate))
            return;
        const float depth = depthPercent * 90.0f / 2000000.0f / lfoFreq;
        const float maxDepth = static_cast<float> (Line::maxIntDelay) / (2.0f * sampleRate);
        lfoDepth = std::isnan (depth) ? 0.0f : std::clamp (depth, 0.0f, maxDepth);
        const auto phase = static_cast<float> (static_cast<Math::Quad> (phaseDegrees) * Math::pi / 180);
        lfoPhase = std::isfinite (phase) ? phase : 0.0f;
        timeStep = 1.0 / static_cast<double> (sampleRate);
        lfo.freq = Lfo::unset;
        if (!(static_cast<double> (lfoFreq) >= 0.1))
            lfoFreq = 0.1f;
        lfoFreq = std::min (lfoFreq, 0.5f * sampleRate);
        const float glide = detail::glideCoefficient (sampleRate);
        depthGlide = glide;
        phaseGlide = glide;
        freqGlide = glide;
    }

    // Clears both lines; the LFO, the gliding values, the time step and the
    // glide coefficients carry on until the owner's update().
    void reset (float newSampleRate) override
    {
        sampleRate = newSampleRate;
        left.reset (newSampleRate);
        right.reset (newSampleRate);
    }

private:
    // sin and cos of the angle 2 pi f t, at the clock's time t, and their turn
    // by one time step.
    struct Lfo
    {
        static constexpr float unset = std::numeric_limits<float>::quiet_NaN();

        double sine = 0.0, cosine = 1.0;
        double turnSine = 0.0, turnCosine = 1.0;
        float freq = unset; // the frequency of the turn, unset while it glides
        double time = 0.0;  // the clock's time of sine and cosine

        void start (double f, double t, double step, float steadyFreq)
        {
            const double angle = twoPi * (f * t);
            sine = std::sin (angle);
            cosine = std::cos (angle);
            time = t;
            freq = steadyFreq;
            if (std::isnan (steadyFreq))
                return;
            const double turn = twoPi * (f * step);
            turnSine = std::sin (turn);
            turnCosine = std::cos (turn);
        }

        [[gnu::always_inline]] void turn()
        {
            const double s = std::fma (sine, turnCosine, cosine * turnSine);
            cosine = std::fma (cosine, turnCosine, -(sine * turnSine));
            sine = s;
        }

        // One tick of the clock at a steady frequency f: a turn, or back to
        // angle 0 where the period ends, so that no rounding builds up.
        [[gnu::always_inline]] void advance (double& clock, double step, double f)
        {
            clock += step;
            if (clock * f >= periodEnd)
            {
                clock = 0.0;
                sine = 0.0;
                cosine = 1.0;
            }
            else
                turn();
        }
    };

    // cos and sin of the right channel's phase offset.
    struct Offset
    {
        double cos = 1.0, sin = 0.0;
        float phase = 0.0f;
    };

    Lfo lfo;
    Offset offset;
};
} // namespace Zorv::Delay
