#pragma once

#include "core/ComponentBase.h"
#include "core/RelaxedAtomic.h"
#include "core/Sample.h"
#include "dsp/Math.h"
#include "dsp/StereoComponent.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace Zorv
{
// RMS over a long window at constant cost per sample: squares are summed in
// blocks of about 1 ms and a ring keeps the sums of the last numBlocks blocks.
// B is the capacity in blocks, S in samples per block. The reading reads 1.0
// for a full-scale sine and changes once a block.
template <int B, int S>
class LongRmsSensorMono : public ComponentBase<Mono<float>>
{
    static_assert (B >= 1 && S >= 1);
    static_assert (std::atomic<float>::is_always_lock_free && std::atomic<std::int32_t>::is_always_lock_free);

public:
    float blockSquares[S] = {};
    float blockSums[B] = {};
    float blockSum = 0.0f;
    // Read by currentRms() on the editor's thread while the audio thread writes.
    RelaxedAtomic<float> totalSum{0.0f};
    std::int32_t sampleIndex = 0;
    std::int32_t blockIndex = 0;
    // Set by the owner (who clears the sensor in the same step); used clamped to 1 .. B.
    RelaxedAtomic<std::int32_t> numBlocks{B};
    RelaxedAtomic<std::int32_t> blockLength{48};
    bool clearPending = false;

    Mono<float> process (Mono<float> x) override
    {
        add (x);
        return {currentRms()};
    }

    // Feeds one sample without forming the reading, for owners that read it
    // elsewhere (the meters read it on the editor's timer).
    void add (Mono<float> x)
    {
        float q = x.value * x.value;
        if (std::isnan (q))
            q = 0.0f;
        blockSum += q - blockSquares[sampleIndex];
        blockSquares[sampleIndex] = q;
        if (sampleIndex + 1 < blockLength.load())
            ++sampleIndex;
        else
            completeBlock();
    }

    // Feeds n samples: the same sums in the same order as n calls of add(),
    // with the squares of a run within one block formed together.
    void addBlock (const float* x, int n)
    {
        for (int i = 0; i < n;)
        {
            const std::int32_t length = blockLength.load();
            const int run = std::min (n - i, std::max (length - sampleIndex, 1));
            float sum = blockSum;
            float* squares = blockSquares + sampleIndex;
            for (int k = 0; k < run; ++k)
            {
                float q = x[i + k] * x[i + k];
                if (std::isnan (q))
                    q = 0.0f;
                sum += q - squares[k];
                squares[k] = q;
            }
            blockSum = sum;
            sampleIndex += run;
            i += run;
            if (sampleIndex >= length)
                completeBlock();
        }
    }

    void update() override
    {
        if (!clearPending)
            return;
        blockSum = 0.0f;
        totalSum = 0.0f;
        sampleIndex = 0;
        blockIndex = 0;
        std::fill (std::begin (blockSquares), std::end (blockSquares), 0.0f);
        std::fill (std::begin (blockSums), std::end (blockSums), 0.0f);
        clearPending = false;
    }

    // A block is at least one sample (rates below 1 kHz) and at most S samples
    // (rates above S kHz), so the window always lies within the arrays.
    void reset (float newSampleRate) override
    {
        sampleRate = newSampleRate;
        const auto samplesPerMs =
            Math::saturatingCast<std::int32_t> (static_cast<double> (newSampleRate) / 1000.0);
        blockLength = std::clamp<std::int32_t> (samplesPerMs, 1, S);
        clearPending = true;
        update();
    }

    float currentRms() const
    {
        const std::int32_t windowLength = blockLength.load() * windowBlocks();
        const float r = Math::sqrt (2.0f * totalSum.load() / static_cast<float> (windowLength));
        return std::isnan (r) ? 0.0f : r;
    }

private:
    std::int32_t windowBlocks() const { return std::clamp<std::int32_t> (numBlocks.load(), 1, B); }

    void completeBlock()
    {
        sampleIndex = 0;
        totalSum = totalSum.load() + (blockSum - blockSums[blockIndex]);
        blockSums[blockIndex] = blockSum;
        if (++blockIndex < windowBlocks())
            return;
        blockIndex = 0;
        rebuildSums();
    }

    // Once a window, the running sums are summed afresh from the arrays so that
    // rounding cannot pile up over a long stream: after silence the reading
    // falls to exactly 0, and a non-finite input stops counting once it has left.
    void rebuildSums()
    {
        float block = 0.0f;
        for (std::int32_t i = 0; i < blockLength.load(); ++i)
            block += blockSquares[i];
        blockSum = block;

        float total = 0.0f;
        for (std::int32_t i = 0; i < windowBlocks(); ++i)
            total += blockSums[i];
        totalSum = total;
    }
};

template <int B, int S>
class LongRmsSensorStereo : public StereoComponent<float, LongRmsSensorMono<B, S>>
{
public:
    void add (Stereo<float> x)
    {
        this->left.add ({x.left});
        this->right.add ({x.right});
    }

    void addBlock (const float* left, const float* right, int n)
    {
        this->left.addBlock (left, n);
        this->right.addBlock (right, n);
    }
};
} // namespace Zorv
