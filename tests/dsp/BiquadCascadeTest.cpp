#include "dsp/BiquadCascade.h"

#include "basics/Math.h"
#include "dsp/Biquad.h"

#include "FilterReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace Zorv;
using Biquad::Settings;
using Biquad::Shape;

template <std::size_t N>
struct Chain
{
    float rate;
    std::array<Settings, N> settings;
};

template <std::size_t N>
std::string cascadeCase (const Chain<N>& c, const std::vector<double>& freqs)
{
    std::string s = "cascade:" + Zorv::Test::numbers (c.rate);
    for (const auto& x : c.settings)
        s += ";" + Zorv::Test::numbers (static_cast<int> (x.shape), x.freq, x.q, x.gainDb);
    return s + "@" + Zorv::Test::frequencyList (freqs);
}

template <std::size_t N>
std::size_t audioRateSettle (const Chain<N>& c)
{
    return static_cast<std::size_t> (c.rate * 0.15f);
}

// The slowest section's settling; 2 q covers the slower poles of bells and
// shelves within +-12 dB.
template <std::size_t N>
std::size_t slowestSectionSettle (const Chain<N>& c)
{
    std::size_t settle = 0;
    for (const auto& s : c.settings)
        settle = std::max (settle, Zorv::Test::settleSamples (s.freq, 2.0 * s.q, c.rate));
    return settle;
}

template <std::size_t N, typename Settle>
void expectMatchesScipy (const std::vector<Chain<N>>& chains, const std::vector<double>& freqs, Settle settle)
{
    std::vector<std::string> cases;
    for (const auto& c : chains)
        cases.push_back (cascadeCase (c, freqs));
    const auto expected = Zorv::Test::filterReference (cases);
    ASSERT_EQ (expected.size(), chains.size() * freqs.size());
    for (std::size_t i = 0; i < chains.size(); ++i)
    {
        Biquad::Cascade<N> cascade;
        cascade.settings = chains[i].settings;
        cascade.reset (chains[i].rate);
        for (std::size_t j = 0; j < freqs.size(); ++j)
            EXPECT_TRUE (Zorv::Test::closeResponse (
                Zorv::Test::sineResponse (cascade, freqs[j], chains[i].rate, settle (chains[i])),
                expected[i * freqs.size() + j]))
                << cases[i] << ", at " << freqs[j] << " Hz";
    }
}

template <std::size_t N>
void expectMatchesScipy (const std::vector<Chain<N>>& chains)
{
    expectMatchesScipy (chains, {50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 3000.0, 5000.0, 12000.0, 20000.0},
                        audioRateSettle<N>);
}

TEST (BiquadCascade, MatchesTheSectionProductsOfScipy)
{
    const std::array<Settings, 8> equaliser{{{Shape::LowShelf, 300.0f, 4.0f, 0.707f},
                                             {Shape::Bell, 700.0f, -3.0f, 1.4f},
                                             {Shape::Bell, 2000.0f, 5.0f, 0.9f},
                                             {Shape::HighShelf, 12000.0f, -6.0f, 0.707f},
                                             {Shape::HighPass, 150.0f, 0.0f, 2.0f},
                                             {Shape::HighPass, 150.0f, 0.0f, 0.707f},
                                             {Shape::LowPass, 15000.0f, 0.0f, 0.707f},
                                             {Shape::LowPass, 15000.0f, 0.0f, 0.707f}}};
    expectMatchesScipy<8> ({{48000.0f, equaliser}, {96000.0f, equaliser}});
    expectMatchesScipy<4> ({
        {44100.0f,
         {{{Shape::HighPass, 200.0f, 0.0f, 0.54f},
           {Shape::HighPass, 200.0f, 0.0f, 1.31f},
           {Shape::LowPass, 5000.0f, 0.0f, 0.54f},
           {Shape::LowPass, 5000.0f, 0.0f, 1.31f}}}},
        {48000.0f,
         {{{Shape::Notch, 1000.0f, 0.0f, 0.707f},
           {Shape::Off, 3000.0f, 9.0f, 0.5f},
           {Shape::BandPass, 500.0f, 0.0f, 2.0f},
           {Shape::AllPass, 3000.0f, 0.0f, 0.8f}}}},
        // b0 = 1 - alpha = 0: an all-pass at a quarter of the rate with q 0.5.
        {48000.0f,
         {{{Shape::AllPass, 12000.0f, 0.0f, 0.5f},
           {Shape::Bell, 5000.0f, 6.0f, 1.0f},
           {Shape::Off, 1000.0f, 0.0f, 0.707f},
           {Shape::Off, 1000.0f, 0.0f, 0.707f}}}},
    });
}

