#include "dsp/FractionalDelay.h"

#include "basics/Math.h"

#include "Heap.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace Zorv;
using Line = Delay::ShortFract<138240, float, 4>;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr double pi = 3.14159265358979323846;

// The delay in samples a line holds for delayMs at rate.
double delaySamples (float delayMs, float rate)
{
    return static_cast<double> (delayMs * rate) * 0.001;
}

// The textbook Lagrange basis polynomial for node k of 0 .. 3, at x.
double lagrange (int k, double x)
{
    double h = 1.0;
    for (int j = 0; j < 4; ++j)
        if (j != k)
            h *= (x - j) / (k - j);
    return h;
}

TEST (ShortFract, WeightsAreTheLagrangeBasisPolynomials)
{
    Zorv::Test::Heap<Line> line;
    for (float delayMs : {1.0f, 1.01f, 1.25f, 2.5f, 3.999f, 10.0f, 10.5f, 37.8f, 1000.1f, 2000.0f})
    {
        line->delayMs = delayMs;
        line->reset (1000.0f);
        const double t = delaySamples (delayMs, 1000.0f);
        EXPECT_EQ (line->intDelay, static_cast<int> (std::floor (t))) << delayMs;
        const double node = t - std::floor (t) + 1.0;
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR (line->weights[k], lagrange (k, node), 3e-7) << delayMs << " ms, weight " << k;
    }

    // Whole and half samples, exactly.
    line->delayMs = 10.0f;
    line->update();
    EXPECT_EQ (line->weights, (std::array<float, 4>{0.0f, 1.0f, 0.0f, 0.0f}));
    line->delayMs = 10.5f;
    line->update();
    EXPECT_EQ (line->weights, (std::array<float, 4>{-0.0625f, 0.5625f, 0.5625f, -0.0625f}));
}

// Four-point Lagrange interpolation is exact for polynomials up to the third
// degree, so a cubic comes out as itself t samples later.
TEST (ShortFract, DelaysACubicByExactlyTheFractionalDelay)
{
    const auto cubic = [] (double n) { return 1e-9 * n * n * n - 2e-6 * n * n + 1e-3 * n + 0.1; };
    for (const auto& [rate, delayMs] : {std::pair{48000.0f, 0.02f},
                                        {48000.0f, 0.0260417f},
                                        {44100.0f, 0.1f},
                                        {96000.0f, 0.39f},
                                        {1000.0f, 37.8f},
                                        {48000.0f, 20.8125f}})
    {
        Zorv::Test::Heap<Line> line;
        line->delayMs = delayMs;
        line->reset (rate);
        const double t = std::max (1.0, delaySamples (delayMs, rate));
        for (int n = 0; n < 2000; ++n)
        {
            const float y = line->process (static_cast<float> (cubic (n)));
            if (n >= t + 3)
                ASSERT_NEAR (y, cubic (n - t), 2e-6) << rate << " Hz, " << delayMs << " ms, sample " << n;
        }
    }
}

// An impulse at sample 0 comes out at the returned sample, or -1.
int impulseDelay (Line& line, int length)
{
    int at = -1;
    for (int n = 0; n < length; ++n)
        if (line.process (n == 0 ? 1.0f : 0.0f) == 1.0f)
            at = n;
    return at;
}

TEST (ShortFract, DelaysByOneSampleAtLeastAndByTheRingAtMost)
{
    for (float delayMs : {0.0f, 0.01f, -5.0f, -inf, nan})
    {
        Zorv::Test::Heap<Line> line;
        line->delayMs = delayMs;
        line->reset (48000.0f);
        EXPECT_EQ (impulseDelay (*line, 100), 1) << delayMs;
    }
    // 90 ms at 1.536 MHz is the whole ring, 138240 samples: the oldest tap would
    // leave it, so the delay stops three samples short, as it does for longer
    // delays and for rates above the ring's.
    for (const auto& [rate, delayMs] : {std::pair{1536000.0f, 90.0f},
                                        {1536000.0f, 1e9f},
                                        {1536000.0f, inf},
                                        {48000.0f, 3000.0f},
                                        {3072000.0f, 50.0f}})
    {
        Zorv::Test::Heap<Line> line;
        line->delayMs = delayMs;
        line->reset (rate);
        EXPECT_EQ (line->intDelay, Line::maxIntDelay);
        EXPECT_EQ (impulseDelay (*line, 140000), 138237) << rate << " Hz, " << delayMs << " ms";
    }
}

