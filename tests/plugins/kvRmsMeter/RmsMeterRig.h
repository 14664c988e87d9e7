#pragma once

#include "UiRigs.h"
#include "kvRmsMeter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <functional>

// The plug-in's processor in-process, driven block by block as a host would.
namespace RmsMeterRig
{
using Processor = RigProcessor<kvRmsMeter>;

constexpr double twoPi = 6.283185307179586476925286766559;

// A sine whose period is one meter block (1 ms rounded down to whole samples),
// so every completed block holds whole periods: 1000 Hz at 48 kHz, 44100 / 44
// Hz at 44.1 kHz.
inline double blockSineFrequency (double rate)
{
    return rate / std::floor (rate / 1000.0);
}

// Feeds count samples of signal (by sample index, from start) in blocks of
// blockSize, the same on both channels; the side chain stays silent.
template <typename P>
void feed (P& p, const std::function<float (long)>& signal, long start, long count, int blockSize)
{
    juce::AudioBuffer<float> block (3, blockSize);
    juce::MidiBuffer midi;
    for (long done = 0; done < count; done += blockSize)
    {
        const int n = int (std::min<long> (blockSize, count - done));
        block.setSize (3, n, false, false, true);
        block.clear();
        for (int i = 0; i < n; ++i)
        {
            const float x = signal (start + done + i);
            block.setSample (0, i, x);
            block.setSample (1, i, x);
        }
        p.processBlock (block, midi);
    }
}

inline std::function<float (long)> sine (double amplitude, double frequency, double rate)
{
    return [=] (long n) { return float (amplitude * std::sin (twoPi * frequency * double (n) / rate)); };
}

inline std::function<float (long)> constant (float level)
{
    return [=] (long) { return level; };
}

// A processor prepared at rate with the given oversampling choice (0 off,
// 1 = 2x, 2 = 4x, 3 = 8x) and "RMS Time", its changes taken in.
inline std::unique_ptr<Processor> prepare (double rate, int oversampling = 0, float rmsTimeMs = 10.0f)
{
    auto p = std::make_unique<Processor>();
    p->setValue ("Oversampling", float (oversampling));
    p->setValue ("RMS_Time", rmsTimeMs);
    p->prepareToPlay (rate, 512);
    p->applyChanges();
    return p;
}
} // namespace RmsMeterRig