// Sections at 20 and 40 Hz at the oversampled rates: a fourth-order high-pass
// with a low shelf and a bell, and a fourth-order low-pass with a high shelf and
// a notch.
TEST (BiquadCascade, MatchesScipyAt20And40HzAtTheOversampledRates)
{
    std::vector<Chain<4>> chains;
    for (float rate : Zorv::Test::oversampledRates)
    {
        chains.push_back ({rate,
                           {{{Shape::HighPass, 20.0f, 0.0f, 0.54f},
                             {Shape::HighPass, 20.0f, 0.0f, 1.31f},
                             {Shape::LowShelf, 40.0f, 6.0f, 0.707f},
                             {Shape::Bell, 40.0f, -9.0f, 2.0f}}}});
        chains.push_back ({rate,
                           {{{Shape::LowPass, 40.0f, 0.0f, 0.54f},
                             {Shape::LowPass, 40.0f, 0.0f, 1.31f},
                             {Shape::HighShelf, 20.0f, -6.0f, 0.707f},
                             {Shape::Notch, 20.0f, 0.0f, 0.707f}}}});
    }
    expectMatchesScipy (chains, {0.0, 5.0, 20.0, 40.0, 80.0, 1000.0, 10000.0}, slowestSectionSettle<4>);
}

TEST (BiquadCascade, FourthOrderHighPassesBlockDcAtEveryRate)
{
    std::vector<float> rates{44100.0f, 48000.0f, 96000.0f, 192000.0f};
    rates.insert (rates.end(), Zorv::Test::oversampledRates.begin(), Zorv::Test::oversampledRates.end());
    for (float rate : rates)
        for (float freq : {20.0f, 40.0f})
        {
            Biquad::Cascade<4> cascade;
            cascade.settings = {{{Shape::HighPass, freq, 0.0f, 0.54f},
                                 {Shape::HighPass, freq, 0.0f, 1.31f},
                                 {Shape::Off},
                                 {Shape::Off}}};
            cascade.reset (rate);
            EXPECT_LT (Zorv::Test::dcGainDb (cascade, 2 * Zorv::Test::settleSamples (freq, 1.31, rate)),
                       -100.0)
                << Zorv::Test::numbers (rate, freq);
        }
}

// Runs samples through sections in double, rounding to float only at the end
// of the cascade: the outputs are those of scipy's sosfilt in double (with the
// cascade's own coefficients), rounded, within one unit in the last place.
TEST (BiquadCascade, RoundsOnlyItsOutputAgainstSosfilt)
{
    const std::array<Settings, 8> equaliser{{{Shape::LowShelf, 100.0f, 12.0f, 0.707f},
                                             {Shape::Bell, 200.0f, -12.0f, 4.0f},
                                             {Shape::Bell, 2000.0f, 15.0f, 8.0f},
                                             {Shape::HighShelf, 12000.0f, -9.0f, 0.707f},
                                             {Shape::HighPass, 40.0f, 0.0f, 2.0f},
                                             {Shape::HighPass, 40.0f, 0.0f, 0.707f},
                                             {Shape::LowPass, 16000.0f, 0.0f, 4.0f},
                                             {Shape::LowPass, 16000.0f, 0.0f, 0.707f}}};
    for (float rate : {48000.0f, 384000.0f})
    {
        Biquad::Cascade<8> cascade;
        cascade.settings = equaliser;
        cascade.reset (rate);
        std::mt19937 rng (3);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        std::vector<float> left (4096), right (left.size());
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            left[i] = noise (rng);
            right[i] = noise (rng);
        }
        const auto expectedLeft = Zorv::Test::sosfiltReference (cascade.coeffs, left);
        const auto expectedRight = Zorv::Test::sosfiltReference (cascade.coeffs, right);
        ASSERT_EQ (expectedLeft.size(), left.size());
        ASSERT_EQ (expectedRight.size(), right.size());
        // Beyond the output's last place, what is left is the two forms' own
        // rounding in double, which the low sections amplify at high rates.
        double excess = 0.0;
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            const Stereo<float> y = cascade.process ({left[i], right[i]});
            excess = std::max (
                {excess, std::fabs (y.left - expectedLeft[i]) - Zorv::Test::floatUlp (expectedLeft[i]),
                 std::fabs (y.right - expectedRight[i]) - Zorv::Test::floatUlp (expectedRight[i])});
        }
        EXPECT_LE (excess, 1e-8) << rate << " Hz";
    }
}

