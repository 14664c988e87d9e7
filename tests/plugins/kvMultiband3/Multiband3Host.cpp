/*
 * Computes frequency-domain data for tests to compare: reference responses of one-pole filters
 * from a Python script, and measured complex responses of the rendered plug-in. The script call
 * passes one quoted argument per section and splits the flat list of complexes it returns back
 * into sections. The measurement renders one quadrature sweep and demodulates each segment against
 * the phase stored for it. When a count disagrees, both functions record a test failure and return
 * empty results instead of reading past the data.
 */
#include "Multiband3Host.h"
#include "PythonReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace Multiband3Host
{
std::vector<std::vector<std::complex<double>>>
onePoleReference (const std::vector<OnePole>& sections, double rate, const std::vector<double>& freqs)
{
    std::ostringstream command;
    // Seventeen significant digits let the rate, the cut-offs and the frequencies reach the script
    // as the same doubles.
    command.precision (17);
    command << "/usr/bin/python3 '" << FILTER_REFERENCE_SCRIPT << "'";
    for (const auto& section : sections)
    {
        command << " 'onepole:" << section.shape << "," << rate << "," << section.cutoff << "@";
        for (size_t i = 0; i < freqs.size(); ++i)
            command << (i ? "," : "") << freqs[i];
        command << "'";
    }
    const auto values = PythonReference::complexes (command.str());
    std::vector<std::vector<std::complex<double>>> responses (sections.size());
    // The values arrive section by section, freqs.size() each; on any other count every section's
    // vector stays empty.
    if (values.size() != sections.size() * freqs.size())
    {
        ADD_FAILURE() << "scipy gave " << values.size() << " responses: " << command.str();
        return responses;
    }
    for (size_t s = 0; s < sections.size(); ++s)
        responses[s].assign (values.begin() + std::ptrdiff_t (s * freqs.size()),
                             values.begin() + std::ptrdiff_t ((s + 1) * freqs.size()));
    return responses;
}

std::vector<std::complex<double>> responses (const std::vector<double>& freqs, const Options& options,
                                             double amplitude, int settle, int measure)
{
    const int segment = settle + measure;
    // For example, three frequencies with the defaults give segments of 6000 samples and a render
    // of 18000.
    const int length = segment * int (freqs.size());
    std::vector<double> phase ((size_t)length);
    double theta = 0.0;
    for (int i = 0; i < length; ++i)
    {
        phase[(size_t)i] = theta;
        // Wrapping keeps theta small, so the phase stays precise over long renders; each step uses
        // the frequency of the sample just stored, so the phase runs on without a jump at segment
        // borders.
        theta = std::fmod (theta + 2.0 * M_PI * freqs[size_t (i / segment)] / options.sampleRate, 2.0 * M_PI);
    }
    const auto in = makeAudio (2, length, options.sampleRate,
                               [&] (int c, int i)
                               {
                                   const double p = phase[(size_t)i];
                                   return float (amplitude * (c == 0 ? std::cos (p) : std::sin (p)));
                               });
    const auto out = render (in, options);
    std::vector<std::complex<double>> h;
    if (out.audio.samples.getNumSamples() != length)
    {
        ADD_FAILURE() << "rendered " << out.audio.samples.getNumSamples() << " of " << length << " samples";
        return h;
    }
    for (size_t f = 0; f < freqs.size(); ++f)
    {
        std::complex<double> sum = 0.0;
        for (int i = int (f) * segment + settle; i < int (f + 1) * segment; ++i)
        {
            const std::complex<double> y (out.audio.samples.getSample (0, i),
                                          out.audio.samples.getSample (1, i));
            // Multiplying by e^(-i phase) removes the input's rotation and leaves a H, which is
            // averaged over the measured samples.
            sum += y * std::polar (1.0, -phase[(size_t)i]);
        }
        h.push_back (sum / (double (measure) * amplitude));
    }
    return h;
}
} // namespace Multiband3Host
