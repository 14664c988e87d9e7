#include "core/SampleRateConverter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

namespace
{
using Zorv::Stereo;
using Zorv::Src::SampleRateConverter;

// Passes every sub-sample through and keeps what it was given.
class Recorder : public Zorv::ComponentBase<Stereo<float>>
{
public:
    std::vector<Stereo<float>> inputs;

    Stereo<float> process (Stereo<float> x) override
    {
        inputs.push_back (x);
        return x;
    }
};

// Emits the Nyquist tone of the oversampled rate, whatever its input.
class NyquistTone : public Zorv::ComponentBase<Stereo<float>>
{
public:
    Stereo<float> process (Stereo<float>) override
    {
        sign = -sign;
        return {sign, -sign};
    }

private:
    float sign = 1.0f;
};

struct Oversampling
{
    int choice;
    std::uint64_t factor;
};
const std::vector<Oversampling> oversamplings{{2, 2}, {3, 4}, {4, 8}};
const std::vector<float> hostRates{44100.0f, 48000.0f, 88200.0f, 96000.0f, 192000.0f};

std::string describe (const Oversampling& o, float rate)
{
    return "factor " + std::to_string (o.factor) + " at " + std::to_string (rate) + " Hz";
}

void configure (SampleRateConverter& converter, int choice, float rate)
{
    converter.oversamplingChoice = choice;
    converter.reset (rate);
}

std::vector<Stereo<float>> run (SampleRateConverter& converter, const std::vector<Stereo<float>>& input)
{
    std::vector<Stereo<float>> output;
    for (const auto& x : input)
        output.push_back (converter.process (x));
    return output;
}

std::vector<Stereo<float>> impulse (std::size_t length)
{
    std::vector<Stereo<float>> x (length);
    x[0] = {1.0f, -0.5f};
    return x;
}

std::vector<Stereo<float>> noise (std::size_t length)
{
    std::vector<Stereo<float>> x (length);
    unsigned state = 12345;
    for (auto& v : x)
    {
        state = state * 1103515245u + 12345u;
        v.left = static_cast<float> (state >> 8) / 16777216.0f - 0.5f;
        state = state * 1103515245u + 12345u;
        v.right = static_cast<float> (state >> 8) / 16777216.0f - 0.5f;
    }
    return x;
}
} // namespace

//==============================================================================
TEST (SampleRateConverter, StartsInTheDisableConfiguration)
{
    Recorder component;
    const SampleRateConverter converter (&component);
    EXPECT_TRUE (converter.bypassed);
    EXPECT_EQ (converter.oversamplingFactor, 1u);
    EXPECT_EQ (converter.tapsPerPhase, 1u);
    EXPECT_EQ (converter.totalTaps, 1u);
    EXPECT_EQ (converter.oversamplingChoice, 1);
    EXPECT_EQ (converter.hostRate, 1.0f);
    EXPECT_EQ (converter.oversampledRate, 48000.0f);
}

TEST (SampleRateConverter, BypassesForEveryChoiceButTheOversamplingOnes)
{
    for (const int choice : {1, 0, -1, 5, 100, INT_MIN, INT_MAX})
    {
        Recorder component;
        SampleRateConverter converter (&component);
        configure (converter, 4, 48000.0f);
        configure (converter, choice, 44100.0f);
        EXPECT_TRUE (converter.bypassed) << "choice " << choice;
        EXPECT_EQ (converter.oversamplingFactor, 1u) << "choice " << choice;
        EXPECT_EQ (converter.tapsPerPhase, 1u) << "choice " << choice;
        EXPECT_EQ (converter.totalTaps, 1u) << "choice " << choice;
        EXPECT_EQ (converter.oversampledRate, 44100.0f) << "choice " << choice;
        EXPECT_EQ (converter.hostRate, 44100.0f) << "choice " << choice;
    }
}

TEST (SampleRateConverter, OversamplesWithTwentyFourTapsPerPhase)
{
    for (const auto& o : oversamplings)
        for (const float rate : hostRates)
        {
            Recorder component;
            SampleRateConverter converter (&component);
            configure (converter, o.choice, rate);
            EXPECT_FALSE (converter.bypassed) << describe (o, rate);
            EXPECT_EQ (converter.oversamplingFactor, o.factor) << describe (o, rate);
            EXPECT_EQ (converter.tapsPerPhase, 24u) << describe (o, rate);
            EXPECT_EQ (converter.totalTaps, 24u * o.factor) << describe (o, rate);
            EXPECT_EQ (converter.oversampledRate, rate * static_cast<float> (o.factor)) << describe (o, rate);
            EXPECT_EQ (converter.hostRate, rate) << describe (o, rate);
        }
}

