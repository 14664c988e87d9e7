/*
 * Checks the fixed and glided delay lines by feeding signals and comparing each output with the
 * input a known number of samples earlier. The fixed lines, Long and Short, take delayMs and a
 * rate through reset, and the tests check the size and delaySamples derived from them, including
 * NaN, infinite and negative inputs. The glided lines move currentMs toward delayMs with a
 * one-pole glide. Their tests check its time constant, exact arrival, the delay of a settled line
 * and recovery from non-finite targets. Both families also check that the block form and the
 * read-ahead form give the per-sample outputs. Short and ShortGlided lines are made through
 * Zorv::Test::Heap and reached through * and ->.
 */
#include "dsp/DelayLines.h"

#include "basics/Sample.h"

#include "Heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <type_traits>
#include <vector>

namespace
{
using Frame = Zorv::Stereo<float>;
using LongLine = Zorv::Delay::Long<10, Frame>;
using ShortLine = Zorv::Delay::Short<10, Frame>;
using LongGlidedLine = Zorv::Delay::LongGlided<2000, float>;
using ShortGlidedLine = Zorv::Delay::ShortGlided<100, Frame>;

// Out-of-range rates and delay times used in the case tables below.
const float qnan = std::numeric_limits<float>::quiet_NaN();
const float infinity = std::numeric_limits<float>::infinity();

// delayMs is set before reset, so the reset at this rate sees the new time; a delayMs change alone
// is not picked up until update(), as DelayChangesAtTheNextUpdate shows.
template <typename Line>
void setDelay (Line& line, float rate, float delayMs)
{
    line.delayMs = delayMs;
    line.reset (rate);
}

// For stereo frames the right channel is -2 times the left, so a line that swapped or mixed
// channels would fail the per-channel checks.
template <typename T>
T makeSample (float v)
{
    if constexpr (std::is_same_v<T, float>)
        return v;
    else
        return Frame{v, -2.0f * v};
}

// Feeds a random signal and checks that the output is the input exactly
// `delay` samples earlier (0 before the line has filled).
template <typename T, typename Line>
void expectDelayedBy (Line& line, long delay, long count, const char* what)
{
    // Seeding from the delay gives each delay its own signal, repeatable from run to run.
    std::mt19937 rng (static_cast<unsigned> (delay));
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<T> input;
    for (long n = 0; n < count; ++n)
    {
        input.push_back (makeSample<T> (dist (rng)));
        const T y = line.process (input.back());
        // The first `delay` outputs must be 0, which holds only if the line is silent after its
        // reset.
        const T expected = n >= delay ? input[static_cast<std::size_t> (n - delay)] : makeSample<T> (0.0f);
        // Outputs are compared exactly, with no tolerance, because a delay only moves samples and
        // must not alter them.
        if constexpr (std::is_same_v<T, float>)
        {
            ASSERT_EQ (y, expected) << what << " delay " << delay << " sample " << n;
        }
        else
        {
            ASSERT_EQ (y.left, expected.left) << what << " delay " << delay << " sample " << n;
            ASSERT_EQ (y.right, expected.right) << what << " delay " << delay << " sample " << n;
        }
    }
}

// longSize is the expected Long size, and longDelay and shortDelay the expected delaySamples of
// each line type.
struct FixedCase
{
    float rate, delayMs;
    int longSize, longDelay, shortDelay;
};

// Worked cases: 10 ms at 48 kHz is 480 samples. At 20 ms Long stops at its 480-frame size while
// Short gives 960. Both stop at 15360, which is 10 ms at 1.536 MHz, so 3.072 MHz and 1000 ms give
// no more. 1.5 ms at 44.1 kHz is 66.15, giving 66. At 150 Hz, 1.5 samples gives size 2 but delay
// 1. A NaN or negative time gives 0, an infinite time gives the largest delay, and a NaN or
// negative rate gives size 1.
const FixedCase fixedCases[] = {
    {48000.0f, 10.0f, 480, 480, 480},
    {48000.0f, 0.01f, 480, 0, 0},
    {48000.0f, 5.0f, 480, 240, 240},
    {48000.0f, 20.0f, 480, 480, 960},
    {44100.0f, 10.0f, 441, 441, 441},
    {44100.0f, 1.5f, 441, 66, 66},
    {32000.0f, 10.0f, 320, 320, 320},
    {1536000.0f, 10.0f, 15360, 15360, 15360},
    {3072000.0f, 10.0f, 15360, 15360, 15360},
    {1536000.0f, 1000.0f, 15360, 15360, 15360},
    {1.0f, 10.0f, 1, 0, 0},
    {1.0f, 1000.0f, 1, 1, 1},
    {150.0f, 10.0f, 2, 1, 1},
    {48000.0f, qnan, 480, 0, 0},
    {48000.0f, -5.0f, 480, 0, 0},
    {48000.0f, infinity, 480, 480, 15360},
    {qnan, 10.0f, 1, 0, 0},
    {infinity, 10.0f, 15360, 15360, 15360},
    {-48000.0f, 10.0f, 1, 0, 0},
};
} // namespace

