#pragma once

#include "BundleHost.h"

#include <complex>
#include <string>
#include <vector>

// Frequency responses of a filter bundle, measured through the host, and the
// scipy references they are checked against (chain_reference.py). Shared by
// the equaliser's and the filters plug-in's tests.
namespace FilterChainHost
{
using namespace BundleHost;
using Response = std::complex<double>;

// Stages of a reference chain, in chain_reference.py's notation.
std::string section (int shape, double freq, double gainDb, double q);
std::string onePole (const std::string& kind, double cutoff);              // "lp", "lpavg" or "hp"
std::string butterworth (const std::string& type, int order, double freq); // "lowpass" or "highpass"

// scipy's response of the stages in series, at rate, at each frequency.
std::vector<Response> reference (double rate, const std::vector<std::string>& chain,
                                 const std::vector<double>& freqs);

// The response at each frequency, from the DFT of the bundle's response to an
// impulse rendered at options.sampleRate for `seconds`. With oversampling the
// converter's own response, measured with `transparent` settings that switch
// every filter off, is divided out, so that what remains is the filters'
// response at the oversampled rate.
std::vector<Response> measure (const char* bundle, const Options& options, const Settings& transparent,
                               const std::vector<double>& freqs, double seconds = 1.0);

// The DFT at each frequency of length samples of an impulse response to an
// impulse of the given height.
std::vector<Response> spectrum (const float* y, int length, double rate, const std::vector<double>& freqs,
                                double height);

// Frequencies from 20 Hz on in steps of a third of an octave, below 0.45 of the
// rate, followed by the extra ones.
std::vector<double> thirdOctaves (double rate, const std::vector<double>& extra = {});

// Each measured response within toleranceDb of the reference in magnitude and
// within the same relative distance in the complex plane (0.05 dB is 0.58 %,
// a phase of 0.33 degrees), measured from -60 dB where the reference lies below.
void expectResponsesNear (const std::vector<Response>& measured, const std::vector<Response>& expected,
                          const std::vector<double>& freqs, double toleranceDb = 0.05);

// "2x", "4x", "8x" or "NoOversampling" for an "Oversampling" choice.
std::string oversamplingName (int choice);
} // namespace FilterChainHost
