/*
 * Measures a bundle's frequency response from its rendered impulse response, builds the stage
 * strings for the Python chain reference, runs that reference and compares the two. measure
 * renders an impulse, takes spectrum of each channel and requires the channels to agree. When the
 * bundle reports latency, it also divides out the response of a second render made with the
 * transparent settings. reference packs the rate, the stages and the frequencies into one shell
 * command, whose output PythonReference parses into complex values.
 */
#include "FilterChainHost.h"
#include "PythonReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace FilterChainHost
{
namespace
{
std::string joined (const std::vector<double>& values)
{
    std::ostringstream s;
    // 17 significant digits let each double reach the reference script unrounded.
    s.precision (17);
    for (size_t i = 0; i < values.size(); ++i)
        s << (i ? "," : "") << values[i];
    return s.str();
}
} // namespace

std::vector<Response> spectrum (const float* y, int length, double rate, const std::vector<double>& freqs,
                                double height)
{
    std::vector<Response> h;
    for (const double f : freqs)
    {
        Response sum = 0.0;
        for (int n = 0; n < length; ++n)
            sum += double (y[n]) * std::polar (1.0, -2.0 * M_PI * std::fmod (f * n / rate, 1.0));
        // Dividing by the impulse height gives the gain per unit of input.
        h.push_back (sum / height);
    }
    return h;
}

std::string section (int shape, double freq, double gainDb, double q)
{
    return "bq:" + joined ({double (shape), freq, gainDb, q});
}

std::string onePole (const std::string& kind, double cutoff)
{
    return "op:" + kind + "," + joined ({cutoff});
}

std::string butterworth (const std::string& type, int order, double freq)
{
    return "butter:" + type + "," + std::to_string (order) + "," + joined ({freq});
}

std::vector<Response> reference (double rate, const std::vector<std::string>& chain,
                                 const std::vector<double>& freqs)
{
    std::ostringstream command;
    command.precision (17);
    // The whole argument is one single-quoted string "rate|stage;stage;…|f1,f2,…", for example
    // '48000|bq:0,1000,6,1;|100,1000'.
    command << "/usr/bin/python3 '" << CHAIN_REFERENCE << "' '" << rate << "|";
    for (const auto& stage : chain)
        command << stage << ";";
    command << "|" << joined (freqs) << "'";
    const auto values = PythonReference::complexes (command.str());
    EXPECT_EQ (values.size(), freqs.size()) << command.str();
    return values;
}

std::vector<Response> measure (const char* bundle, const Options& options, const Settings& transparent,
                               const std::vector<double>& freqs, double seconds)
{
    const double height = 0.5;
    const int length = int (seconds * options.sampleRate);
    const auto impulse = makeAudio (2, length, options.sampleRate,
                                    [=] (int, int i) { return i == 0 ? float (height) : 0.0f; });
    const auto out = render (bundle, impulse, options);
    if (out.audio.samples.getNumSamples() != length)
    {
        ADD_FAILURE() << "rendered " << out.audio.samples.getNumSamples() << " of " << length << " samples";
        return {};
    }
    std::vector<Response> h;
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto hc =
            spectrum (out.audio.samples.getReadPointer (channel), length, options.sampleRate, freqs, height);
        if (channel == 0)
            h = hc;
        else
            for (size_t i = 0; i < freqs.size(); ++i)
                EXPECT_EQ (hc[i], h[i]) << "the channels differ at " << freqs[i] << " Hz";
    }

    // With no reported latency, the measured response is returned as it is; otherwise the
    // converters' response is taken out below.
    if (out.latency == 0)
        return h;
    Options plain = options;
    // The transparent settings are appended and the timed changes dropped, so the second render
    // passes the same impulse through the converters with the filters off.
    plain.settings.insert (plain.settings.end(), transparent.begin(), transparent.end());
    plain.timedSettings.clear();
    const auto through = render (bundle, impulse, plain);
    if (through.audio.samples.getNumSamples() != length)
        return {};
    const auto converter =
        spectrum (through.audio.samples.getReadPointer (0), length, options.sampleRate, freqs, height);
    for (size_t i = 0; i < freqs.size(); ++i)
        h[i] /= converter[i];
    return h;
}

std::vector<double> thirdOctaves (double rate, const std::vector<double>& extra)
{
    std::vector<double> freqs;
    // Each step multiplies by 2^(1/3) ≈ 1.26, giving 20, 25.2, 31.7, … and stopping at 0.45 of the
    // rate or 21 kHz, whichever comes first; at 44.1 kHz that limit is 19845 Hz.
    for (double f = 20.0; f < 0.45 * rate && f < 21000.0; f *= std::pow (2.0, 1.0 / 3.0))
        freqs.push_back (f);
    freqs.insert (freqs.end(), extra.begin(), extra.end());
    return freqs;
}

void expectResponsesNear (const std::vector<Response>& measured, const std::vector<Response>& expected,
                          const std::vector<double>& freqs, double toleranceDb)
{
    ASSERT_EQ (measured.size(), freqs.size());
    ASSERT_EQ (expected.size(), freqs.size());
    // The dB tolerance becomes a relative distance: 0.05 dB gives 10^0.0025 - 1 ≈ 0.0058.
    const double relative = std::pow (10.0, toleranceDb / 20.0) - 1.0;
    for (size_t i = 0; i < freqs.size(); ++i)
    {
        // The floor of 1e-3 (-60 dB) keeps the bound from shrinking to nothing where the reference
        // is close to zero.
        const double scale = std::max (std::abs (expected[i]), 1e-3);
        EXPECT_LE (std::abs (measured[i] - expected[i]), relative * scale)
            << "at " << freqs[i] << " Hz: " << measured[i] << " ("
            << 20.0 * std::log10 (std::abs (measured[i])) << " dB) against " << expected[i] << " ("
            << 20.0 * std::log10 (std::abs (expected[i])) << " dB)";
    }
}

std::string oversamplingName (int choice)
{
    // Choice k stands for 2^k: 1 gives "2x" and 3 gives "8x".
    return choice == 0 ? std::string ("NoOversampling") : std::to_string (1 << choice) + "x";
}
} // namespace FilterChainHost