TEST (FixedDelay, LongDelaysByExactlyItsDelaySamples)
{
    for (const auto& c : fixedCases)
    {
        LongLine line;
        setDelay (line, c.rate, c.delayMs);
        EXPECT_EQ (line.size, c.longSize) << c.rate << " " << c.delayMs;
        EXPECT_EQ (line.delaySamples, c.longDelay) << c.rate << " " << c.delayMs;
        // Running 3 × size + 50 samples wraps the ring several times, so stale or misplaced slots
        // would show.
        expectDelayedBy<Frame> (line, line.delaySamples, 3 * line.size + 50, "Long");
    }
}

TEST (FixedDelay, ShortDelaysByExactlyItsDelaySamples)
{
    for (const auto& c : fixedCases)
    {
        Zorv::Test::Heap<ShortLine> line;
        setDelay (*line, c.rate, c.delayMs);
        EXPECT_EQ (line->delaySamples, c.shortDelay) << c.rate << " " << c.delayMs;
        // Short's ring is not sized by the rate, so the run covers 15360 samples plus the delay to
        // make the writes wrap at every setting.
        expectDelayedBy<Frame> (*line, line->delaySamples, 15360 + c.shortDelay + 50, "Short");
    }
}

// Before any reset both vector-backed lines act as a zero delay: each output is the input of that
// sample.
TEST (FixedDelay, VectorLinesPassTheInputBeforeTheirFirstReset)
{
    LongLine line;
    LongGlidedLine glided;
    for (int n = 0; n < 10; ++n)
    {
        const float x = static_cast<float> (n);
        EXPECT_EQ (line.process ({x, -x}).right, -x);
        EXPECT_EQ (glided.process (x), x);
    }
}

TEST (FixedDelay, DelayChangesAtTheNextUpdate)
{
    LongLine line;
    setDelay (line, 48000.0f, 1.0f);
    line.delayMs = 2.0f;
    // Still 1 ms at 48 kHz is 48 samples; the 2 ms setting shows up only after update(), as 96.
    EXPECT_EQ (line.delaySamples, 48);
    line.update();
    EXPECT_EQ (line.delaySamples, 96);
}

// After a run of ones at 96 kHz, a reset at 44.1 kHz must give size 441, the delay of the
// unchanged 10 ms, and 441 zeros before the new input, so reset must clear the old content.
TEST (FixedDelay, LongIsSilentAfterAResetAtALowerRate)
{
    LongLine line;
    setDelay (line, 96000.0f, 10.0f);
    for (int n = 0; n < 2000; ++n)
        line.process ({1.0f, 1.0f});
    line.reset (44100.0f);
    EXPECT_EQ (line.size, 441);
    expectDelayedBy<Frame> (line, 441, 2000, "Long after reset");
}

