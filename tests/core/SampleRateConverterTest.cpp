/*
 * Tests Zorv::Src::SampleRateConverter, which runs a component at a multiple of the host rate. An
 * interpolating FIR raises each host sample to factor sub-samples, the component processes each
 * one, and a decimating FIR brings the result back to one host sample. configure sets
 * oversamplingChoice and then calls reset, where the tests expect the choice to take effect. The
 * test components record or shape what they are handed, and DirectFormConverter recomputes the
 * same pipeline as plain sums, so the sample, block and sub-block forms can be compared with it
 * bit for bit.
 */
#include "core/SampleRateConverter.h"

#include "core/WindowMethod.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstring>
#include <limits>
#include <ostream>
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
    // Every sub-sample in call order, so at factor f, host sample n produced entries n*f to
    // n*f+f-1.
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
    // Gives -1, +1, -1 and so on on the left, and the opposite on the right: one full cycle per
    // two sub-samples, which is the oversampled Nyquist frequency.
    Stereo<float> process (Stereo<float>) override
    {
        sign = -sign;
        return {sign, -sign};
    }

private:
    float sign = 1.0f;
};

// Pairs a converter choice number with the factor it should give.
struct Oversampling
{
    int choice;
    std::uint64_t factor;
};
// Choices 2, 3 and 4 give factors 2, 4 and 8.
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
    // A unit impulse on the left and -0.5 on the right, then silence.
    x[0] = {1.0f, -0.5f};
    return x;
}

std::vector<Stereo<float>> noise (std::size_t length)
{
    std::vector<Stereo<float>> x (length);
    unsigned state = 12345;
    for (auto& v : x)
    {
        // The fixed seed means every call with the same length returns the same noise. Where
        // unsigned is 32 bits, the top 24 bits of each step, divided by 2^24 and less 0.5, give
        // values in [-0.5, 0.5).
        state = state * 1103515245u + 12345u;
        v.left = static_cast<float> (state >> 8) / 16777216.0f - 0.5f;
        state = state * 1103515245u + 12345u;
        v.right = static_cast<float> (state >> 8) / 16777216.0f - 0.5f;
    }
    return x;
}

// A stateful, nonlinear component, so that the decimator sees more than the
// interpolator's output.
class Shaper : public Zorv::ComponentBase<Stereo<float>>
{
public:
    Stereo<float> process (Stereo<float> x) override
    {
        // A one-pole smoother of the left input, so the output depends on the past as well as on
        // the current sample.
        state = 0.9f * state + 0.1f * x.left;
        // The squared terms make the component nonlinear, so it makes tones that are not in its
        // input.
        return {x.left * std::abs (x.left) + state, x.right - 0.3f * x.right * x.right};
    }

private:
    float state = 0.0f;
};

// The converter written as the textbook polyphase pair, one direct-form sum
// per output over the whole past (silence before the start): the reference
// for the converter's bits.
class DirectFormConverter
{
public:
    // The filter holds factor × taps coefficients and is moved in; the component is held by
    // reference, so it must outlive this object.
    DirectFormConverter (Zorv::ComponentBase<Stereo<float>>& componentToDrive, std::size_t factorToUse,
                         std::vector<float> filter)
        : component (componentToDrive), factor (factorToUse), c (std::move (filter))
    {
    }

    // Phase j of the interpolator takes every factor-th coefficient from c[j] against the newest
    // inputs: with factor 2 and 48 coefficients, phase 0 sums c[0], c[2] ... c[46] over the 24
    // latest host samples and phase 1 uses the odd ones.
    Stereo<float> process (Stereo<float> in)
    {
        inputs.push_back (in);
        // The windowMethod calls below ask for 24 × factor coefficients, so taps is 24.
        const std::size_t taps = c.size() / factor;
        for (std::size_t j = 0; j < factor; ++j)
        {
            Stereo<float> acc{};
            for (std::size_t k = 0; k < taps; ++k)
                acc += c[j + k * factor] * past (inputs, k);
            // The factor gain makes up for the zeros that upsampling puts between host samples;
            // the component runs once per phase, in phase order.
            outputs.push_back (component.process (acc * static_cast<float> (factor)));
        }
        Stereo<float> out{};
        // One output per host sample, summed over the whole filter with c[last] against the newest
        // sub-sample.
        for (std::size_t m = 0; m < c.size(); ++m)
            out += c[m] * past (outputs, c.size() - 1 - m);
        return out;
    }

private:
    // Ages before the recorded start read as silence, so the sums begin as if the filters had been
    // zeroed.
    static Stereo<float> past (const std::vector<Stereo<float>>& x, std::size_t age)
    {
        return age < x.size() ? x[x.size() - 1 - age] : Stereo<float>{};
    }