// The histories one section hands to the next are those the same sections
// would hold as separate bands, also across coefficient changes and resets,
// which recompute every section and keep the histories: the outputs are those
// of the bands' coefficients run as separate direct forms in long double,
// within 1e-6 of the larger of the output and full scale. (The bands
// themselves round each output to float, which the high gains of the later
// bands amplify to a few 1e-3.) Sections 2 and 5 pass their input ("Off" and
// a shape outside the list) throughout.
TEST (BiquadCascade, FollowsItsSectionsRunApartInLongDouble)
{
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f), unit (0.0f, 1.0f);
    const auto randomSettings = [&] (std::size_t k)
    {
        const auto shape = k == 2   ? Shape::Off
                           : k == 5 ? static_cast<Shape> (-1)
                                    : static_cast<Shape> (static_cast<int> (unit (rng) * 7.999f)); // 0 .. 7
        return Settings{shape, 20.0f * std::pow (1000.0f, unit (rng)), 40.0f * unit (rng) - 20.0f,
                        0.5f + 9.5f * unit (rng)};
    };
    Biquad::Cascade<8> cascade;
    std::array<Biquad::EqBandStereo, 8> bands;
    std::array<std::array<long double, 4>, 8> left{}, right{}; // per band x1, x2, y1, y2
    const auto run = [&bands] (std::array<std::array<long double, 4>, 8>& h, float in)
    {
        long double v = in;
        for (std::size_t k = 0; k < 8; ++k)
        {
            const auto& c = bands[k].coeffs;
            auto& s = h[k];
            const long double y = c[0] * v + c[1] * s[0] + c[2] * s[1] - c[3] * s[2] - c[4] * s[3];
            s = {v, s[0], y, s[2]};
            v = y;
        }
        return v;
    };
    const auto close = [] (float y, long double expected)
    { return std::fabs (y - expected) <= 1e-6L * std::max (1.0L, std::fabs (expected)); };
    float rate = 48000.0f;
    cascade.reset (rate);
    for (int block = 0; block < 20; ++block)
    {
        for (std::size_t k = 0; k < 8; ++k)
            bands[k].settings = cascade.settings[k] = randomSettings (k);
        if (block % 5 == 4)
        {
            rate = rate == 48000.0f ? 96000.0f : 48000.0f;
            cascade.reset (rate);
        }
        else
            cascade.update();
        for (auto& band : bands)
        {
            band.sampleRate = rate;
            band.update();
        }
        for (int n = 0; n < 500; ++n)
        {
            const Stereo<float> x{noise (rng), noise (rng)};
            const long double l = run (left, x.left), r = run (right, x.right);
            const Stereo<float> y = cascade.process (x);
            ASSERT_TRUE (close (y.left, l) && close (y.right, r))
                << "block " << block << ", sample " << n << ": " << y.left << " " << y.right << " against "
                << static_cast<double> (l) << " " << static_cast<double> (r);
        }
    }

    // One peaking band among Off sections is that band, up to the last place
    // of its output: the same terms in double, summed in another order.
    Biquad::Cascade<4> one;
    for (auto& s : one.settings)
        s.shape = Shape::Off;
    one.settings[2] = {Shape::Bell, 1000.0f, 6.0f, 0.707f};
    one.reset (48000.0f);
    Biquad::EqBandStereo band;
    band.settings = one.settings[2];
    band.reset (48000.0f);
    for (int n = 0; n < 1000; ++n)
    {
        const Stereo<float> x{noise (rng), noise (rng)};
        const Stereo<float> expected = band.process (x);
        const Stereo<float> y = one.process (x);
        ASSERT_LE (std::fabs (y.left - expected.left), Zorv::Test::floatUlp (expected.left)) << n;
        ASSERT_LE (std::fabs (y.right - expected.right), Zorv::Test::floatUlp (expected.right)) << n;
    }
}