// Short's reset clears the ring but leaves writeIndex where it was. A 1 ms delay at 48 kHz is 48
// samples, and 20000 samples wrap the ring past its kept position.
TEST (FixedDelay, ShortResetClearsTheRingAndKeepsItsPosition)
{
    Zorv::Test::Heap<ShortLine> line;
    setDelay (*line, 48000.0f, 1.0f);
    for (int n = 0; n < 1000; ++n)
        line->process ({1.0f, 1.0f});
    const auto position = line->writeIndex;
    line->reset (48000.0f);
    EXPECT_EQ (line->writeIndex, position);
    expectDelayedBy<Frame> (*line, 48, 20000, "Short after reset");
}

// Storage is allocated for the highest rate. Equal data() pointers across resets show that no
// rate, including 3.072 MHz, which caps at the same size, reallocates it.
TEST (FixedDelay, BuffersSizedAtTheHighestRateAreReusedAtLowerRates)
{
    LongLine line;
    line.reset (1536000.0f);
    const auto* storage = line.buffer.data();
    for (const float rate : {48000.0f, 44100.0f, 1536000.0f, 1.0f, 3072000.0f})
    {
        line.reset (rate);
        EXPECT_EQ (line.buffer.data(), storage) << rate;
    }
    LongGlidedLine glided;
    glided.reset (1536000.0f);
    const auto* glidedStorage = glided.buffer.data();
    glided.reset (48000.0f);
    glided.reset (3072000.0f);
    EXPECT_EQ (glided.buffer.data(), glidedStorage);
}

TEST (GlidedDelay, GlideCoefficientAndBufferSizeFollowTheRate)
{
    struct Case
    {
        float rate;
        int size;
    };
    const Case cases[] = {{48000.0f, 96000},  {44100.0f, 88200},     {32000.0f, 64000},     {1.0f, 2},
                          {0.3f, 1},          {1536000.0f, 3072000}, {3072000.0f, 3072000}, {qnan, 1},
                          {infinity, 3072000}};
    for (const auto& c : cases)
    {
        LongGlidedLine line;
        line.reset (c.rate);
        EXPECT_EQ (line.size, c.size) << c.rate;
        EXPECT_EQ (line.buffer.size(), static_cast<std::size_t> (c.size));
        if (std::isfinite (c.rate))
        {
            const double expected = 1.0 - std::exp (-1.0 / (0.1 * c.rate));
            EXPECT_NEAR (line.glideCoef, expected, 1e-6 * expected) << c.rate;
        }
        for (int n = 0; n < 1000; ++n)
            ASSERT_TRUE (std::isfinite (line.process (1.0f)));
    }
}

// Both line types start at 100 ms with a 200 ms target and must follow the analytic curve at 100,
// 200 and 300 ms.
TEST (GlidedDelay, TimeGlidesWithAHundredMillisecondTimeConstant)
{
    // Textbook one-pole: after t the glide has gone 1 - exp(-t / 100 ms) of the way.
    for (const float rate : {32000.0f, 44100.0f, 48000.0f, 1536000.0f})
    {
        LongGlidedLine line;
        setDelay (line, rate, 100.0f);
        line.currentMs = 100.0f;
        line.delayMs = 200.0f;
        Zorv::Test::Heap<ShortGlidedLine> shortLine;
        shortLine->reset (rate);
        shortLine->currentMs = 100.0f;
        shortLine->delayMs = 200.0f;
        // This is 0.3 s of samples, so checking every samples / 3 lands on the three 100 ms marks.
        const long samples = static_cast<long> (rate * 0.3f);
        for (long n = 1; n <= samples; ++n)
        {
            line.process (0.0f);
            shortLine->process ({});
            if (n % (samples / 3) == 0)
            {
                // Closed form of the glide: 200 - 100 · exp(-t / 100 ms).
                const double expected = 200.0 - 100.0 * std::exp (-static_cast<double> (n) / (0.1 * rate));
                // The state is single precision: at 1.536 MHz each step is a few
                // ulps, and rounding lags the glide by up to 0.1 ms.
                const double tolerance = rate > 48000.0f ? 0.15 : 0.01;
                ASSERT_NEAR (line.currentMs, expected, tolerance) << rate << " " << n;
                ASSERT_NEAR (shortLine->currentMs, expected, tolerance) << rate << " " << n;
            }
        }
    }
    // At 48 kHz, 4800 samples is 100 ms: 200 - 100 / e ≈ 163.2. After 9600 more, 300 ms in all:
    // 200 - 100 · e^-3 ≈ 195.0.
    LongGlidedLine line;
    setDelay (line, 48000.0f, 200.0f);
    line.currentMs = 100.0f;
    for (int n = 0; n < 4800; ++n)
        line.process (0.0f);
    EXPECT_NEAR (line.currentMs, 163.2, 0.05);
    for (int n = 0; n < 9600; ++n)
        line.process (0.0f);
    EXPECT_NEAR (line.currentMs, 195.0, 0.05);
}