// A run of delays through processBlock() against setDelaySamples() and
// process() per sample, bit for bit, with the ring full of distinct samples
// and the write position passing the ring's end: fractional and whole delays,
// the shortest and the longest, whose oldest tap is the frame the next sample
// overwrites, and those clamped to them.
TEST (ShortFract, BlockFormGivesThePerSampleBits)
{
    Zorv::Test::Heap<Line> block, line;
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
    for (auto* l : {&*block, &*line})
    {
        l->reset (48000.0f);
        // After the fill below, 1000 frames before the ring's end.
        l->writeIndex = 138240 - 1000 + 6;
    }
    for (std::int32_t i = 0; i < 2 * Line::maxIntDelay; ++i)
    {
        const float x = sample (rng);
        block->process (x);
        line->process (x);
    }
    const double special[] = {
        1.0, 1.5, 0.3, -2.0, nan, inf, -inf, 1e9, Line::maxIntDelay, Line::maxIntDelay - 0.25, 7.0, 7.999999};
    std::uniform_real_distribution<double> delay (0.5, 600.0);
    std::vector<double> delays (4000);
    for (std::size_t i = 0; i < delays.size(); ++i)
        delays[i] = i % 5 == 0 ? special[i / 5 % std::size (special)] : delay (rng);
    std::vector<float> input (delays.size());
    for (auto& x : input)
        x = sample (rng);
    std::vector<float> output = input;
    for (std::size_t start = 0, n = Line::maxBlock; start < input.size();
         start += n, n = n * 7 % Line::maxBlock + 1)
    {
        n = std::min (n, input.size() - start);
        block->processBlock (&output[start], &delays[start], n);
    }
    for (std::size_t i = 0; i < input.size(); ++i)
    {
        line->setDelaySamples (delays[i]);
        const float y = line->process (input[i]);
        ASSERT_EQ (Math::detail::bitsOf (output[i]), Math::detail::bitsOf (y))
            << "sample " << i << ", delay " << delays[i];
    }
    EXPECT_EQ (block->writeIndex, line->writeIndex);
    EXPECT_EQ (block->intDelay, line->intDelay);
    EXPECT_EQ (block->weights, line->weights);
    EXPECT_EQ (block->ring, line->ring);
}

TEST (ShortFract, ResetClearsTheRingAndKeepsTheWriteIndex)
{
    Zorv::Test::Heap<Line> line;
    line->delayMs = 1.0f;
    line->reset (48000.0f);
    for (int n = 0; n < 1000; ++n)
        line->process (1.0f);
    const auto index = line->writeIndex;
    line->reset (48000.0f);
    EXPECT_EQ (line->writeIndex, index);
    for (int n = 0; n < 48; ++n)
        EXPECT_EQ (line->process (0.5f), 0.0f) << n;
    EXPECT_EQ (line->process (0.5f), 0.5f);
}

// Feeds the sample index as a ramp: since the interpolation is exact for a
// ramp, each output reveals the delay of that sample, n - y.
struct RampDelays
{
    std::vector<double> left, right;
};

RampDelays rampDelays (Delay::Mod& mod, int length)
{
    RampDelays d;
    for (int n = 0; n < length; ++n)
    {
        const auto x = static_cast<float> (n);
        const Stereo<float> y = mod.process ({x, x});
        d.left.push_back (n - static_cast<double> (y.left));
        d.right.push_back (n - static_cast<double> (y.right));
    }
    return d;
}

// Starts the gliding values at their targets.
void settle (Delay::Mod& mod)
{
    mod.depthCurrent = mod.lfoDepth;
    mod.freqCurrent = mod.lfoFreq;
    mod.phaseCurrent = mod.lfoPhase;
}

