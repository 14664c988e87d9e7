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
//
// Within a block, the squares go to `lanes` partial sums by their position in
// the block, which are added in a fixed tree when the block closes: a run of
// samples then adds whole vectors and no addition waits on the one before,
// and since the order depends on positions alone, feeding samples one by one
// or a block at a time gives the same bits.
template <int B, int S>
class LongRmsSensorStereo;

template <int B, int S>
class LongRmsSensorMono : public ComponentBase<Mono<float>>
{
    static_assert (B >= 1 && S >= 1);
    static_assert (std::atomic<float>::is_always_lock_free && std::atomic<std::int32_t>::is_always_lock_free);

public:
    static constexpr int lanes = 8; // completeBlock() adds eight in its tree

    std::array<float, lanes> partialSums{};
    float blockSums[B] = {};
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
        partialSums[static_cast<std::size_t> (sampleIndex % lanes)] += square (x.value);
        if (++sampleIndex >= blockLength.load())
            completeBlock();
    }

    // Feeds n samples: the same sums in the same order as n calls of add().
    void addBlock (const float* x, int n)
    {
        sampleIndex = forEachRun (
            blockLength.load(), sampleIndex, n,
            [this, x] (std::int32_t index, int from, int run) { addRun (partialSums, index, x + from, run); },
            [this] { completeBlock(); });
    }

    // A square as the sums take it: a NaN counts as silence. Squares are
    // never negative, so this is the larger of 0 and the square, which a NaN
    // never is: one comparison and a selection, which vectorise.
    static float square (float x)
    {
        const float q = x * x;
        return 0.0f < q ? q : 0.0f;
    }

    void update() override
    {
        if (!clearPending)
            return;
        partialSums.fill (0.0f);
        totalSum = 0.0f;
        sampleIndex = 0;
        blockIndex = 0;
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
    template <int, int>
    friend class LongRmsSensorStereo;

    // Splits n samples, the first at position index of the block under way,
    // into runs that end where a block ends: addRun(index, from, run) for each
    // and closeBlock() after each that ends a block. Returns the position after.
    template <typename AddRun, typename CloseBlock>
    static std::int32_t forEachRun (std::int32_t length, std::int32_t index, int n, AddRun&& addRun,
                                    CloseBlock&& closeBlock)
    {
        for (int i = 0; i < n;)
        {
            const int run = std::min (n - i, std::max (length - index, 1));
            addRun (index, i, run);
            index += run;
            i += run;
            if (index >= length)
            {
                closeBlock();
                index = 0;
            }
        }
        return index;
    }

    // Adds x[0 .. run) at the block's positions from index, run not past the
    // block's end: single lanes up to a whole group, then whole groups, then
    // the rest.
    static void addRun (std::array<float, lanes>& partial, std::int32_t index, const float* x, int run)
    {
        const int misaligned = index % lanes;
        const int head = misaligned == 0 ? 0 : std::min (run, lanes - misaligned);
        for (int k = 0; k < head; ++k)
            partial[static_cast<std::size_t> (misaligned + k)] += square (x[k]);
        const int groups = (run - head) / lanes;
        addGroups (partial, x + head, groups);
        for (int k = head + groups * lanes, lane = 0; k < run; ++k, ++lane)
            partial[static_cast<std::size_t> (lane)] += square (x[k]);
    }

    // Closes the block under way (sampleIndex is then 0).
    void completeBlock()
    {
        const auto& p = partialSums;
        const float blockSum = ((p[0] + p[1]) + (p[2] + p[3])) + ((p[4] + p[5]) + (p[6] + p[7]));
        partialSums.fill (0.0f);
        sampleIndex = 0;
        totalSum = totalSum.load() + (blockSum - blockSums[blockIndex]);
        blockSums[blockIndex] = blockSum;
        if (++blockIndex < windowBlocks())
            return;
        blockIndex = 0;
        rebuildTotal();
    }

    std::int32_t windowBlocks() const { return std::clamp<std::int32_t> (numBlocks.load(), 1, B); }

    // The sums in a local copy, which the compiler keeps in vector registers.
    static void addGroups (std::array<float, lanes>& partial, const float* x, int groups)
    {
        auto sums = partial;
        for (int g = 0; g < groups; ++g, x += lanes)
            for (std::size_t lane = 0; lane < lanes; ++lane)
                sums[lane] += square (x[lane]);
        partial = sums;
    }

    // Once a window, the running total is summed afresh from the ring so that
    // rounding cannot pile up over a long stream: after silence the reading
    // falls to exactly 0, and a non-finite input stops counting once it has left.
    void rebuildTotal()
    {
        float total = 0.0f;
        for (std::int32_t i = 0, count = windowBlocks(); i < count; ++i)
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

    // Channels fed and reset together have their blocks lined up and then
    // share the runs; otherwise each is fed on its own.
    void addBlock (const float* left, const float* right, int n)
    {
        if (linedUp())
        {
            addLinedUp (left, right, n, [] {});
            return;
        }
        this->left.addBlock (left, n);
        this->right.addBlock (right, n);
    }

    bool linedUp() const
    {
        return this->left.sampleIndex == this->right.sampleIndex &&
               this->left.blockLength.load() == this->right.blockLength.load();
    }

    // addBlock() for channels whose blocks line up, calling onBlockEnd() each
    // time both have completed a block, where their readings move.
    template <typename OnBlockEnd>
    void addLinedUp (const float* left, const float* right, int n, OnBlockEnd&& onBlockEnd)
    {
        using Mono = LongRmsSensorMono<B, S>;
        auto& l = this->left;
        auto& r = this->right;
        l.sampleIndex = r.sampleIndex = Mono::forEachRun (
            l.blockLength.load(), l.sampleIndex, n,
            [&] (std::int32_t index, int from, int run)
            {
                Mono::addRun (l.partialSums, index, left + from, run);
                Mono::addRun (r.partialSums, index, right + from, run);
            },
            [&]
            {
                l.completeBlock();
                r.completeBlock();
                onBlockEnd();
            });
    }
};
} // namespace Zorv