// A glide in single precision stalls where a step rounds away, short of the
// target by more the higher the rate; the time must arrive exactly, so that
// the settled line delays by what the target says.
TEST (GlidedDelay, TimeArrivesExactlyAtItsTarget)
{
    struct Case
    {
        float rate, fromMs, toMs;
    };
    // Rates from 44.1 kHz to 1.536 MHz, gliding up and down, with targets that are not round in
    // single precision.
    const Case cases[] = {
        {48000.0f, 0.0f, 500.0f},     {44100.0f, 0.0f, 500.0f},     {96000.0f, 0.0f, 1333.3334f},
        {384000.0f, 0.0f, 500.0f},    {1536000.0f, 0.0f, 2000.0f},  {48000.0f, 2000.0f, 20.0f},
        {384000.0f, 1500.0f, 187.5f}, {1536000.0f, 20.0f, 999.99f}, {352800.0f, 666.6667f, 250.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.fromMs << " to " << c.toMs << " ms");
        LongGlidedLine line;
        setDelay (line, c.rate, c.toMs);
        line.currentMs = c.fromMs;
        Zorv::Test::Heap<ShortGlidedLine> shortLine;
        setDelay (*shortLine, c.rate, c.toMs);
        shortLine->currentMs = c.fromMs;
        // The textbook glide is within 1e-6 ms of the target after 1.5 s.
        for (long n = 0, settle = static_cast<long> (1.5f * c.rate); n < settle; ++n)
        {
            line.process (0.0f);
            shortLine->process ({});
        }
        // Exact equality: a float glide that stalled a few ulps short would fail here.
        ASSERT_EQ (line.currentMs, c.toMs);
        EXPECT_EQ (shortLine->currentMs, c.toMs);
        // The target in whole samples, truncated. A settled line delays by one less, so 500 ms at
        // 48 kHz gives d = 24000 and a delay of 23999.
        const auto d =
            static_cast<long> (static_cast<double> (c.toMs) * 0.001 * static_cast<double> (c.rate));
        // Running d + 500 samples fills the line and then checks 500 delayed outputs.
        expectDelayedBy<float> (line, d - 1, d + 500, "LongGlided");
    }
}