TEST (BiquadCascade, PassesTheSignalUnchangedWhileEverySectionIsOff)
{
    Biquad::Cascade<8> constructed, off;
    for (auto& s : off.settings)
        s = {Shape::Off, 500.0f, 12.0f, 3.0f};
    off.reset (48000.0f);
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (int n = 0; n < 1000; ++n)
    {
        const Stereo<float> x{noise (rng), noise (rng)};
        for (auto* cascade : {&constructed, &off})
        {
            const Stereo<float> y = cascade->process (x);
            ASSERT_EQ (y.left, x.left) << n;
            ASSERT_EQ (y.right, x.right) << n;
        }
    }
}

// A settled 20 Hz low-pass jumping to 20 kHz (a knob moved, a state restored):
// the histories hold the signal at its own level, so the output moves from the
// old steady state to the new one without a burst, and settles where a cascade
// built with the new settings does.
TEST (BiquadCascade, KeepsItsLevelWhenTheCoefficientsJump)
{
    const struct
    {
        float rate;
        std::size_t sections;
        float from, to;
    } jumps[] = {
        {48000.0f, 1, 20.0f, 20000.0f},   {48000.0f, 2, 20.0f, 20000.0f},   {48000.0f, 4, 20.0f, 20000.0f},
        {48000.0f, 4, 20000.0f, 20.0f},   {1536000.0f, 2, 20.0f, 20000.0f}, {1536000.0f, 4, 20.0f, 20000.0f},
        {1536000.0f, 4, 20000.0f, 20.0f},
    };
    for (const auto& j : jumps)
    {
        Biquad::Cascade<4> cascade, fresh;
        for (std::size_t k = 0; k < 4; ++k)
        {
            cascade.settings[k] = {k < j.sections ? Shape::LowPass : Shape::Off, j.from, 0.0f, 0.707f};
            fresh.settings[k] = {k < j.sections ? Shape::LowPass : Shape::Off, j.to, 0.0f, 0.707f};
        }
        cascade.reset (j.rate);
        fresh.reset (j.rate);
        const int settle = static_cast<int> (j.rate * 0.5f);
        float before = 0.0f;
        for (int n = 0; n < settle; ++n)
            before = cascade.process ({1.0f, 1.0f}).left;
        for (auto& s : cascade.settings)
            s.freq = j.to;
        cascade.update();
        float peak = 0.0f, after = 0.0f, steady = 0.0f;
        for (int n = 0; n < settle; ++n)
        {
            after = cascade.process ({1.0f, 1.0f}).left;
            steady = fresh.process ({1.0f, 1.0f}).left;
            peak = std::max (peak, std::fabs (after));
        }
        const auto what = Zorv::Test::numbers (j.rate, j.sections, j.from, j.to);
        EXPECT_LT (peak, 1.1f * std::max (before, steady)) << what;
        EXPECT_NEAR (after, steady, 1e-3f * steady) << what;
    }
}

