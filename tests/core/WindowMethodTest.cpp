#include "core/WindowMethod.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

namespace
{
using Complex = std::complex<float>;
using ComplexL = std::complex<long double>;

constexpr long double piL = 3.14159265358979323846264338327950288L;

// Runs the numpy/scipy reference script next to this file and returns the
// numbers it prints, in order.
std::vector<double> runReference (const std::string& arguments)
{
    const std::string source = __FILE__;
    const std::string script =
        source.substr (0, source.find_last_of ('/') + 1) + "window_method_reference.py";
    const std::string command = "/usr/bin/python3 '" + script + "' " + arguments;
    std::vector<double> values;
    if (FILE* pipe = popen (command.c_str(), "r"))
    {
        double value = 0.0;
        while (std::fscanf (pipe, "%lf", &value) == 1)
            values.push_back (value);
        EXPECT_EQ (pclose (pipe), 0) << command;
    }
    else
        ADD_FAILURE() << "cannot run " << command;
    return values;
}

// The signal the reference script transforms: small integers over 64, exact in float.
std::vector<Complex> testSignal (std::size_t n)
{
    std::vector<Complex> x (n);
    for (std::size_t k = 0; k < n; ++k)
        x[k] = {static_cast<float> (static_cast<int> ((k * 37 + 11) % 101) - 50) / 64.0f,
                static_cast<float> (static_cast<int> ((k * 53 + 7) % 97) - 48) / 64.0f};
    return x;
}

// The textbook DFT sum X[t] = sum over k of x[k] e^(-2 pi i t k / n), in long double.
template <typename T>
std::vector<ComplexL> naiveDft (const std::vector<T>& x)
{
    const std::size_t n = x.size();
    std::vector<ComplexL> result (n);
    for (std::size_t t = 0; t < n; ++t)
        for (std::size_t k = 0; k < n; ++k)
        {
            const long double angle = -2.0L * piL * static_cast<long double> ((t * k) % n) / n;
            result[t] += ComplexL (x[k]) * ComplexL (std::cos (angle), std::sin (angle));
        }
    return result;
}

long double norm2 (const std::vector<Complex>& x)
{
    long double sum = 0.0L;
    for (const auto& v : x)
        sum += std::norm (ComplexL (v));
    return std::sqrt (sum);
}
} // namespace

//==============================================================================
TEST (FftRadix2, TransformsUnitImpulses)
{
    struct Case
    {
        std::vector<Complex> input, expected;
    };
    const Complex i{0.0f, 1.0f};
    const std::vector<Case> cases{
        {{1, 0, 0, 0}, {1, 1, 1, 1}},
        {{0, 1, 0, 0}, {1, -i, -1, i}},
        {{0, 0, 1, 0}, {1, -1, 1, -1}},
        {{2.5f}, {2.5f}},
    };
    for (const auto& c : cases)
    {
        auto data = c.input;
        Zorv::fft_radix2 (data.data(), data.size());
        for (std::size_t k = 0; k < data.size(); ++k)
        {
            EXPECT_NEAR (data[k].real(), c.expected[k].real(), 1e-7f) << "n " << data.size() << " bin " << k;
            EXPECT_NEAR (data[k].imag(), c.expected[k].imag(), 1e-7f) << "n " << data.size() << " bin " << k;
        }
    }
}

TEST (FftRadix2, MatchesTheDftSumAndNumpyForEveryPowerOfTwoUpTo512)
{
    std::string sizes;
    for (std::size_t n = 1; n <= 512; n *= 2)
        sizes += " " + std::to_string (n);
    const auto numpy = runReference ("fft" + sizes);
    ASSERT_EQ (numpy.size(), 2 * 1023u);

    std::size_t offset = 0; // into numpy's results, two numbers per bin
    for (std::size_t n = 1; n <= 512; n *= 2)
    {
        const auto input = testSignal (n);
        auto data = input;
        Zorv::fft_radix2 (data.data(), n);

        // Norm-wise error bound of a radix-2 FFT in single precision, with margin.
        const long double log2n = std::max (1.0L, std::log2 (static_cast<long double> (n)));
        const long double tolerance = 3.0L * std::numeric_limits<float>::epsilon() * log2n * norm2 (input);

        const auto exact = naiveDft (input);
        for (std::size_t t = 0; t < n; ++t, offset += 2)
        {
            const ComplexL value (data[t]);
            EXPECT_LE (std::abs (value - exact[t]), tolerance) << "n " << n << " bin " << t;
            EXPECT_LE (std::abs (value - ComplexL (numpy[offset], numpy[offset + 1])), tolerance)
                << "n " << n << " bin " << t;
        }
    }
}

TEST (FftRadix2, LeavesOtherLengthsUnchanged)
{
    for (const std::size_t n : {0, 3, 6, 48})
    {
        const auto input = testSignal (n);
        auto data = input;
        Zorv::fft_radix2 (data.data(), n);
        EXPECT_EQ (data, input) << "n " << n;
    }
}

//==============================================================================
namespace
{
struct Design
{
    float cutoff;
    std::size_t count;
    float rate;
};

// The converter's designs (host rate x factor, 24 taps per phase) and one
// power-of-two length that takes the plain FFT path.
const std::vector<Design> designs{
    {22000.0f, 48, 96000.0f}, {22000.0f, 96, 192000.0f}, {22000.0f, 192, 384000.0f},
    {22000.0f, 48, 88200.0f}, {22000.0f, 96, 176400.0f}, {22000.0f, 192, 352800.0f},
    {22000.0f, 48, 44100.0f}, {22000.0f, 48, 192000.0f}, {22000.0f, 192, 768000.0f},
    {22000.0f, 64, 96000.0f},
};

std::string describe (const Design& d)
{
    return std::to_string (d.count) + " taps at " + std::to_string (d.rate) + " Hz";
}
} // namespace

