#pragma once

// Frequency responses of the filters, measured from their impulse responses and
// compared with scipy's (filter_reference.py next to this file).

#include "core/Sample.h"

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
    std::string command = "/usr/bin/python3 '" + source.substr (0, source.find_last_of ('/') + 1)
                          + "filter_reference.py'";
    for (const auto& c : cases)
        command += " '" + c + "'";
    std::vector<Response> values;
    if (FILE* pipe = popen (command.c_str (), "r"))
    {
        double re = 0.0, im = 0.0;
        while (std::fscanf (pipe, "%lf %lf", &re, &im) == 2)
            values.emplace_back (re, im);
        EXPECT_EQ (pclose (pipe), 0) << command;
    }
    else
        ADD_FAILURE () << "cannot run " << command;
    return values;
}

// Comma-separated numbers with enough digits to carry a float exactly.
template <typename... T>
std::string numbers (T... values)
{
    std::ostringstream s;
    s.precision (9);
    const char* separator = "";
    ((s << separator << values, separator = ","), ...);
    return s.str ();
}

inline std::string frequencyList (const std::vector<double>& freqs)
{
    std::ostringstream s;
    s.precision (17);
    for (std::size_t i = 0; i < freqs.size (); ++i)
        s << (i ? "," : "") << freqs[i];
    return s.str ();
}

// Impulse response of a stereo filter, run until it has decayed below 1e-10 of
// its peak over the last 4096 samples (or maxLength samples). The right channel
// is fed -0.5 times the impulse and must answer with exactly -0.5 times the left
// (down to where the responses become subnormal and halving rounds).
template <typename Filter>
std::vector<float> stereoImpulseResponse (Filter& filter, std::size_t maxLength = 1 << 21)
{
    std::vector<float> h;
    float peak = 0.0f, recent = 0.0f;
    for (std::size_t n = 0; n < maxLength; ++n)
    {
        const float x = n == 0 ? 1.0f : 0.0f;
        const Stereo<float> y = filter.process ({x, -0.5f * x});
        if (std::fabs (y.left) > 1e-30f && y.right != -0.5f * y.left)
        {
            ADD_FAILURE () << "channels differ at sample " << n << ": " << y.left << ", " << y.right;
            break;
        }
        h.push_back (y.left);
        peak = std::max (peak, std::fabs (y.left));
        recent = n % 4096 == 0 ? std::fabs (y.left) : std::max (recent, std::fabs (y.left));
        if (n % 4096 == 4095 && recent <= 1e-10f * peak)
            break;
    }
    return h;
}

// The discrete-time Fourier transform of h at freq.
inline Response responseAt (const std::vector<float>& h, double freq, double rate)
{
    const double w = 2.0 * 3.14159265358979323846 * freq / rate;
    Response sum = 0.0;
    for (std::size_t n = 0; n < h.size (); ++n)
        sum += static_cast<double> (h[n]) * std::polar (1.0, -w * static_cast<double> (n));
    return sum;
}

// Within 0.01 dB in magnitude (and 0.00115 rad in phase), or below -80 dB where
// the reference has a zero.
inline ::testing::AssertionResult closeResponse (Response measured, Response expected)
{
    const double error = std::abs (measured - expected);
    if (error <= 1.15e-3 * std::abs (expected) + 1e-4)
        return ::testing::AssertionSuccess ();
    return ::testing::AssertionFailure ()
           << "measured " << measured << " (" << 20.0 * std::log10 (std::abs (measured)) << " dB), scipy "
           << expected << " (" << 20.0 * std::log10 (std::abs (expected)) << " dB)";
}
} // namespace Zorv::Test