// Where the b0-normalised form divides by zero or underflows: an all-pass with
// b0 = 0, a low-pass at 0 Hz, a high-pass at Nyquist, six low-passes at 20 Hz
// at 1.536 MHz (their b0 multiply to below the float range).
TEST (BiquadCascade, StaysFiniteWhereB0VanishesOrUnderflows)
{
    const struct
    {
        float rate;
        Settings section;
        std::size_t count;
    } cases[] = {
        {48000.0f, {Shape::AllPass, 12000.0f, 0.0f, 0.5f}, 1},
        {48000.0f, {Shape::LowPass, 0.0f, 0.0f, 0.707f}, 2},
        {48000.0f, {Shape::HighPass, 24000.0f, 0.0f, 0.707f}, 2},
        {1536000.0f, {Shape::LowPass, 20.0f, 0.0f, 0.707f}, 6},
    };
    std::mt19937 rng (9);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (const auto& c : cases)
    {
        Biquad::Cascade<8> cascade;
        for (std::size_t k = 0; k < 8; ++k)
            cascade.settings[k] = k < c.count ? c.section : Settings{Shape::Off};
        cascade.reset (c.rate);
        for (int n = 0; n < 200000; ++n)
        {
            const Stereo<float> y = cascade.process ({noise (rng), 1.0f});
            ASSERT_TRUE (std::isfinite (y.left) && std::isfinite (y.right) && std::fabs (y.left) < 100.0f)
                << "shape " << static_cast<int> (c.section.shape) << " at " << c.section.freq
                << " Hz, sample " << n;
        }
    }
}
} // namespace

namespace CascadeBlockForm
{
enum class Form
{
    scalars,
    lanes
};

template <std::size_t N>
void runBlock (Form form, Biquad::Cascade<N>& cascade, float* left, float* right, std::size_t n)
{
    if (form == Form::lanes)
        cascade.processBlock (left, right, n);
    else
        cascade.processBlockInScalars (left, right, n);
}

std::vector<Form> forms()
{
    std::vector<Form> f{Form::scalars};
#if defined(ZORV_STEREO_LANES)
    if (Lanes::available())
        f.push_back (Form::lanes);
#endif
    return f;
}

bool sameBits (float a, float b)
{
    return Math::detail::bitsOf (a) == Math::detail::bitsOf (b) || (std::isnan (a) && std::isnan (b));
}

// Stretches that each start from cleared histories: noise at full scale and
// far below it, silence, and noise with a burst far above full scale, samples
// at the float limit or one non-finite sample in its middle.
struct Stretch
{
    const char* what;
    float level, special;
};
const float inf = std::numeric_limits<float>::infinity();
const Stretch stretches[] = {
    {"noise", 1.0f, 0.5f},
    {"noise at 1e-30", 1e-30f, 1e-30f},
    {"silence", 0.0f, 0.0f},
    {"a burst at 1e30", 1.0f, 1e30f},
    {"the float limit", 1.0f, 3.4e38f},
    {"NaN", 1.0f, std::nanf ("")},
    {"infinity", 1.0f, inf},
    {"minus infinity", 1.0f, -inf},
};

// Block lengths around the counts of sections and far beyond.
const std::size_t blockLengths[] = {1, 512, 2, 3, 7, 8, 9, 5, 15, 16, 17, 4, 6, 64, 333, 1, 511};

// The block form of every count of running sections against the same
// cascade fed sample by sample, bit for bit, in each form. Halfway through
// every stretch the settings move on to the next case's, which changes the
// count of running sections with the histories as they are.
template <std::size_t N>
void expectBlocksGiveThePerSampleBits (const std::vector<std::array<Settings, N>>& cases)
{
    constexpr std::size_t length = 3000;
    std::mt19937 rng (17);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (const Form form : forms())
        for (std::size_t c = 0; c < cases.size(); ++c)
        {
            Biquad::Cascade<N> block, perSample;
            block.settings = perSample.settings = cases[c];
            block.reset (48000.0f);
            perSample.reset (48000.0f);
            std::size_t lengthIndex = c;
            for (const auto& s : stretches)
            {
                block.clearHistory();
                perSample.clearHistory();
                std::vector<float> left (length), right (length);
                for (std::size_t i = 0; i < length; ++i)
                {
                    left[i] = s.level * noise (rng);
                    right[i] = s.level * noise (rng);
                }
                for (std::size_t i = length / 3; i < length / 3 + 3; ++i)
                    left[i] = right[length - i] = s.special;
                std::vector<float> outLeft = left, outRight = right;
                bool switched = false;
                for (std::size_t start = 0; start < length;)
                {
                    if (start >= length / 2 && !switched)
                    {
                        for (auto* cascade : {&block, &perSample})
                        {
                            cascade->settings = cases[(c + 1) % cases.size()];
                            cascade->update();
                        }
                        switched = true;
                    }
                    const std::size_t n =
                        std::min (blockLengths[lengthIndex++ % std::size (blockLengths)], length - start);
                    runBlock (form, block, &outLeft[start], &outRight[start], n);
                    for (std::size_t i = start; i < start + n; ++i)
                    {
                        float l = left[i], r = right[i];
                        runBlock (form, perSample, &l, &r, 1);
                        ASSERT_TRUE (sameBits (outLeft[i], l) && sameBits (outRight[i], r))
                            << (form == Form::lanes ? "lanes" : "scalars") << ", case " << c << ", " << s.what
                            << ", sample " << i << ", block of " << n << ": " << outLeft[i] << " "
                            << outRight[i] << " against " << l << " " << r;
                    }
                    start += n;
                }
            }
        }
}

std::array<Settings, 8> equaliserWith (std::initializer_list<std::size_t> off)
{
    std::array<Settings, 8> s{{{Shape::LowShelf, 100.0f, 12.0f, 0.707f},
                               {Shape::Bell, 200.0f, -12.0f, 4.0f},
                               {Shape::Bell, 2000.0f, 15.0f, 8.0f},
                               {Shape::HighShelf, 12000.0f, -9.0f, 0.707f},
                               {Shape::HighPass, 40.0f, 0.0f, 2.0f},
                               {Shape::HighPass, 40.0f, 0.0f, 0.707f},
                               {Shape::LowPass, 16000.0f, 0.0f, 4.0f},
                               {Shape::AllPass, 12000.0f, 0.0f, 0.5f}}}; // b0 = 0
    for (const auto k : off)
        s[k].shape = Shape::Off;
    return s;
}
} // namespace CascadeBlockForm