TEST (GlidedDelay, SettledLineDelaysByOneLessThanItsDelaySamples)
{
    struct Case
    {
        float rate, delayMs;
        long longDelay, shortDelay;
    };
    // Each case is rate · delayMs / 1000 truncated, minus one, floored at 0. For example 2.5 ms at
    // 44.1 kHz is 110.25, so 109, and 1 ms at 1 kHz is 1, so 0. LongGlided caps at 95999 at 48
    // kHz, one below its 96000-frame buffer, but reaches 307199 at 3.072 MHz. ShortGlided caps at
    // 153599 at every rate.
    const Case cases[] = {
        {1000.0f, 1.0f, 0, 0},
        {1000.0f, 2.0f, 1, 1},
        {1000.0f, 0.5f, 0, 0},
        {48000.0f, 10.0f, 479, 479},
        {44100.0f, 2.5f, 109, 109},
        {48000.0f, 2000.0f, 95999, 95999},
        {48000.0f, 5000.0f, 95999, 153599},
        {1536000.0f, 100.0f, 153599, 153599},
        {3072000.0f, 100.0f, 307199, 153599},
        {48000.0f, -3.0f, 0, 0},
    };
    for (const auto& c : cases)
    {
        LongGlidedLine line;
        setDelay (line, c.rate, c.delayMs);
        // Setting currentMs to the target skips the glide, so the line is settled from its first
        // sample.
        line.currentMs = c.delayMs;
        expectDelayedBy<float> (line, c.longDelay, c.longDelay + 500, "LongGlided");

        Zorv::Test::Heap<ShortGlidedLine> shortLine;
        setDelay (*shortLine, c.rate, c.delayMs);
        shortLine->currentMs = c.delayMs;
        expectDelayedBy<Frame> (*shortLine, c.shortDelay, c.shortDelay + 500, "ShortGlided");
    }
}

// Unlike Short, a glided reset moves writeIndex to 0 and clears the buffer, while keeping the
// glide position currentMs.
TEST (GlidedDelay, ResetKeepsTheDelayTime)
{
    LongGlidedLine line;
    setDelay (line, 48000.0f, 50.0f);
    for (int n = 0; n < 1000; ++n)
        line.process (1.0f);
    const float current = line.currentMs;
    line.reset (96000.0f);
    EXPECT_EQ (line.currentMs, current);
    EXPECT_EQ (line.writeIndex, 0);
    EXPECT_EQ (line.process (1.0f), 0.0f); // buffer cleared
}

// A non-finite target makes each output equal its input and sets currentMs to 0. A finite target
// then glides the line back to a normal delay.
TEST (GlidedDelay, NonFiniteTargetPassesTheInputAndTheLineRecovers)
{
    LongGlidedLine line;
    setDelay (line, 48000.0f, 10.0f);
    line.currentMs = 10.0f;
    for (int n = 0; n < 100; ++n)
        line.process (0.5f);
    for (const float bad : {qnan, infinity, -infinity})
    {
        line.delayMs = bad;
        for (int n = 0; n < 100; ++n)
            ASSERT_EQ (line.process (static_cast<float> (n)), static_cast<float> (n)) << bad << " " << n;
        EXPECT_EQ (line.currentMs, 0.0f);
    }

    // 48.48 samples truncates to 48, and one less gives the 47-sample delay checked below. The
    // 48000 samples before it are ten time constants, enough to settle near 1.01 ms.
    line.delayMs = 1.01f; // 48.48 samples
    for (int n = 0; n < 48000; ++n)
        line.process (0.0f);
    EXPECT_NEAR (line.currentMs, 1.01f, 1e-3);
    expectDelayedBy<float> (line, 47, 20000, "LongGlided after NaN");
}