TEST (Mod, SwingsEachChannelsDelayAlongASineFromZeroToTwiceTheDepth)
{
    const float rate = 48000.0f;
    Zorv::Test::Heap<Delay::Mod> mod;
    mod->reset (rate);
    mod->lfoFreq = 5.0f;
    mod->depthPercent = 50.0f;
    mod->phaseDegrees = 90.0f;
    mod->update();
    settle (*mod);
    const double depth = 50.0 * 90.0 / 2000000.0 / 5.0; // seconds
    EXPECT_NEAR (mod->lfoDepth, depth, 1e-9);

    const auto d = rampDelays (*mod, 16000);
    // The LFO clock: n / rate seconds within the period, back to 0 after a period.
    int inPeriod = 0;
    double highest = 0.0;
    for (int n = 0; n < 16000; ++n)
    {
        const double angle = 2.0 * pi * 5.0 * inPeriod / rate;
        const double left = std::max (1.0, (std::sin (angle) + 1.0) * depth * rate);
        const double right = std::max (1.0, (std::sin (angle + pi / 2.0) + 1.0) * depth * rate);
        if (n >= 100)
        {
            ASSERT_NEAR (d.left[n], left, 0.01) << "sample " << n;
            ASSERT_NEAR (d.right[n], right, 0.01) << "sample " << n;
        }
        highest = std::max (highest, d.left[n]);
        if (++inPeriod == 9600)
            inPeriod = 0;
    }
    EXPECT_NEAR (highest, 2.0 * depth * rate, 0.01);
}

TEST (Mod, FollowsItsDepthPhaseAndFrequencySettings)
{
    const float rate = 48000.0f;
    const auto make = [&] (float depthPercent, float phaseDegrees)
    {
        Zorv::Test::Heap<Delay::Mod> mod;
        mod->reset (rate);
        mod->lfoFreq = 3.0f;
        mod->depthPercent = depthPercent;
        mod->phaseDegrees = phaseDegrees;
        mod->update();
        settle (*mod);
        return mod;
    };

    auto still = make (0.0f, 90.0f); // no depth: one sample on both channels
    const auto d = rampDelays (*still, 2000);
    for (const auto* channel : {&d.left, &d.right})
        for (std::size_t n = 100; n < channel->size(); ++n)
            ASSERT_NEAR ((*channel)[n], 1.0, 1e-3) << n;

    auto opposite = make (80.0f, 180.0f); // the delays move against each other
    const auto o = rampDelays (*opposite, 20000);
    const double swing = 2.0 * 80.0 * 90.0 / 2000000.0 / 3.0 * rate;
    for (std::size_t n = 2000; n < o.left.size(); ++n)
        if (o.left[n] > 1.5 && o.right[n] > 1.5)
            ASSERT_NEAR (o.left[n] + o.right[n], swing, 0.05) << n;

    auto same = make (80.0f, 0.0f);
    const auto s = rampDelays (*same, 20000);
    EXPECT_EQ (s.left, s.right);

    // 0.05 Hz is raised to 0.1 Hz, the depth for that update taken at 0.05 Hz.
    Zorv::Test::Heap<Delay::Mod> slow;
    slow->reset (rate);
    slow->depthPercent = 40.0f;
    slow->lfoFreq = 0.1f;
    slow->update();
    const float depthAt01 = slow->lfoDepth;
    slow->lfoFreq = 0.05f;
    slow->update();
    EXPECT_EQ (slow->lfoFreq, 0.1f);
    EXPECT_FLOAT_EQ (slow->lfoDepth, 2.0f * depthAt01);
}

