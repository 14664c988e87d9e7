#pragma once

#include "BundleHost.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// Latency checks shared by the plug-ins whose lookahead delays the audio: the
// reported latency is the converter's delay plus the lookahead in whole host
// samples, and the audio keeps time with it.
namespace LookaheadLatency
{
using BundleHost::RateCase;
using BundleHost::Settings;

struct Case
{
    RateCase rate;
    double lookaheadMs;
};

void PrintTo (const Case& c, std::ostream* os);

// Both rates, every oversampling choice, each of the lookaheads.
std::vector<Case> cases (const std::vector<double>& lookaheadsMs);

// "<rate case>_<lookahead in tenths of a millisecond>tenthMs".
std::string tenthsName (const testing::TestParamInfo<Case>& info);

// An impulse through settings that pass it at unity gain must land exactly on
// the reported latency; without oversampling every other sample stays within
// tolerance of 0, with it the band-limited impulse stays symmetric about its
// peak (a whole-sample delay).
void expectAnImpulseAtTheLatency (const char* bundle, const Case& c, const Settings& settings,
                                  float tolerance = 0.0f);

// Block by block through the host: after each change of the control that sets
// the lookahead (from its default), the very next block reports the new latency.
void expectEachChangeReportedAtTheNextBlock (const char* bundle, const char* control, double defaultMs,
                                             const std::vector<double>& changesMs);

// Noise with a 5 ms lookahead set through control, plus settings: bypass
// plays the input delayed by exactly the latency, bit for bit, and switching
// it off and on (blocks 16 and 32) drops or repeats nothing; "SC_Listen" with
// the lookahead comes exactly the lookahead later than without it.
void expectBypassAndListenKeepTime (const char* bundle, const RateCase& c, const char* control,
                                    const Settings& settings);
} // namespace LookaheadLatency