    Zorv::ComponentBase<Stereo<float>>& component;
    std::size_t factor;
    std::vector<float> c;
    // Both histories keep the whole past and grow with every call.
    std::vector<Stereo<float>> inputs, outputs;
};

// Runs the block form over input in blocks of the given sizes, in turn.
std::vector<Stereo<float>> runInBlocks (SampleRateConverter& converter,
                                        const std::vector<Stereo<float>>& input,
                                        const std::vector<std::size_t>& sizes)
{
    std::vector<float> left, right;
    for (const auto& x : input)
    {
        left.push_back (x.left);
        right.push_back (x.right);
    }
    std::vector<float> outLeft (input.size()), outRight (input.size());
    // Block sizes are taken in turn and the last block is cut to what remains: with 700 samples
    // and sizes 1, 7, 64, 65, 130, 3 and 512, the first six cover 270 samples and the last call
    // gets 430.
    for (std::size_t start = 0, s = 0; start < input.size(); ++s)
    {
        const std::size_t length = std::min (sizes[s % sizes.size()], input.size() - start);
        // The block form hands the callback each host index before that sample is processed;
        // nothing is needed from it here.
        converter.process (left.data() + start, right.data() + start, outLeft.data() + start,
                           outRight.data() + start, length, [] (std::size_t) {});
        start += length;
    }
    std::vector<Stereo<float>> output;
    for (std::size_t n = 0; n < input.size(); ++n)
        output.push_back ({outLeft[n], outRight[n]});
    return output;
}

// Compares bits, so -0 differs from 0 and a NaN matches only the same NaN pattern.
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

std::vector<Stereo<float>> tone (float frequency, float rate, std::size_t length)
{
    std::vector<Stereo<float>> x (length);
    for (std::size_t n = 0; n < length; ++n)
    {
        // The phase is computed in double so long tones stay accurate; the right channel is the
        // left scaled by -0.5.
        const double phase = 2.0 * 3.14159265358979323846 * frequency * static_cast<double> (n) / rate;
        x[n] = {static_cast<float> (0.5 * std::sin (phase)), static_cast<float> (-0.25 * std::sin (phase))};
    }
    return x;
}

// Amplitude of the sinusoid at frequency in x (Hann-windowed correlation, so
// that other tones many periods apart leak in far below the figures tested).
double amplitudeAt (const std::vector<double>& x, double frequency, double rate)
{
    std::complex<double> sum{};
    double weights = 0.0;
    const double n = static_cast<double> (x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const double t = static_cast<double> (i);
        const double w = 0.5 - 0.5 * std::cos (2.0 * 3.14159265358979323846 * t / n);
        sum += w * x[i] * std::polar (1.0, -2.0 * 3.14159265358979323846 * frequency * t / rate);
        weights += w;
    }
    // A real sinusoid of amplitude A puts A/2 on the complex exponential at its frequency, and the
    // window weights sum to the window's gain there, so 2|sum|/weights gives A back.
    return 2.0 * std::abs (sum) / weights;
}

double decibels (double ratio)
{
    // Amplitude ratio in decibels: 0.5 gives about -6 dB and 0.001 gives -60 dB.
    return 20.0 * std::log10 (ratio);
}
} // namespace