// Once settled, the block form against process() per sample, bit for bit:
// in runs shorter and longer than the lines' blocks, through the LFO's period
// ends, at the full depth of the slowest LFO at the highest rate, across the
// rings' ends, and with the lines at different write positions, as an owner
// that ran one alone leaves them.
TEST (Mod, SettledBlockFormGivesTheBitsOfTheSampleForm)
{
    struct Case
    {
        float rate, freq, depthPercent, phaseDegrees;
        std::size_t length;
        std::int32_t leftWriteIndex = 0, rightWriteIndex = 0;
    };
    const Case cases[] = {{48000.0f, 10.0f, 80.0f, 90.0f, 12000},
                          {44100.0f, 3.3f, 25.0f, 0.0f, 30000},
                          {1536000.0f, 0.1f, 100.0f, 180.0f, 20000},
                          {48000.0f, 7.0f, 50.0f, 45.0f, 10000, 138240 - 4000, 138240 - 4000},
                          {48000.0f, 7.0f, 50.0f, 45.0f, 10000, 70000, 138240 - 3000}};
    for (const auto& c : cases)
    {
        Zorv::Test::Heap<Delay::Mod> block, mod;
        for (auto* m : {&*block, &*mod})
        {
            m->reset (c.rate);
            m->left.writeIndex = c.leftWriteIndex;
            m->right.writeIndex = c.rightWriteIndex;
            m->lfoFreq = c.freq;
            m->depthPercent = c.depthPercent;
            m->phaseDegrees = c.phaseDegrees;
            m->update();
            settle (*m);
            m->process ({}); // starts the LFO at the settled frequency
            ASSERT_TRUE (m->settled());
        }
        std::mt19937 rng (3);
        std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
        std::vector<float> left (c.length), right (c.length);
        for (std::size_t i = 0; i < c.length; ++i)
        {
            left[i] = sample (rng);
            right[i] = sample (rng);
        }
        std::vector<float> outLeft = left, outRight = right;
        const std::size_t sizes[] = {1, 255, 256, 257, 600, 3, 1000};
        for (std::size_t start = 0, b = 0; start < c.length; start += sizes[b % std::size (sizes)], ++b)
        {
            const std::size_t n = std::min (sizes[b % std::size (sizes)], c.length - start);
            block->processSettledBlock (&outLeft[start], &outRight[start], n);
        }
        int restarts = 0;
        for (std::size_t i = 0; i < c.length; ++i)
        {
            const auto y = mod->process ({left[i], right[i]});
            ASSERT_EQ (Math::detail::bitsOf (outLeft[i]), Math::detail::bitsOf (y.left))
                << c.rate << " Hz, sample " << i;
            ASSERT_EQ (Math::detail::bitsOf (outRight[i]), Math::detail::bitsOf (y.right))
                << c.rate << " Hz, sample " << i;
            restarts += mod->lfoTime == 0.0;
        }
        EXPECT_EQ (restarts, static_cast<int> (static_cast<float> (c.length) * c.freq / c.rate))
            << c.rate << " Hz";
        EXPECT_EQ (block->lfoTime, mod->lfoTime);
        EXPECT_TRUE (block->settled());
        for (const auto line : {&Delay::Mod::left, &Delay::Mod::right})
        {
            EXPECT_EQ (((*block).*line).writeIndex, ((*mod).*line).writeIndex) << c.rate << " Hz";
            EXPECT_EQ (((*block).*line).ring, ((*mod).*line).ring) << c.rate << " Hz";
        }
    }
}

TEST (Mod, RestartsTheLfoTimeAtExactlyZeroAfterEachPeriod)
{
    Zorv::Test::Heap<Delay::Mod> mod;
    mod->reset (48000.0f);
    mod->lfoFreq = 10.0f;
    mod->update();
    settle (*mod);
    std::vector<int> restarts;
    for (int n = 0; n < 50000; ++n)
    {
        mod->process ({});
        ASSERT_LT (mod->lfoTime, 0.1) << n;
        if (mod->lfoTime == 0.0)
            restarts.push_back (n);
    }
    ASSERT_EQ (restarts.size(), 10u);
    for (std::size_t i = 1; i < restarts.size(); ++i)
        EXPECT_NEAR (restarts[i] - restarts[i - 1], 4800, 1) << i;
}

