// The block form against the sample form: the same input through processBlock()
// and through process() one sample at a time gives the same bits, output and
// meters alike, with every stage of the echo path at work and settings
// changed between blocks.

#include "kvTapeEcho.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr float blockFormRate = 48000.0f;

std::uint32_t blockFormBits (float x)
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

// Noise loud enough to reach the drive's knee and the soft clip, the echoes
// crossed and growing, the times still gliding from their start.
void configureBlockForm (kvTapeEcho& dsp)
{
    dsp.timeLeft = 30.0f;
    dsp.offset = 7.0f;
    dsp.feedbackPercent = 150.0f;
    dsp.drive = 9.0f;
    dsp.noise = -30.0f;
    dsp.mix = 60.0f;
    dsp.swapFeedback = true;
    dsp.modDelay.lfoFreq = 7.0f;
    dsp.modDelay.depthPercent = 80.0f;
    dsp.reset (blockFormRate);
}
} // namespace

TEST (TapeEchoBlockForm, MatchesTheSampleFormBitForBit)
{
    auto bySample = std::make_unique<kvTapeEcho>(); // too big for the stack
    auto byBlock = std::make_unique<kvTapeEcho>();
    configureBlockForm (*bySample);
    configureBlockForm (*byBlock);

    // Setting changes applied to both before the block of that number.
    const std::vector<std::pair<int, std::function<void (kvTapeEcho&)>>> changes = {
        {40, [] (kvTapeEcho& dsp) { dsp.timeLeft = 55.0f; }},
        {70, [] (kvTapeEcho& dsp) { dsp.modulation = false; }},
        {90, [] (kvTapeEcho& dsp) { dsp.bypass = true; }},
        {100,
         [] (kvTapeEcho& dsp)
         {
             dsp.bypass = false;
             dsp.softClip = false;
             dsp.feedbackPercent = 60.0f;
         }},
        {120,
         [] (kvTapeEcho& dsp)
         {
             dsp.modulation = true;
             dsp.swapFeedback = false;
             dsp.noise = -100.0f;
         }},
    };
    const std::size_t sizes[] = {1, 7, 512, 100, 333, 64};
    std::mt19937 random (7);
    std::uniform_real_distribution<float> sample (-0.9f, 0.9f);
    std::size_t differing = 0; // samples where the output is not the input
    std::size_t change = 0;
    for (int b = 0; b < 150; ++b)
    {
        if (change < changes.size() && changes[change].first == b)
        {
            for (auto* dsp : {bySample.get(), byBlock.get()})
            {
                changes[change].second (*dsp);
                dsp->update();
            }
            ++change;
        }
        const std::size_t n = sizes[static_cast<std::size_t> (b) % std::size (sizes)];
        std::vector<float> left (n), right (n);
        for (std::size_t i = 0; i < n; ++i)
        {
            left[i] = sample (random);
            right[i] = i % 3 == 0 ? 0.0f : sample (random);
        }
        std::vector<float> blockLeft = left, blockRight = right;
        byBlock->processBlock (
            Zorv::DspBlock{blockLeft.data(), blockRight.data(), nullptr, static_cast<int> (n)});
        for (std::size_t i = 0; i < n; ++i)
        {
            const auto y = bySample->process ({left[i], right[i]});
            ASSERT_EQ (blockFormBits (y.left), blockFormBits (blockLeft[i]))
                << "block " << b << ", sample " << i;
            ASSERT_EQ (blockFormBits (y.right), blockFormBits (blockRight[i]))
                << "block " << b << ", sample " << i;
            if (y.left != left[i])
                ++differing;
        }
        for (std::size_t m = 0; m < 2; ++m)
        {
            ASSERT_EQ (blockFormBits (bySample->blockPeaks[m].left),
                       blockFormBits (byBlock->blockPeaks[m].left))
                << "meter " << m << ", block " << b;
            ASSERT_EQ (blockFormBits (bySample->blockPeaks[m].right),
                       blockFormBits (byBlock->blockPeaks[m].right))
                << "meter " << m << ", block " << b;
        }
    }
    ASSERT_EQ (change, changes.size());
    EXPECT_GT (differing, 10000u) << "the echo path should change the output outside the bypass";
}

// Once the modulation's values have stopped gliding, the block form takes the
// modulated delay's settled path, which must keep the bits through the LFO's
// period ends as well.
TEST (TapeEchoBlockForm, MatchesTheSampleFormOnceTheModulationSettles)
{
    auto bySample = std::make_unique<kvTapeEcho>();
    auto byBlock = std::make_unique<kvTapeEcho>();
    configureBlockForm (*bySample);
    configureBlockForm (*byBlock);
    std::mt19937 random (11);
    std::uniform_real_distribution<float> sample (-0.9f, 0.9f);
    const auto maxWarmUp = static_cast<std::size_t> (20.0f * blockFormRate);
    std::size_t warmUp = 0;
    for (; warmUp < maxWarmUp && !bySample->modDelay.settled(); ++warmUp)
    {
        const Zorv::Stereo<float> x{sample (random), sample (random)};
        bySample->process (x);
        byBlock->process (x);
    }
    ASSERT_TRUE (byBlock->modDelay.settled()) << "after " << warmUp << " samples";

    // 0.3 s at 7 Hz: two period ends.
    const std::size_t sizes[] = {512, 1, 333, 64};
    for (std::size_t b = 0, done = 0; done < static_cast<std::size_t> (0.3f * blockFormRate); ++b)
    {
        const std::size_t n = sizes[b % std::size (sizes)];
        std::vector<float> left (n), right (n);
        for (std::size_t i = 0; i < n; ++i)
        {
            left[i] = sample (random);
            right[i] = sample (random);
        }
        std::vector<float> blockLeft = left, blockRight = right;
        byBlock->processBlock (
            Zorv::DspBlock{blockLeft.data(), blockRight.data(), nullptr, static_cast<int> (n)});
        for (std::size_t i = 0; i < n; ++i)
        {
            const auto y = bySample->process ({left[i], right[i]});
            ASSERT_EQ (blockFormBits (y.left), blockFormBits (blockLeft[i]))
                << "block " << b << ", sample " << i;
            ASSERT_EQ (blockFormBits (y.right), blockFormBits (blockRight[i]))
                << "block " << b << ", sample " << i;
        }
        done += n;
    }
    EXPECT_TRUE (byBlock->modDelay.settled());
}

