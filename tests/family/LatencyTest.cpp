#include "FamilyPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
constexpr int at = 2000;
constexpr int renderLength = 36000; // room for an echo of the tape echo's default 500 ms
constexpr float height = 0.5f;

struct Response
{
    std::vector<float> samples; // left channel: the impulse's render less the render of silence
    int latency = 0;
};

// What an impulse adds to the plug-in's output at its defaults, with the
// given "Oversampling" choice. Taking away the render of silence leaves out
// whatever the plug-in makes of nothing (the tape echo's hiss).
Response impulseResponse (int choice)
{
    BundleHost::Options options;
    options.settings = {{"Oversampling", double (choice)}};
    const auto impulse =
        BundleHost::makeAudio (2, renderLength, 48000.0, [] (int, int i) { return i == at ? height : 0.0f; });
    const auto silence = BundleHost::makeAudio (2, renderLength, 48000.0, [] (int, int) { return 0.0f; });
    const auto out = BundleHost::render (FamilyPlugin::bundle(), impulse, options);
    const auto quiet = BundleHost::render (FamilyPlugin::bundle(), silence, options);
    Response response;
    response.latency = out.latency;
    if (out.audio.samples.getNumSamples() != renderLength ||
        quiet.audio.samples.getNumSamples() != renderLength)
        return response;
    for (int i = 0; i < renderLength; ++i)
        response.samples.push_back (out.audio.samples.getSample (0, i) -
                                    quiet.audio.samples.getSample (0, i));
    return response;
}

// The lag at which b best matches a.
int bestLag (const std::vector<float>& a, const std::vector<float>& b, int maxLag)
{
    int best = 0;
    double bestSum = -1.0;
    for (int lag = 0; lag <= maxLag; ++lag)
    {
        double sum = 0.0;
        for (size_t i = 0; i + size_t (lag) < b.size(); ++i)
            sum += double (a[i]) * b[i + size_t (lag)];
        if (sum > bestSum)
            bestSum = sum, best = lag;
    }
    return best;
}

class FamilyLatency : public testing::TestWithParam<int> // the "Oversampling" choice
{
};
} // namespace

// The host is told the converter's delay (23 samples whenever it
// oversamples) plus the DSP object's own lookahead in host samples.
TEST_P (FamilyLatency, TheReportedLatencyIsTheConvertersPlusTheLookahead)
{
    const int choice = GetParam(), factor = 1 << choice;
    const std::int64_t own = FamilyPlugin::ownLatency (factor);
    BundleHost::Options options;
    options.settings = {{"Oversampling", double (choice)}};
    const auto out =
        BundleHost::render (FamilyPlugin::bundle(), BundleHost::noise (0.1, 2048, 48000.0, 3), options);
    EXPECT_EQ (out.latency, (factor > 1 ? 23 : 0) + own / factor);
}

// Where the plug-in has no lookahead by default, nothing of an impulse comes
// out before the reported latency, and where it comes straight through, the
// response with oversampling is the one without, delayed by exactly the
// latency the converter adds.
TEST_P (FamilyLatency, AnImpulseLandsWhereTheLatencySays)
{
    const int choice = GetParam(), factor = 1 << choice;
    if (FamilyPlugin::ownLatency (factor) != 0 || FamilyPlugin::ownLatency (1) != 0)
        GTEST_SKIP() << "a lookahead by default: the plug-in's own tests place its audio";

    const auto plain = impulseResponse (0);
    const auto response = choice == 0 ? plain : impulseResponse (choice);
    ASSERT_EQ (response.samples.size(), size_t (renderLength));
    ASSERT_EQ (plain.samples.size(), size_t (renderLength));
    if (choice == 0)
    {
        for (int i = 0; i < at + response.latency; ++i)
            ASSERT_EQ (response.samples[size_t (i)], 0.0f) << "sample " << i;
        float loudest = 0.0f;
        for (const float y : response.samples)
            loudest = std::max (loudest, std::fabs (y));
        EXPECT_GT (loudest, 1e-3f * height) << "nothing of the impulse comes out";
        return;
    }
    // Where only a later part of the response comes through at the defaults
    // (the tape echo's echo), its timing at the DSP rate may differ between
    // rates by a fraction of a host sample: there is no path to time here.
    if (plain.samples[size_t (at + plain.latency)] == 0.0f)
        GTEST_SKIP() << "no direct path at the defaults: the impulse first comes out later";
    EXPECT_EQ (bestLag (plain.samples, response.samples, 100), response.latency - plain.latency);
}

INSTANTIATE_TEST_SUITE_P (Oversampling, FamilyLatency, testing::Values (0, 1, 2, 3),
                          [] (const auto& info) { return std::to_string (1 << info.param) + "x"; });