// The LFO keeps its rate at every rate the framework runs at, up to 8x
// oversampling of 192 kHz: each period is rate / frequency samples, within
// the one sample that the restart at the first sample past the end can add.
// A float clock adds 1 / rate to seconds and drifts by up to a tenth at 384 kHz.
TEST (Mod, RunsTheLfoAtItsSetRateAtEveryRate)
{
    for (float rate : {44100.0f, 48000.0f, 384000.0f, 1536000.0f})
        for (float freq : {0.1f, 3.3f, 10.0f})
        {
            Zorv::Test::Heap<Delay::Mod> mod;
            mod->reset (rate);
            mod->lfoFreq = freq;
            mod->update();
            settle (*mod);
            // The clock starts at 0, so its first restart ends one period.
            const double period = static_cast<double> (rate) / static_cast<double> (freq);
            long samples = 0;
            while (samples < static_cast<long> (1.1 * period))
            {
                mod->process ({});
                ++samples;
                if (mod->lfoTime == 0.0)
                    break;
            }
            EXPECT_GE (static_cast<double> (samples), period - 1e-6) << rate << " Hz, LFO " << freq;
            EXPECT_LE (static_cast<double> (samples), period + 1.0) << rate << " Hz, LFO " << freq;
        }
}

// A new target is approached as 1 - e^(-t / 100 ms): 63.2 % after 100 ms.
TEST (Mod, GlidesToNewTargetsWithA100msTimeConstant)
{
    for (float rate : {44100.0f, 48000.0f, 192000.0f})
    {
        Zorv::Test::Heap<Delay::Mod> mod;
        mod->reset (rate);
        mod->lfoFreq = 2.0f;
        mod->depthPercent = 50.0f;
        mod->phaseDegrees = 120.0f;
        mod->update();
        const int steps = static_cast<int> (rate * 0.1f);
        for (int n = 0; n < steps; ++n)
            mod->process ({});
        const double reached = 1.0 - std::exp (-1.0);
        EXPECT_NEAR (mod->depthCurrent / mod->lfoDepth, reached, 1e-4) << rate;
        EXPECT_NEAR (mod->phaseCurrent / mod->lfoPhase, reached, 1e-4) << rate;
        EXPECT_NEAR ((mod->freqCurrent - 0.25) / (2.0 - 0.25), reached, 1e-4) << rate;
    }
}

// 100 % at 0.1 Hz and 1.536 MHz swings up to 90 ms, the whole ring, and 0.05 Hz
// would ask for twice that: the delay stays inside the lines.
TEST (Mod, StaysInsideItsLinesAtFullDepthAndTheSlowestLfoAt1536kHz)
{
    const float rate = 1536000.0f;
    for (float freq : {0.1f, 0.05f})
    {
        Zorv::Test::Heap<Delay::Mod> mod;
        mod->reset (rate);
        mod->lfoFreq = freq;
        mod->depthPercent = 100.0f;
        mod->phaseDegrees = 0.0f;
        mod->update();
        settle (*mod);
        const int length = 141000;
        mod->lfoTime = 2.5 - 139000.0 / rate; // the top of the swing 139000 samples on
        const auto d = rampDelays (*mod, length);
        double highest = 0.0;
        for (int n = 139000 - 2000; n < length; ++n)
            highest = std::max (highest, d.left[n]);
        EXPECT_LE (highest, Line::maxIntDelay + 0.05) << freq;
        EXPECT_GE (highest, Line::maxIntDelay - 0.05) << freq;
    }
}