TEST (WindowMethod, MatchesTheTextbookDesignInNumpy)
{
    std::string arguments = "window";
    std::size_t total = 0;
    for (const auto& d : designs)
    {
        arguments +=
            " " + std::to_string (d.cutoff) + " " + std::to_string (d.count) + " " + std::to_string (d.rate);
        total += d.count;
    }
    const auto reference = runReference (arguments);
    ASSERT_EQ (reference.size(), total);

    std::size_t offset = 0; // into the reference results
    for (const auto& d : designs)
    {
        const auto coefficients = Zorv::windowMethod (d.cutoff, d.count, d.rate);
        ASSERT_EQ (coefficients.size(), d.count) << describe (d);
        for (std::size_t i = 0; i < d.count; ++i, ++offset)
            EXPECT_NEAR (coefficients[i], reference[offset], 2e-7) << describe (d) << ", entry " << i;
    }
}

TEST (WindowMethod, IsCentredSymmetricWithUnityDcGain)
{
    for (const auto& d : designs)
    {
        const auto c = Zorv::windowMethod (d.cutoff, d.count, d.rate);
        const std::size_t centre = d.count / 2;
        EXPECT_EQ (c[0], 0.0f) << describe (d);
        EXPECT_EQ (std::max_element (c.begin(), c.end()) - c.begin(), static_cast<std::ptrdiff_t> (centre))
            << describe (d);
        EXPECT_NEAR (std::accumulate (c.begin(), c.end(), 0.0), 1.0, 1e-6) << describe (d);
        for (std::size_t j = 1; j < centre; ++j)
            EXPECT_NEAR (c[centre + j], c[centre - j], 1e-7f) << describe (d) << ", offset " << j;
    }
}

// Hann-windowing a frequency-sampling design convolves the even part of the
// ideal bins with (1/4, 1/2, 1/4); centring alternates the signs. So the DFT of
// the result shows which bins the design set.
TEST (WindowMethod, SetsTheIdealBinsUpToTheCutoffAndFromItsMirror)
{
    struct Case
    {
        Design design;
        std::size_t lowEnd, highStart; // bins [0, lowEnd) and [highStart, count) are 1
    };
    const std::vector<Case> cases{
        {{22000.0f, 48, 96000.0f}, 11, 37},  // 48 kHz x 2: bins 0..10 and 37..47
        {{22000.0f, 48, 88200.0f}, 12, 37},  // 44.1 kHz x 2: bins 0..11 and 37..47
        {{22000.0f, 96, 192000.0f}, 11, 85}, // 48 kHz x 4
        {{22000.0f, 48, 44100.0f}, 24, 25},  // 22.05 kHz x 2
        {{22000.0f, 48, 32000.0f}, 48, 0},   // below twice the cutoff: the ranges overlap
        {{22000.0f, 48, 8000.0f}, 48, 0},    // far below: both ranges clamped to the bins
    };
    for (const auto& c : cases)
    {
        const std::size_t n = c.design.count;
        std::vector<long double> ideal (n);
        for (std::size_t k = 0; k < n; ++k)
            ideal[k] = (k < c.lowEnd || k >= c.highStart) ? 1.0L : 0.0L;
        const auto even = [&] (std::size_t k) { return 0.5L * (ideal[k % n] + ideal[(n - k % n) % n]); };

        const auto spectrum = naiveDft (Zorv::windowMethod (c.design.cutoff, n, c.design.rate));
        for (std::size_t k = 0; k < n; ++k)
        {
            const long double sign = (k % 2 == 0) ? 1.0L : -1.0L;
            const long double expected = sign * (0.5L * even (k) + 0.25L * (even (k + n - 1) + even (k + 1)));
            EXPECT_NEAR (static_cast<double> (spectrum[k].real()), static_cast<double> (expected), 1e-5)
                << describe (c.design) << ", bin " << k;
            EXPECT_NEAR (static_cast<double> (spectrum[k].imag()), 0.0, 1e-5)
                << describe (c.design) << ", bin " << k;
        }
    }
}

TEST (WindowMethod, HandlesShortAndOverlongLengths)
{
    EXPECT_TRUE (Zorv::windowMethod (22000.0f, 0, 96000.0f).empty());
    EXPECT_EQ (Zorv::windowMethod (22000.0f, 1, 96000.0f), std::vector<float>{1.0f});
    EXPECT_EQ (Zorv::windowMethod (22000.0f, 1000, 384000.0f), Zorv::windowMethod (22000.0f, 192, 384000.0f));
}

// Rates no host sends must still give finite taps from bins that exist; where
// every bin is set the design is a unit impulse at the centre.
TEST (WindowMethod, StaysFiniteForDegenerateRates)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float rate;
        bool everyBinSet;
    };
    const std::vector<Case> cases{{0.0f, true},   {nan, true},        {inf, true},
                                  {1e-30f, true}, {-48000.0f, false}, {-inf, false}};
    for (const auto& c : cases)
        for (const std::size_t count : {48, 64, 96, 192})
        {
            const auto taps = Zorv::windowMethod (22000.0f, count, c.rate);
            ASSERT_EQ (taps.size(), count);
            for (std::size_t i = 0; i < count; ++i)
            {
                EXPECT_TRUE (std::isfinite (taps[i])) << "rate " << c.rate << ", entry " << i;
                if (c.everyBinSet)
                {
                    EXPECT_NEAR (taps[i], i == count / 2 ? 1.0f : 0.0f, 1e-6f)
                        << "rate " << c.rate << ", entry " << i;
                }
            }
        }
}