// Blocks of uneven lengths, shorter and longer than the line, at every delay
// from none to the whole buffer: the frames and the ring the per-sample form gives.
TEST (FixedDelay, LongBlockFormGivesThePerSampleFrames)
{
    // Delays from none to the whole 480-frame buffer at 48 kHz, with values on both sides of 64.
    for (const int delaySamples : {0, 1, 7, 63, 64, 200, 479, 480})
    {
        LongLine blockLine, line;
        for (auto* l : {&blockLine, &line})
        {
            l->reset (48000.0f);
            // delaySamples is written directly, bypassing delayMs and update().
            l->delaySamples = delaySamples; // as an owner that rounds the delay sets it
        }
        std::mt19937 rng (static_cast<unsigned> (delaySamples));
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        std::vector<float> left (5000), right (5000), outLeft (5000), outRight (5000);
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            left[i] = dist (rng);
            right[i] = dist (rng);
        }
        // Block lengths run 1, 6, 31, 156, 781, 606 and so on, from n · 5 % 1100 + 1, so blocks
        // are both shorter and longer than the 480-frame line.
        for (std::size_t start = 0, n = 1; start < left.size(); start += n, n = n * 5 % 1100 + 1)
        {
            // The last block is clipped to the frames that remain.
            n = std::min (n, left.size() - start);
            blockLine.processBlock (&left[start], &right[start], &outLeft[start], &outRight[start], n);
        }
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            const Frame y = line.process ({left[i], right[i]});
            ASSERT_EQ (outLeft[i], y.left) << "delay " << delaySamples << " frame " << i;
            ASSERT_EQ (outRight[i], y.right) << "delay " << delaySamples << " frame " << i;
        }
        // Beyond the outputs, the block form must leave the same write position and ring contents.
        // Only the left channel of the ring is compared.
        EXPECT_EQ (blockLine.writeIndex, line.writeIndex);
        for (std::size_t i = 0; i < line.buffer.size(); ++i)
            ASSERT_EQ (blockLine.buffer[i].left, line.buffer[i].left)
                << "delay " << delaySamples << " ring " << i;
    }
}

// While a glided line's time rests, readAhead() says how many coming outputs
// its buffer holds; reading them in one go and then writing the inputs, in
// runs of up to that many, gives process()'s outputs and leaves its buffer,
// also where the runs wrap around the buffer's end and at a delay of the
// whole buffer. While the time glides, or at a delay of a sample or none,
// nothing can be read ahead.
TEST (GlidedDelay, ReadAheadGivesTheNextOutputsWhileTheTimeRests)
{
    struct Case
    {
        float delayMs;
        int ahead; // at 1 kHz, in a buffer of 2000 frames
    };
    // At 1 kHz each millisecond is a sample, and the expected read-ahead is the settled delay:
    // whole samples minus one. For example 3.7 ms gives 3 - 1 = 2, and 5000 ms stops at 1999, the
    // 2000-frame buffer minus one.
    const Case cases[] = {{0.5f, 0},  {1.0f, 0},       {2.0f, 1},       {3.7f, 2},
                          {10.0f, 9}, {1999.0f, 1998}, {2000.0f, 1999}, {5000.0f, 1999}};
    for (const auto& c : cases)
    {
        LongGlidedLine ahead, line;
        for (auto* l : {&ahead, &line})
        {
            setDelay (*l, 1000.0f, c.delayMs);
            // Just after setDelay the time is still gliding, so nothing may be read ahead yet.
            // Snapping currentMs and processing once more puts the line at rest.
            l->process (0.0f);
            EXPECT_EQ (l->readAhead(), 0) << c.delayMs << " ms, still gliding";
            l->currentMs = c.delayMs;
            l->process (0.0f);
        }
        ASSERT_EQ (ahead.readAhead(), c.ahead) << c.delayMs << " ms";
        if (c.ahead == 0)
            continue;
        std::mt19937 rng (static_cast<unsigned> (c.ahead));
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        std::vector<float> input (9000), output (9000);
        for (auto& x : input)
            x = dist (rng);
        const auto most = static_cast<std::size_t> (c.ahead);
        // Runs start at the full read-ahead, then n · 7 % most + 1 keeps every later run between 1
        // and most, so runs vary and wrap the buffer's end.
        for (std::size_t start = 0, n = most; start < input.size(); start += n, n = n * 7 % most + 1)
        {
            n = std::min (n, input.size() - start);
            // Each run is read before its inputs are written, and afterwards the read-ahead must
            // be unchanged.
            ahead.readAhead (&output[start], n);
            ahead.writeAhead (&input[start], n);
            ASSERT_EQ (ahead.readAhead(), c.ahead);
        }
        for (std::size_t i = 0; i < input.size(); ++i)
            ASSERT_EQ (output[i], line.process (input[i])) << c.delayMs << " ms, frame " << i;
        EXPECT_EQ (ahead.writeIndex, line.writeIndex);
        EXPECT_EQ (ahead.buffer, line.buffer);
    }
}