//==============================================================================
TEST (SampleRateConverter, StartsInTheDisableConfiguration)
{
    Recorder component;
    const SampleRateConverter converter (&component);
    // Before any reset the converter is bypassed at factor 1 with a single tap and choice 1, with
    // a host rate of 1 and an oversampled rate of 48000.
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
        // Setting up an oversampling choice first shows that a later bypass choice undoes it.
        configure (converter, 4, 48000.0f);
        configure (converter, choice, 44100.0f);
        EXPECT_TRUE (converter.bypassed) << "choice " << choice;
        EXPECT_EQ (converter.oversamplingFactor, 1u) << "choice " << choice;
        EXPECT_EQ (converter.tapsPerPhase, 1u) << "choice " << choice;
        EXPECT_EQ (converter.totalTaps, 1u) << "choice " << choice;
        // When bypassed, the oversampled rate is the host rate.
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
            // For example, factor 4 at 44100 Hz gives 176400 Hz and 96 taps in all.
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

            // Tracks the largest left magnitude; the right must be exactly the left times -0.5, as
            // the impulse was {1, -0.5} and both channels go through the same filters.
            std::size_t peak = 0;
            for (std::size_t n = 0; n < out.size(); ++n)
            {
                if (std::abs (out[n].left) > std::abs (out[peak].left))
                    peak = n;
                EXPECT_EQ (out[n].right, -0.5f * out[n].left) << describe (o, rate) << ", sample " << n;
            }
            EXPECT_EQ (peak, 23u) << describe (o, rate);
            // The response mirrors itself about sample 23, within rounding.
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
            // From sample 48 on, both filters hold only the constant level, 24 host samples each.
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
                // Checked after every host sample: the component has run factor times for each one
                // so far.
                ASSERT_EQ (component.inputs.size(), (n + 1) * o.factor) << describe (o, rate);
            }
            // Only from 24 × factor sub-samples on, once the interpolator's 24 host taps have all
            // filled.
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
            // The input is silence, so any output is the component's tone leaking through the
            // decimator.
            const auto out = run (converter, std::vector<Stereo<float>> (100));
            // The decimator spans 24 host samples' worth of sub-samples, so from sample 24 it sees
            // only the tone.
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
        // Factor 8 at 96 kHz fills the largest filters with noise before the converter is
        // reconfigured.
        configure (converter, 4, 96000.0f);
        run (converter, noise (300)); // more than the rings hold
        configure (converter, o.choice, 48000.0f);
        const auto out = run (converter, impulse (100));
        for (std::size_t n = 0; n < out.size(); ++n)
        {
            // Exact equality: any leftover history would change the bits.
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

//==============================================================================
// Every host rate the plug-ins accept, at every factor.
namespace
{
struct RateAndFactor
{
    float rate;
    Oversampling oversampling;
};

std::vector<RateAndFactor> everyRateAndFactor()
{
    std::vector<RateAndFactor> cases;
    // Twelve rates times three factors make 36 cases.
    for (const float rate : {8000.0f, 11025.0f, 16000.0f, 22050.0f, 32000.0f, 44100.0f, 48000.0f, 96000.0f,
                             192000.0f, 384000.0f, 640000.0f, 768000.0f})
        for (const auto& o : oversamplings)
            cases.push_back ({rate, o});
    return cases;
}

// Lets gtest print a failing case as its factor and rate.
void PrintTo (const RateAndFactor& c, std::ostream* os)
{
    *os << describe (c.oversampling, c.rate);
}

// Builds names such as 44100Hz_2x, using only the letters, digits and underscores that gtest
// allows in test names.
std::string caseName (const testing::TestParamInfo<RateAndFactor>& info)
{
    return std::to_string (static_cast<int> (info.param.rate)) + "Hz_" +
           std::to_string (info.param.oversampling.factor) + "x";
}

class AtEveryHostRate : public testing::TestWithParam<RateAndFactor>
{
protected:
    float rate() const { return GetParam().rate; }
    int choice() const { return GetParam().oversampling.choice; }
    std::uint64_t factor() const { return GetParam().oversampling.factor; }

    // 40 periods of 1 kHz after the filters have filled, at least 2048 samples.
    std::size_t measuredLength() const
    {
        // For example, 48 kHz gives 1920, raised to 2048, and 768 kHz gives 30720.
        return std::max<std::size_t> (2048, static_cast<std::size_t> (rate() / 1000.0f * 40.0f));
    }
};
} // namespace

TEST_P (AtEveryHostRate, PassesDcAtUnityGain)
{
    Recorder component;
    SampleRateConverter converter (&component);
    configure (converter, choice(), rate());
    const Stereo<float> level{0.5f, -0.25f};
    const auto out = run (converter, std::vector<Stereo<float>> (200, level));
    for (std::size_t n = 48; n < out.size(); ++n)
    {
        // Within 0.1 dB of unity from sample 48, once both filters have filled.
        ASSERT_NEAR (decibels (out[n].left / level.left), 0.0, 0.1) << "sample " << n;
        ASSERT_NEAR (decibels (out[n].right / level.right), 0.0, 0.1) << "sample " << n;
    }
}

TEST_P (AtEveryHostRate, PassesOneKilohertzAtUnityGain)
{
    Recorder component;
    SampleRateConverter converter (&component);
    configure (converter, choice(), rate());
    const std::size_t settle = 48;
    const auto input = tone (1000.0f, rate(), settle + measuredLength());
    const auto out = run (converter, input);

    std::vector<double> in, left, right;
    for (std::size_t n = settle; n < out.size(); ++n)
    {
        in.push_back (input[n].left);
        left.push_back (out[n].left);
        right.push_back (out[n].right);
    }
    // The input's own measured amplitude is the reference, so the window's error cancels out of
    // the ratio.
    const double reference = amplitudeAt (in, 1000.0, rate());
    EXPECT_NEAR (decibels (amplitudeAt (left, 1000.0, rate()) / reference), 0.0, 0.1);
    // In the tone the right channel is half the left, hence 0.5 × reference.
    EXPECT_NEAR (decibels (amplitudeAt (right, 1000.0, rate()) / (0.5 * reference)), 0.0, 0.1);
}

// The interpolator must stop the images of the host band that the upsampling
// makes, or the component would process (and the decimator fold back) tones
// that are not in the input.
TEST_P (AtEveryHostRate, FeedsTheComponentNoImageOfTheInput)
{
    Recorder component;
    SampleRateConverter converter (&component);
    configure (converter, choice(), rate());
    const std::size_t settle = 48;
    run (converter, tone (1000.0f, rate(), settle + measuredLength()));

    std::vector<double> seen;
    // The settle host samples became settle × factor sub-samples, which are skipped.
    for (std::size_t m = settle * factor(); m < component.inputs.size(); ++m)
        seen.push_back (component.inputs[m].left);
    const double oversampled = rate() * static_cast<double> (factor());
    const double wanted = amplitudeAt (seen, 1000.0, oversampled);
    // Zero-stuffing mirrors the 1 kHz tone around the host rate: at 48 kHz the images sit at 47
    // and 49 kHz, and each must be more than 60 dB below the wanted tone.
    EXPECT_LT (decibels (amplitudeAt (seen, rate() - 1000.0, oversampled) / wanted), -60.0);
    EXPECT_LT (decibels (amplitudeAt (seen, rate() + 1000.0, oversampled) / wanted), -60.0);
}

TEST_P (AtEveryHostRate, DelaysAnImpulseByTwentyThreeHostSamples)
{
    Recorder component;
    SampleRateConverter converter (&component);
    configure (converter, choice(), rate());
    const auto out = run (converter, impulse (100));
    const auto peak = std::max_element (out.begin(), out.end(),
                                        [] (const auto& a, const auto& b)
                                        { return std::abs (a.left) < std::abs (b.left); });
    EXPECT_EQ (peak - out.begin(), 23);
    // The delay is one less than the taps per phase.
    EXPECT_EQ (converter.tapsPerPhase - 1, 23u);
}

// The block form runs another code path than process(); it must give the
// same bits for any split into blocks.
TEST_P (AtEveryHostRate, BlockFormGivesTheBitsOfProcess)
{
    Shaper forSamples, forBlocks;
    SampleRateConverter bySample (&forSamples), byBlock (&forBlocks);
    configure (bySample, choice(), rate());
    configure (byBlock, choice(), rate());
    const auto input = noise (700);
    const auto expected = run (bySample, input);
    // The sizes mix single samples, odd and even lengths, and a block larger than any other, so
    // block boundaries fall at many points in the stream.
    const auto out = runInBlocks (byBlock, input, {1, 7, 64, 65, 130, 3, 512});
    for (std::size_t n = 0; n < out.size(); ++n)
    {
        ASSERT_TRUE (sameBits (out[n].left, expected[n].left)) << "sample " << n;
        ASSERT_TRUE (sameBits (out[n].right, expected[n].right)) << "sample " << n;
    }
}

// Runs one instance per case from everyRateAndFactor, each named by caseName.
INSTANTIATE_TEST_SUITE_P (SampleRateConverter, AtEveryHostRate, testing::ValuesIn (everyRateAndFactor()),
                          caseName);

//==============================================================================
// From 44.1 to 192 kHz (and on to 528 kHz) the filter is the one designed for
// a 22 kHz pass band, and each output is the direct-form sum of the textbook
// polyphase pair, bit for bit, whether run by sample or by block.
TEST (SampleRateConverter, GivesTheBitsOfTheDirectFormAtTheUsualRates)
{
    for (const auto& o : oversamplings)
        for (const float rate : {44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f, 384000.0f})
        {
            const auto input = noise (600);
            Shaper forReference, forSamples, forBlocks;
            // The reference uses the filter designed for a 22 kHz pass band at the oversampled
            // rate, 24 × factor coefficients long.
            DirectFormConverter reference (
                forReference, o.factor,
                Zorv::windowMethod (22000.0f, 24 * o.factor, rate * static_cast<float> (o.factor)));
            SampleRateConverter bySample (&forSamples), byBlock (&forBlocks);
            configure (bySample, o.choice, rate);
            configure (byBlock, o.choice, rate);
            const auto out = run (bySample, input);
            const auto blockOut = runInBlocks (byBlock, input, {100, 1, 64, 33});
            for (std::size_t n = 0; n < input.size(); ++n)
            {
                // The reference runs in step, one host sample per loop pass, so its outputs line
                // up with the converter's.
                const auto expected = reference.process (input[n]);
                ASSERT_TRUE (sameBits (out[n].left, expected.left)) << describe (o, rate) << ", sample " << n;
                ASSERT_TRUE (sameBits (out[n].right, expected.right))
                    << describe (o, rate) << ", sample " << n;
                ASSERT_TRUE (sameBits (blockOut[n].left, expected.left))
                    << describe (o, rate) << ", sample " << n;
                ASSERT_TRUE (sameBits (blockOut[n].right, expected.right))
                    << describe (o, rate) << ", sample " << n;
            }
        }
}

namespace
{
// Notes the side-chain value the caller set before each of its calls.
class SideChainRecorder : public Zorv::ComponentBase<Stereo<float>>
{
public:
    // Set by the block form's callback before the component runs.
    int sideChain = -1;
    std::vector<int> seen;

    Stereo<float> process (Stereo<float> x) override
    {
        seen.push_back (sideChain);
        return x;
    }
};
} // namespace

TEST (SampleRateConverter, BlockFormHandsEachHostSampleToTheCallerFirst)
{
    for (const int choice : {1, 2, 3, 4})
    {
        SideChainRecorder component;
        SampleRateConverter converter (&component);
        configure (converter, choice, 48000.0f);
        const std::size_t count = 150; // more than one interpolated chunk
        std::vector<float> left (count, 0.25f), right (count, -0.5f);
        // Output goes in place into the left buffer and the right output is null; the callback
        // stores each host index for the component to read.
        converter.process (left.data(), right.data(), left.data(), nullptr, count,
                           [&] (std::size_t i) { component.sideChain = static_cast<int> (i); });

        const auto factor = converter.oversamplingFactor;
        ASSERT_EQ (component.seen.size(), count * factor) << "choice " << choice;
        for (std::size_t m = 0; m < component.seen.size(); ++m)
            ASSERT_EQ (component.seen[m], static_cast<int> (m / factor))
                << "choice " << choice << ", call " << m;
        // In place, right dropped: the left channel carries the level once the filters have filled.
        EXPECT_NEAR (left.back(), 0.25f, 1e-6f) << "choice " << choice;
        // The right input buffer is never written.
        EXPECT_EQ (right.back(), -0.5f) << "choice " << choice;
    }
}

//==============================================================================
namespace
{
// Noise with stretches near the float limit, which the interpolator's sums
// and its gain take past the float range, and one of +-10^30, which they
// keep far within it.
std::vector<Stereo<float>> noiseWithOverloads (std::size_t length)
{
    auto x = noise (length);
    for (std::size_t n = 100; n < 105; ++n)
        x[n] = {-3.4e38f, 3.4e38f};
    for (std::size_t n = 180; n < 260; ++n)
        x[n] = {n % 2 == 0 ? 3.39e38f : -3.39e38f, n % 3 == 0 ? 1e38f : -2e38f};
    for (std::size_t n = 300; n < 340; ++n)
        x[n] = {n % 2 == 0 ? 1e30f : -1e30f, n % 4 < 2 ? 1e30f : -1e30f};
    return x;
}

// The sub-samples the component is handed through each of the converter's
// three ways in: one host sample at a time, the block form and blocks of
// sub-samples.
std::vector<std::vector<Stereo<float>>> subSamplesByEachForm (int choice, float rate,
                                                              const std::vector<Stereo<float>>& input)
{
    std::vector<float> left, right;
    for (const auto& x : input)
    {
        left.push_back (x.left);
        right.push_back (x.right);
    }
    std::vector<float> outLeft (input.size()), outRight (input.size());

    Recorder bySample, byBlock;
    // blockForm and subBlockForm share the byBlock recorder, so its inputs are copied into seen
    // before subBlockForm runs.
    SampleRateConverter sampleForm (&bySample), blockForm (&byBlock), subBlockForm (&byBlock);
    configure (sampleForm, choice, rate);
    run (sampleForm, input);
    configure (blockForm, choice, rate);
    runInBlocks (blockForm, input, {1, 64, 37, 100});
    std::vector<std::vector<Stereo<float>>> seen{bySample.inputs, byBlock.inputs, {}};

    configure (subBlockForm, choice, rate);
    // Receives each run of n sub-samples and keeps them as pairs; the third pointer is not read.
    const auto record = [&seen] (float* l, float* r, const float*, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i)
            seen[2].push_back ({l[i], r[i]});
    };
    // Blocks of 100 host samples, the last one shorter if fewer remain.
    for (std::size_t start = 0; start < input.size(); start += 100)
    {
        const std::size_t n = std::min<std::size_t> (100, input.size() - start);
        subBlockForm.processBlocks (record, left.data() + start, right.data() + start, outLeft.data() + start,
                                    outRight.data() + start, n, nullptr);
    }
    return seen;
}
} // namespace

