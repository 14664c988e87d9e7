/*
 * Times each delay line one stereo sample per call over the shared test signal, with every entry
 * registered in both builds by ZORV_DSP_BENCHMARK. The Short and glided stereo lines live behind
 * Heap, and the Long ones on the stack; each line is configured and reset before timing starts.
 */
#include "dsp/DelayLines.h"

#include "BenchSignal.h"

namespace
{
using namespace Zorv;
using Bench::Heap;

template <typename Line>
void runStereo (benchmark::State& state, Line& line)
{
    Bench::runStereo (state, line);
}

void DelayLong_10ms (benchmark::State& state)
{
    Delay::Long<10, Stereo<float>> line;
    // 5 ms at benchRate is 240 frames, half the 10 ms the type names.
    line.delayMs = 5.0f;
    line.reset (Bench::benchRate);
    runStereo (state, line);
}
ZORV_DSP_BENCHMARK (DelayLong_10ms);

void DelayShort_10ms (benchmark::State& state)
{
    Heap<Delay::Short<10, Stereo<float>>> line;
    line->delayMs = 5.0f;
    line->reset (Bench::benchRate);
    runStereo (state, *line);
}
ZORV_DSP_BENCHMARK (DelayShort_10ms);

// The tape echo runs one mono line per channel.
void DelayLongGlided_2000ms_TwoChannels (benchmark::State& state)
{
    Delay::LongGlided<2000, float> left, right;
    for (auto* line : {&left, &right})
    {
        line->reset (Bench::benchRate);
        // 350 ms is 16800 frames, more than three 4800-frame blocks.
        line->delayMs = 350.0f;
    }
    Bench::runStereoCalls (state,
                           [&] (Stereo<float> x) {
                               // Captured by reference, both lines keep their state from the
                               // untimed pass through every timed iteration.
                               return Stereo<float>{left.process (x.left), right.process (x.right)};
                           });
}
ZORV_DSP_BENCHMARK (DelayLongGlided_2000ms_TwoChannels);

void DelayShortGlided_100ms (benchmark::State& state)
{
    Heap<Delay::ShortGlided<100, Stereo<float>>> line;
    line->reset (Bench::benchRate);
    line->delayMs = 20.0f;
    runStereo (state, *line);
}
ZORV_DSP_BENCHMARK (DelayShortGlided_100ms);
} // namespace
