#pragma once

// Frequency responses of the filters, measured with sine waves and compared with
// scipy's (filter_reference.py next to this file).

#include "basics/Sample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace Zorv::Test
{
using Response = std::complex<double>;

// The responses scipy computes for each case, in order (see filter_reference.py).
inline std::vector<Response> filterReference (const std::vector<std::string>& cases)
{
    const std::string source = __FILE__;
    std::string command =
        "/usr/bin/python3 '" + source.substr (0, source.find_last_of ('/') + 1) + "filter_reference.py'";
    for (const auto& c : cases)
        command += " '" + c + "'";
    std::vector<Response> values;
    if (FILE* pipe = popen (command.c_str(), "r"))
    {
        double re = 0.0, im = 0.0;
        while (std::fscanf (pipe, "%lf %lf", &re, &im) == 2)
            values.emplace_back (re, im);
        EXPECT_EQ (pclose (pipe), 0) << command;
    }
    else
        ADD_FAILURE() << "cannot run " << command;
    return values;
}

// x through second-order sections {b0, b1, b2, a1, a2} (a0 = 1) in series,
// by scipy's sosfilt in double (sosfilt_reference.py next to this file).
template <typename Sections>
std::vector<double> sosfiltReference (const Sections& sections, const std::vector<float>& x)
{
    const std::string source = __FILE__;
    const std::string input = ::testing::TempDir() + "sosfilt_input.txt";
    if (FILE* file = std::fopen (input.c_str(), "w"))
    {
        std::fprintf (file, "%zu\n", sections.size());
        for (const auto& s : sections)
            for (double c : s)
                std::fprintf (file, "%.17g\n", c);
        for (float v : x)
            std::fprintf (file, "%.9g\n", static_cast<double> (v));
        std::fclose (file);
    }
    const std::string command = "/usr/bin/python3 '" + source.substr (0, source.find_last_of ('/') + 1) +
                                "sosfilt_reference.py' < '" + input + "'";
    std::vector<double> values;
    if (FILE* pipe = popen (command.c_str(), "r"))
    {
        double y = 0.0;
        while (std::fscanf (pipe, "%lf", &y) == 1)
            values.push_back (y);
        EXPECT_EQ (pclose (pipe), 0) << command;
    }
    else
        ADD_FAILURE() << "cannot run " << command;
    return values;
}

// One unit in the last place of x rounded to float.
inline double floatUlp (double x)
{
    const float f = static_cast<float> (std::fabs (x));
    return static_cast<double> (std::nextafter (f, INFINITY)) - static_cast<double> (f);
}

// Comma-separated numbers with enough digits to carry a float exactly.
template <typename... T>
std::string numbers (T... values)
{
    std::ostringstream s;
    s.precision (9);
    const char* separator = "";
    ((s << separator << values, separator = ","), ...);
    return s.str();
}

inline std::string frequencyList (const std::vector<double>& freqs)
{
    std::ostringstream s;
    s.precision (17);
    for (std::size_t i = 0; i < freqs.size(); ++i)
        s << (i ? "," : "") << freqs[i];
    return s.str();
}

// Frequency response of a stereo filter at freq, measured with a complex
// exponential: the left channel is fed cos(w n), the right sin(w n), so that once
// the start has died away (settle samples) left + i right = H e^(i w n). Averaged
// over the next 16384 samples; both channels must run the same filter, which
// keeps every single sample of the product within 0.1 % (plus the rounding
// noise) of the average. The exponential advances by one multiplication per
// sample and is recomputed every 1024 samples, before its rounding can build up.
template <typename Filter>
Response sineResponse (Filter& filter, double freq, double rate, std::size_t settle, double noise = 1e-4)
{
    const double w = 2.0 * 3.14159265358979323846 * freq / rate;
    const Response step = std::polar (1.0, w);
    const std::size_t average = 16384;
    std::vector<Response> products;
    products.reserve (average);
    Response e = 1.0;
    for (std::size_t n = 0; n < settle + average; ++n, e *= step)
    {
        if (n % 1024 == 0)
            e = std::polar (1.0, w * static_cast<double> (n));
        const Stereo<float> y =
            filter.process ({static_cast<float> (e.real()), static_cast<float> (e.imag())});
        if (n >= settle)
            products.push_back (Response (y.left, y.right) * std::conj (e));
    }
    Response sum = 0.0;
    for (const auto& p : products)
        sum += p;
    const Response h = sum / static_cast<double> (average);
    double spread = 0.0;
    for (const auto& p : products)
        spread = std::max (spread, std::abs (p - h));
    EXPECT_LE (spread, 1e-3 * std::abs (h) + noise) << "the channels differ at " << freq << " Hz";
    return h;
}

// The rates above the audio rates that the framework runs filters at: 48, 96
// and 192 kHz with 8x oversampling.
inline const std::vector<float> oversampledRates{384000.0f, 768000.0f, 1536000.0f};

// Samples after which the start of a response has died away below 1e-6: 14 time
// constants of the slowest pole, at poleFreq with quality poleQ (a time constant
// of 2 poleQ / w samples; a real pole counts as poleQ 0.5).
inline std::size_t settleSamples (double poleFreq, double poleQ, double rate)
{
    const double w = 2.0 * 3.14159265358979323846 * poleFreq / rate;
    return static_cast<std::size_t> (28.0 * std::max (poleQ, 0.5) / w);
}

// DC gain in dB of a stereo filter, measured as it is heard: a DC level on both
// channels until the start has died away, then the largest output over 65536
// samples. 0.1, unlike 1, rounds in every product, as programme DC does.
template <typename Filter>
double dcGainDb (Filter& filter, std::size_t settle)
{
    const float level = 0.1f;
    for (std::size_t n = 0; n < settle; ++n)
        filter.process ({level, level});
    double peak = 0.0;
    for (int n = 0; n < 65536; ++n)
    {
        const Stereo<float> y = filter.process ({level, level});
        peak = std::max (
            {peak, std::fabs (static_cast<double> (y.left)), std::fabs (static_cast<double> (y.right))});
    }
    return 20.0 * std::log10 (peak / level);
}

// Within 0.01 dB in magnitude and 0.00115 rad in phase, or within 1e-4 (-80 dB)
// near the reference's zeros.
inline ::testing::AssertionResult closeResponse (Response measured, Response expected)
{
    const double error = std::abs (measured - expected);
    if (error <= 1.15e-3 * std::abs (expected) + 1e-4)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "measured " << measured << " (" << 20.0 * std::log10 (std::abs (measured)) << " dB), scipy "
           << expected << " (" << 20.0 * std::log10 (std::abs (expected)) << " dB)";
}
} // namespace Zorv::Test