TEST (Mod, KeepsEveryValueFiniteWhateverItIsGiven)
{
    Zorv::Test::Heap<Delay::Mod> mod;
    mod->reset (48000.0f);
    const struct
    {
        float rate, freq, depthPercent, phaseDegrees;
    } settings[] = {
        {48000.0f, 0.0f, 50.0f, 90.0f}, {48000.0f, -1.0f, 50.0f, 90.0f}, {48000.0f, nan, 50.0f, 90.0f},
        {48000.0f, inf, 50.0f, 90.0f},  {48000.0f, 1e30f, 50.0f, 90.0f}, {48000.0f, 1e-30f, 100.0f, 90.0f},
        {48000.0f, 2.0f, nan, 90.0f},   {48000.0f, 2.0f, inf, 90.0f},    {48000.0f, 2.0f, -50.0f, 90.0f},
        {48000.0f, 2.0f, 50.0f, nan},   {48000.0f, 2.0f, 50.0f, -inf},   {0.0f, 2.0f, 50.0f, 90.0f},
        {nan, 2.0f, 50.0f, 90.0f},      {inf, 2.0f, 50.0f, 90.0f},       {1536000.0f, 2.0f, 50.0f, 90.0f},
        {48000.0f, 2.0f, 50.0f, 90.0f},
    };
    for (const auto& s : settings)
    {
        const auto what = "rate " + std::to_string (s.rate) + ", " + std::to_string (s.freq) + " Hz, " +
                          std::to_string (s.depthPercent) + " %, " + std::to_string (s.phaseDegrees) +
                          " degrees";
        mod->sampleRate = s.rate;
        mod->lfoFreq = s.freq;
        mod->depthPercent = s.depthPercent;
        mod->phaseDegrees = s.phaseDegrees;
        mod->update();
        for (int n = 0; n < 3000; ++n)
        {
            const Stereo<float> y = mod->process ({1.0f, -1.0f});
            ASSERT_TRUE (std::isfinite (y.left) && std::isfinite (y.right)) << what << ", sample " << n;
        }
        for (float v : {mod->lfoDepth, mod->depthCurrent, mod->lfoPhase, mod->phaseCurrent, mod->lfoFreq,
                        mod->freqCurrent, mod->depthGlide})
            ASSERT_TRUE (std::isfinite (v)) << what;
        ASSERT_TRUE (std::isfinite (mod->timeStep) && std::isfinite (mod->lfoTime)) << what;
        ASSERT_GE (mod->left.intDelay, 1) << what;
        ASSERT_LE (mod->left.intDelay, Line::maxIntDelay) << what;
    }
}
} // namespace

namespace
{
// Each channel's delay, read through a ramp that restarts every 2^18 samples
// (beyond the longest delay, and exact in single precision): the
// interpolation is exact for a ramp, so each output gives the delay of its
// sample, n - y modulo the ramp, except where the four taps straddle a
// restart. Where the delay rises through the middle of its swing, within a
// tenth of the swing on either side, a sine is straight up to its cubic
// term, which is odd about the crossing: a least-squares line through those
// samples finds the crossing without the outputs' rounding.
class SwingTrack
{
public:
    static constexpr long ramp = 1L << 18;

    SwingTrack (double middle, double halfSwing) : middle (middle), window (0.1 * halfSwing) {}

    void add (long n, float y)
    {
        const double delay = modulo (static_cast<double> (n) - static_cast<double> (y));
        const double read = modulo (static_cast<double> (n) - (last < 0 ? delay : previous));
        if (read < 8.0 || read > ramp - 8.0)
            return;
        highest = std::max (highest, delay);
        previous = delay;
        last = n;
        // Below the window the line starts afresh: the rounding may have
        // taken a sample of the falling side back into the window.
        if (delay < middle - window)
        {
            rising = true;
            line = {};
        }
        else if (delay > middle + window)
        {
            if (rising && line.count > 2)
                crossings.push_back (line.crossing (middle));
            rising = false;
            line = {};
        }
        else if (rising)
            line.add (n, delay);
    }

    double meanSpacing() const
    {
        return (crossings.back() - crossings.front()) / static_cast<double> (crossings.size() - 1);
    }

    double highest = 0.0;
    std::vector<double> crossings;

private:
    // Sums for the least-squares line, with n counted from the first sample.
    struct Line
    {
        long first = 0;
        double count = 0, n = 0, d = 0, nn = 0, nd = 0;

        void add (long at, double delay)
        {
            if (count == 0)
                first = at;
            const double x = static_cast<double> (at - first);
            count += 1;
            n += x;
            d += delay;
            nn += x * x;
            nd += x * delay;
        }