// A sub-sample that overflows reaches the component as 0, like a non-finite
// host sample; every other one is the textbook polyphase sum, bit for bit,
// whichever form runs the converter.
TEST (SampleRateConverter, HandsOverflowingSubSamplesOnAsZero)
{
    const auto input = noiseWithOverloads (400);
    for (const auto& o : oversamplings)
    {
        const float rate = 48000.0f;
        Recorder textbook;
        DirectFormConverter reference (
            textbook, o.factor,
            Zorv::windowMethod (22000.0f, 24 * o.factor, rate * static_cast<float> (o.factor)));
        for (const auto& x : input)
            reference.process (x);
        // Counts non-finite channels among the reference's sub-samples, proving that the overload
        // stretches really do overflow.
        std::size_t overflows = 0;
        for (const auto& y : textbook.inputs)
            overflows += (std::isfinite (y.left) ? 0 : 1) + (std::isfinite (y.right) ? 0 : 1);
        ASSERT_GT (overflows, 0u) << "the input must overflow somewhere: " << describe (o, rate);

        const auto forms = subSamplesByEachForm (o.choice, rate, input);
        for (std::size_t form = 0; form < forms.size(); ++form)
        {
            ASSERT_EQ (forms[form].size(), textbook.inputs.size()) << describe (o, rate) << ", form " << form;
            for (std::size_t m = 0; m < textbook.inputs.size(); ++m)
            {
                const auto& expected = textbook.inputs[m];
                const auto& seen = forms[form][m];
                // Where the reference overflowed, the converter must hand on +0, bit for bit;
                // everywhere else it must hand on the exact sum.
                ASSERT_TRUE (sameBits (seen.left, std::isfinite (expected.left) ? expected.left : 0.0f))
                    << describe (o, rate) << ", form " << form << ", sub-sample " << m;
                ASSERT_TRUE (sameBits (seen.right, std::isfinite (expected.right) ? expected.right : 0.0f))
                    << describe (o, rate) << ", form " << form << ", sub-sample " << m;
            }
        }
    }
}