// With both delay times at rest, the block form runs the echo path stage by
// stage over stretches shorter than either delay; each case holds it to the
// sample form's bits over blocks longer and shorter than those stretches:
// the modulation settled, gliding to a new depth or off, the echoes crossed
// or not, clipped or not, bypassed, delays shorter than a block at the
// oversampled rates, and input that is not finite.
TEST (TapeEchoBlockForm, MatchesTheSampleFormWhileTheDelayTimesRest)
{
    struct Case
    {
        const char* what;
        float rate;
        std::function<void (kvTapeEcho&)> configure;
        bool settleModulation;
        bool nonFinite = false;
    };
    const auto loud = [] (kvTapeEcho& dsp)
    {
        configureBlockForm (dsp);
        dsp.timeLeft = 31.0f;
    };
    const Case cases[] = {
        {"settled modulation", blockFormRate, loud, true},
        {"gliding modulation", blockFormRate, loud, false},
        {"no modulation, no soft clip, straight feedback", blockFormRate,
         [&] (kvTapeEcho& dsp)
         {
             loud (dsp);
             dsp.modulation = false;
             dsp.softClip = false;
             dsp.swapFeedback = false;
         },
         true},
        {"bypassed", blockFormRate,
         [&] (kvTapeEcho& dsp)
         {
             loud (dsp);
             dsp.bypass = true;
         },
         true},
        {"delays shorter than a block", 8.0f * blockFormRate,
         [&] (kvTapeEcho& dsp)
         {
             loud (dsp);
             dsp.timeLeft = 0.3f;
             dsp.offset = 0.05f;
         },
         true},
        {"input not finite", blockFormRate, loud, true, true},
    };
    for (const auto& c : cases)
    {
        auto bySample = std::make_unique<kvTapeEcho>();
        auto byBlock = std::make_unique<kvTapeEcho>();
        for (auto* dsp : {bySample.get(), byBlock.get()})
        {
            c.configure (*dsp);
            dsp->reset (c.rate);
            dsp->delayLeft.currentMs = dsp->delayLeft.delayMs;
            dsp->delayRight.currentMs = dsp->delayRight.delayMs;
            if (c.settleModulation)
            {
                auto& mod = dsp->modDelay;
                mod.depthCurrent = mod.lfoDepth;
                mod.phaseCurrent = mod.lfoPhase;
                mod.freqCurrent = mod.lfoFreq;
            }
            dsp->process ({});
        }
        ASSERT_GT (byBlock->delayLeft.readAhead(), 0) << c.what;
        ASSERT_GT (byBlock->delayRight.readAhead(), 0) << c.what;
        if (byBlock->modulation)
            ASSERT_EQ (byBlock->modDelay.settled(), c.settleModulation) << c.what;

        std::mt19937 random (13);
        std::uniform_real_distribution<float> sample (-0.9f, 0.9f);
        const std::size_t sizes[] = {512, 1, 300, 7, 256, 257, 64};
        std::size_t differing = 0;
        for (std::size_t b = 0, done = 0; done < static_cast<std::size_t> (0.2f * c.rate); ++b)
        {
            const std::size_t n = sizes[b % std::size (sizes)];
            std::vector<float> left (n), right (n);
            for (std::size_t i = 0; i < n; ++i)
            {
                left[i] = sample (random);
                right[i] = sample (random);
            }
            if (c.nonFinite && n > 5)
            {
                left[3] = std::numeric_limits<float>::quiet_NaN();
                right[4] = std::numeric_limits<float>::infinity();
                left[5] = -std::numeric_limits<float>::infinity();
            }
            std::vector<float> blockLeft = left, blockRight = right;
            byBlock->processBlock (
                Zorv::DspBlock{blockLeft.data(), blockRight.data(), nullptr, static_cast<int> (n)});
            for (std::size_t i = 0; i < n; ++i)
            {
                const auto y = bySample->process ({left[i], right[i]});
                ASSERT_EQ (blockFormBits (y.left), blockFormBits (blockLeft[i]))
                    << c.what << ", block " << b << ", sample " << i;
                ASSERT_EQ (blockFormBits (y.right), blockFormBits (blockRight[i]))
                    << c.what << ", block " << b << ", sample " << i;
                differing += blockFormBits (y.left) != blockFormBits (left[i]);
            }
            done += n;
        }
        EXPECT_EQ (blockFormBits (bySample->feedbackSampleLeft), blockFormBits (byBlock->feedbackSampleLeft))
            << c.what;
        EXPECT_EQ (blockFormBits (bySample->feedbackSampleRight),
                   blockFormBits (byBlock->feedbackSampleRight))
            << c.what;
        EXPECT_GT (byBlock->delayLeft.readAhead(), 0) << c.what;
        EXPECT_EQ (differing > 0, !byBlock->bypass) << c.what;
    }
}
