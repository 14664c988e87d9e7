#pragma once

#include "basics/ComponentBase.h"
#include "basics/Math.h"
#include "basics/RelaxedAtomic.h"
#include "basics/Sample.h"
#include "dsp/StereoComponent.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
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
    void add (Mono<float> x) { endRun (1, addSquare (blockSum, blockSquares[sampleIndex], x.value)); }

    // Feeds n samples: the same sums in the same order as n calls of add(),
    // with the squares of a run within one block formed together.
    void addBlock (const float* x, int n)
    {
        for (int i = 0; i < n;)
        {
            const int run = runLength (n - i);
            float sum = blockSum;
            float* squares = blockSquares + sampleIndex;
            for (int k = 0; k < run; ++k)
                sum = addSquare (sum, squares[k], x[i + k]);
            endRun (run, sum);
            i += run;
        }
    }

    // How many of n samples the block under way still takes (at least one).
    int runLength (int n) const { return std::min (n, std::max (blockLength.load() - sampleIndex, 1)); }

    // One step of the block's running sum: the new square replaces the one
    // from a window ago.
    static float addSquare (float sum, float& square, float x) { return sum + replaceSquare (square, x); }

    // The change a new sample brings to the block's sum, its square stored;
    // a NaN counts as silence.
    static float replaceSquare (float& square, float x)
    {
        float q = x * x;
        if (std::isnan (q))
            q = 0.0f;
        const float change = q - square;
        square = q;
        return change;
    }

    // Closes a run of addSquare() steps on blockSquares from sampleIndex.
    void endRun (int run, float sum)
    {
        blockSum = sum;
        sampleIndex += run;
        if (sampleIndex >= blockLength.load())
            completeBlock();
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
    using Channel = LongRmsSensorMono<B, S>;

public:
    void add (Stereo<float> x)
    {
        this->left.add ({x.left});
        this->right.add ({x.right});
    }

    // Both channels' sums in one loop, so that their two chains of additions
    // overlap; each channel's sums stay in their order.
    void addBlock (const float* left, const float* right, int n)
    {
        feedTogether<2> ({&this->left, &this->right}, {left, right}, n);
    }

    // The same for two sensors at once, such as a plug-in's input and output
    // meters: four chains of additions overlap.
    static void addBlocks (LongRmsSensorStereo& a, const float* aLeft, const float* aRight,
                           LongRmsSensorStereo& b, const float* bLeft, const float* bRight, int n)
    {
        feedTogether<4> ({&a.left, &a.right, &b.left, &b.right}, {aLeft, aRight, bLeft, bRight}, n);
    }

private:
    // Channels fed and reset together have their blocks lined up, and then
    // share the runs; otherwise each is fed on its own.
    template <std::size_t count>
    static void feedTogether (std::array<Channel*, count> channels, std::array<const float*, count> inputs,
                              int n)
    {
        for (const auto* c : channels)
            if (c->sampleIndex != channels[0]->sampleIndex ||
                c->blockLength.load() != channels[0]->blockLength.load())
            {
                for (std::size_t j = 0; j < count; ++j)
                    channels[j]->addBlock (inputs[j], n);
                return;
            }
        for (int i = 0; i < n;)
        {
            const int run = channels[0]->runLength (n - i);
            // The changes in one pass per channel, which vectorises, and then
            // the sums, one dependent addition per sample and channel.
            float change[count][S];
            std::array<float, count> sums;
            for (std::size_t j = 0; j < count; ++j)
            {
                float* squares = channels[j]->blockSquares + channels[j]->sampleIndex;
                for (int k = 0; k < run; ++k)
                    change[j][k] = Channel::replaceSquare (squares[k], inputs[j][i + k]);
                sums[j] = channels[j]->blockSum;
            }
            for (int k = 0; k < run; ++k)
                for (std::size_t j = 0; j < count; ++j)
                    sums[j] += change[j][k];
            for (std::size_t j = 0; j < count; ++j)
                channels[j]->endRun (run, sums[j]);
            i += run;
        }
    }
};
} // namespace Zorv