        double crossing (double level) const
        {
            const double slope = (count * nd - n * d) / (count * nn - n * n);
            const double intercept = (d - slope * n) / count;
            return static_cast<double> (first) + (level - intercept) / slope;
        }
    };

    static double modulo (double v) { return v - ramp * std::floor (v / ramp); }

    double middle, window;
    double previous = 0.0;
    long last = -1;
    bool rising = false;
    Line line;
};

struct GlideCase
{
    float rate, fromFreq, freq, depthPercent, phaseDegrees;
};

// From a fresh modulated delay (no depth, no phase offset yet) the LFO
// frequency, the depth and the phase offset glide to their settings. Once
// they have arrived, the LFO runs at the frequency set, each channel's delay
// swings from one sample to twice depth x rate with depth = percent x 90 /
// 2000000 / frequency seconds, and the right channel leads by the phase set,
// at every rate up to 8x oversampling of 192 kHz. In single precision a
// glide step rounds away short of the target, by more the higher the rate.
TEST (Mod, GlidesArriveAtTheirSettingsAtEveryRate)
{
    const GlideCase cases[] = {
        {48000.0f, 0.25f, 1.0f, 50.0f, 90.0f},   {192000.0f, 0.25f, 1.0f, 50.0f, 90.0f},
        {384000.0f, 10.0f, 1.0f, 50.0f, 90.0f},  {1536000.0f, 0.25f, 1.0f, 50.0f, 90.0f},
        {1536000.0f, 10.0f, 1.0f, 50.0f, 90.0f}, {1536000.0f, 0.25f, 3.3f, 20.0f, 135.0f},
        {384000.0f, 0.1f, 0.1f, 100.0f, 0.0f},   {1536000.0f, 0.1f, 0.1f, 100.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.fromFreq << " to " << c.freq << " Hz, "
                                         << c.depthPercent << " %, " << c.phaseDegrees << " degrees");
        Zorv::Test::Heap<Delay::Mod> mod;
        mod->reset (c.rate);
        mod->freqCurrent = c.fromFreq;
        mod->lfoFreq = c.freq;
        mod->depthPercent = c.depthPercent;
        mod->phaseDegrees = c.phaseDegrees;
        mod->update();
        const double rate = c.rate;
        const double depth = c.depthPercent * 90.0 / 2000000.0 / c.freq * rate; // samples
        // The top of the swing, where the lines' ring does not cut it.
        const double top = std::min (2.0 * depth, static_cast<double> (Line::maxIntDelay));
        const double period = rate / c.freq;
        // The textbook glide is within 3e-7 of the way after 1.5 s. A slow LFO
        // is measured up to its first top after that (its phase runs from 0
        // at the start), a faster one over two periods.
        const long settled = static_cast<long> (1.5 * rate);
        const bool slow = c.freq < 0.5f;
        const long length = static_cast<long> (slow ? 0.3 * period : settled + 2.2 * period);
        SwingTrack left (depth, depth), right (depth, depth);
        for (long n = 0; n < length; ++n)
        {
            const auto x = static_cast<float> (n % SwingTrack::ramp);
            const Stereo<float> y = mod->process ({x, x});
            if (n < settled)
                continue;
            left.add (n, y.left);
            right.add (n, y.right);
        }
        EXPECT_NEAR (left.highest, top, 1e-4 * top + 0.1);
        EXPECT_NEAR (right.highest, top, 1e-4 * top + 0.1);
        if (slow)
            continue;
        ASSERT_GE (left.crossings.size(), 2u);
        ASSERT_GE (right.crossings.size(), 2u);
        EXPECT_NEAR (left.meanSpacing(), period, 1e-5 * period);
        EXPECT_NEAR (right.meanSpacing(), period, 1e-5 * period);
        const double lead = std::remainder (left.crossings.front() - right.crossings.front(), period);
        EXPECT_NEAR (lead / period * 360.0, c.phaseDegrees, 0.01);
    }
}
} // namespace
