#include "TransformerHost.h"

#include <gtest/gtest.h>

namespace
{
using namespace TransformerHost;

// "Bypass" is the host's bypass: the input, delayed by the converter's
// latency, bit for bit, however hard the stage is driven.
TEST (TransformerBypass, ReturnsTheInputBitForBitAtTheReportedLatency)
{
    for (double rate : {44100.0, 48000.0})
        for (int oversampling : {0, 1, 3})
        {
            SCOPED_TRACE (std::to_string (rate) + " Hz, oversampling " + std::to_string (oversampling));
            const auto in = noise (1.0, int (rate), rate, 11);
            Options options;
            options.sampleRate = rate;
            options.settings = {{"Bypass", 1.0}, {"Drive", 24.0}, {"Oversampling", double (oversampling)}};
            const auto out = render (in, options);
            ASSERT_EQ (out.latency, oversampling == 0 ? 0 : 23);
            int mismatches = 0;
            for (int c = 0; c < 2; ++c)
                for (int i = out.latency; i < in.samples.getNumSamples(); ++i)
                    mismatches +=
                        out.audio.samples.getSample (c, i) != in.samples.getSample (c, i - out.latency);
            EXPECT_EQ (mismatches, 0);
        }
}
} // namespace
