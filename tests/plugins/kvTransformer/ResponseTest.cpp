#include "TransformerHost.h"

#include <gtest/gtest.h>

#include <complex>
#include <string>
#include <vector>

namespace
{
using namespace TransformerHost;

// Far below the clip the plug-in is its linear sections, whatever the drive:
// the 40 Hz high-pass, the emphasis and the 250 Hz high-pass after the clip
// (together close to a 20 Hz first-order high-pass behind the 40 Hz one),
// all at the DSP rate. Measured with a 1e-4 sine over one second, against
// scipy, within 0.02 dB and 0.003 rad; through the converter the phase is
// taken after its 23 samples and the magnitude within its passband ripple.
TEST (TransformerResponse, SmallSignalsPassTheLinearSectionsAtEveryDrive)
{
    const std::vector<double> freqs = {10, 20, 40, 100, 250, 1000, 4000, 12000};
    for (double rate : {44100.0, 48000.0})
        for (int oversampling : {0, 1, 3})
        {
            const auto reference = sections (rate * oversamplingFactor (oversampling), freqs);
            ASSERT_EQ (reference.size(), freqs.size());
            for (double drive : {-24.0, 0.0, 24.0})
                for (std::size_t k = 0; k < freqs.size(); ++k)
                {
                    const double f = freqs[k];
                    SCOPED_TRACE (std::to_string (rate) + " Hz, oversampling " +
                                  std::to_string (oversampling) + ", drive " + std::to_string (drive) +
                                  " dB, " + std::to_string (f) + " Hz");
                    const int settle = int (0.5 * rate), count = int (rate);
                    const auto in = sine (1e-4, f, settle + count, rate);
                    Options options;
                    options.sampleRate = rate;
                    options.settings = {{"Drive", drive}, {"Oversampling", double (oversampling)}};
                    const auto out = render (in, options);
                    const Response h = amplitude (out.audio, 0, f, settle, count) /
                                       amplitude (in, 0, f, settle, count) *
                                       std::polar (1.0, 2.0 * pi * f * out.latency / rate);
                    const Response expected = reference[k].belowClip();
                    const double ripple = oversampling == 0 ? 0.02 : 0.05;
                    EXPECT_NEAR (db (std::abs (h)), db (std::abs (expected)), ripple);
                    EXPECT_NEAR (std::arg (h / expected), 0.0, 0.003);
                    EXPECT_EQ (out.audio.samples.getSample (0, settle + 100),
                               out.audio.samples.getSample (1, settle + 100));
                }
        }
}
} // namespace