// Interpolator and decimator are the same linear-phase FIR, so an impulse
// comes back as a symmetric response centred 23 host samples later and over
// after 47 (24 host samples of interpolator taps, 24 of decimator taps).
TEST (SampleRateConverter, DelaysAnImpulseByTwentyThreeHostSamples)
{
    for (const auto& o : oversamplings)
        for (const float rate : hostRates)
        {
            Recorder component;
            SampleRateConverter converter (&component);
            configure (converter, o.choice, rate);
            const auto out = run (converter, impulse (100));

            std::size_t peak = 0;
            for (std::size_t n = 0; n < out.size(); ++n)
            {
                if (std::abs (out[n].left) > std::abs (out[peak].left))
                    peak = n;
                EXPECT_EQ (out[n].right, -0.5f * out[n].left) << describe (o, rate) << ", sample " << n;
            }
            EXPECT_EQ (peak, 23u) << describe (o, rate);
            for (std::size_t k = 1; k <= 23; ++k)
                EXPECT_NEAR (out[23 + k].left, out[23 - k].left, 1e-6f)
                    << describe (o, rate) << ", offset " << k;
        }
}

TEST (SampleRateConverter, HasUnityGainAtDc)
{
    for (const auto& o : oversamplings)
        for (const float rate : hostRates)
        {
            Recorder component;
            SampleRateConverter converter (&component);
            configure (converter, o.choice, rate);
            const Stereo<float> level{0.5f, -0.25f};
            const auto out = run (converter, std::vector<Stereo<float>> (100, level));
            for (std::size_t n = 48; n < out.size(); ++n)
            {
                EXPECT_NEAR (out[n].left / level.left, 1.0f, 1e-6f) << describe (o, rate) << ", sample " << n;
                EXPECT_NEAR (out[n].right / level.right, 1.0f, 1e-6f)
                    << describe (o, rate) << ", sample " << n;
            }
        }
}

// The interpolator's gain f makes up for the zeros of the upsampling, so the
// component sees the signal at its own level, f times per host sample.
TEST (SampleRateConverter, RunsTheComponentFactorTimesPerHostSampleAtTheInputLevel)
{
    for (const auto& o : oversamplings)
        for (const float rate : hostRates)
        {
            Recorder component;
            component.inputs.reserve (100 * 8);
            SampleRateConverter converter (&component);
            configure (converter, o.choice, rate);
            for (std::size_t n = 0; n < 100; ++n)
            {
                converter.process ({1.0f, 2.0f});
                ASSERT_EQ (component.inputs.size(), (n + 1) * o.factor) << describe (o, rate);
            }
            for (std::size_t m = 24 * o.factor; m < component.inputs.size(); ++m)
            {
                EXPECT_NEAR (component.inputs[m].left, 1.0f, 1e-6f)
                    << describe (o, rate) << ", sub-sample " << m;
                EXPECT_NEAR (component.inputs[m].right, 2.0f, 2e-6f)
                    << describe (o, rate) << ", sub-sample " << m;
            }
        }
}

// Whatever the component makes above the host band must not fold back into it:
// its tone at the oversampled Nyquist frequency sits in the decimator's stop band.
TEST (SampleRateConverter, DecimatorRemovesTheOversampledNyquistTone)
{
    for (const auto& o : oversamplings)
        for (const float rate : hostRates)
        {
            NyquistTone component;
            SampleRateConverter converter (&component);
            configure (converter, o.choice, rate);
            const auto out = run (converter, std::vector<Stereo<float>> (100));
            for (std::size_t n = 24; n < out.size(); ++n)
            {
                EXPECT_NEAR (out[n].left, 0.0f, 1e-6f) << describe (o, rate) << ", sample " << n;
                EXPECT_NEAR (out[n].right, 0.0f, 1e-6f) << describe (o, rate) << ", sample " << n;
            }
        }
}

TEST (SampleRateConverter, ResetStartsFromSilence)
{
    for (const auto& o : oversamplings)
    {
        Recorder fresh;
        SampleRateConverter reference (&fresh);
        configure (reference, o.choice, 48000.0f);
        const auto expected = run (reference, impulse (100));

        Recorder used;
        SampleRateConverter converter (&used);
        configure (converter, 4, 96000.0f);
        run (converter, noise (300)); // more than the rings hold
        configure (converter, o.choice, 48000.0f);
        const auto out = run (converter, impulse (100));
        for (std::size_t n = 0; n < out.size(); ++n)
        {
            EXPECT_EQ (out[n].left, expected[n].left) << "factor " << o.factor << ", sample " << n;
            EXPECT_EQ (out[n].right, expected[n].right) << "factor " << o.factor << ", sample " << n;
        }
    }
}

TEST (SampleRateConverter, StaysFiniteForDegenerateHostRates)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const auto& o : oversamplings)
        for (const float rate : {0.0f, -48000.0f, nan, std::numeric_limits<float>::infinity()})
        {
            Recorder component;
            SampleRateConverter converter (&component);
            configure (converter, o.choice, rate);
            EXPECT_EQ (converter.oversamplingFactor, o.factor);
            for (const auto& y : run (converter, noise (100)))
            {
                EXPECT_TRUE (std::isfinite (y.left)) << describe (o, rate);
                EXPECT_TRUE (std::isfinite (y.right)) << describe (o, rate);
            }
        }
}