TEST (BiquadCascadeBlockForm, GivesThePerSampleBitsForEveryCountOfRunningSections)
{
    using CascadeBlockForm::equaliserWith;
    CascadeBlockForm::expectBlocksGiveThePerSampleBits<8> ({
        equaliserWith ({}),
        equaliserWith ({0, 3, 7}),
        equaliserWith ({1, 2, 3, 4, 5, 6, 7}),
        equaliserWith ({0, 1, 2, 3, 4, 5}),
        equaliserWith ({2, 4, 6, 7, 0}),
        equaliserWith ({5}),
        equaliserWith ({0, 1, 2, 3, 4, 5, 6, 7}),
        equaliserWith ({0, 2, 4, 6}),
        equaliserWith ({7}),
        equaliserWith ({1, 6}),
    });
    CascadeBlockForm::expectBlocksGiveThePerSampleBits<4> ({
        {{{Shape::HighPass, 80.0f, 0.0f, 0.54f},
          {Shape::HighPass, 80.0f, 0.0f, 1.31f},
          {Shape::LowPass, 12000.0f, 0.0f, 0.54f},
          {Shape::LowPass, 12000.0f, 0.0f, 1.31f}}},
        {{{Shape::Off},
          {Shape::HighPass, 80.0f, 0.0f, 1.31f},
          {Shape::Off},
          {Shape::LowPass, 12000.0f, 0.0f, 0.54f}}},
        {{{Shape::Bell, 3000.0f, 9.0f, 10.0f},
          {Shape::Off},
          {Shape::Notch, 1000.0f, 0.0f, 0.707f},
          {Shape::LowPass, 12000.0f, 0.0f, 0.54f}}},
    });
}
