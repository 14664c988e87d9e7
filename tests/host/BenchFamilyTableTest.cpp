#include "KvhostRun.h"

#include <gtest/gtest.h>

using namespace KvhostRun;

namespace
{
// A stand-in for kvhost that answers each bench run with set figures (ns per
// sample): ours 10, the level demo 2 at 1x and 12 at 8x, so the allowed 8x/1x
// is 8 + (12 - 2) / 10 = 9; ours at 8x and the peer change from run to run.
// It keeps each run's arguments, one per line, in bench-<run>.args.
constexpr const char* fakeKvhost = R"script(#!/bin/bash
here=$(dirname "$0")
run=$(( $(cat "$here/runs" 2>/dev/null || echo 0) + 1 ))
echo $run > "$here/runs"
printf '%s\n' "$@" > "$here/bench-$run.args"
eight=(- 95 85 100 95 92 100 95 85 100)
peer=(- 15 20 15 15 15 15 15 15 15)
echo "bench: 3 s of stereo noise at 48000 Hz in 512-sample blocks, the cheapest of 9 interleaved rounds"
echo "plugin Ours: real-time factor 2083.3, 10.00 ns per sample"
echo "vs 1 Ours: real-time factor 200.0, ${eight[$run]}.00 ns per sample"
echo "vs 2 The Peer: real-time factor 1388.9, ${peer[$run]}.00 ns per sample (mono only: one channel)"
echo "vs 3 levelDemo: real-time factor 10416.7, 2.00 ns per sample"
echo "vs 4 levelDemo: real-time factor 1736.1, 12.00 ns per sample"
echo "ratio 1: 9.500 (processing time of vs 1 / plugin)"
echo "level change of plugin: -1.00 dB, -2.00 dB on the noise 30 dB down (output RMS / input RMS from 0.5 s on)"
echo "level change of vs 2: -3.00 dB, -4.00 dB on the noise 30 dB down (output RMS / input RMS from 0.5 s on)"
)script";

class BenchFamilyTable : public Kvhost
{
protected:
    // A build folder holding the fake kvhost and (empty) bundles of the named plug-ins.
    juce::File fakeBuild (const juce::StringArray& plugins) const
    {
        const auto build = file ("build");
        const auto kvhost = build.getChildFile ("host/kvhost");
        EXPECT_TRUE (kvhost.getParentDirectory().createDirectory());
        EXPECT_TRUE (kvhost.replaceWithText (fakeKvhost, false, false, "\n"));
        EXPECT_TRUE (kvhost.setExecutePermission (true));
        for (const auto& name : plugins)
            EXPECT_TRUE (bundleOf (name).createDirectory());
        return build;
    }

    juce::File bundleOf (const juce::String& name) const
    {
        return file ("build/plugins/" + name + "/" + name + "_artefacts/Release/VST3/" + name + ".vst3");
    }

    // The table's row of a plug-in, split into its columns.
    static juce::StringArray rowOf (const juce::String& table, const juce::String& name)
    {
        for (const auto& line : juce::StringArray::fromLines (table))
            if (line.startsWith (name + " "))
            {
                juce::StringArray columns;
                columns.addTokens (line, " ", "");
                columns.removeEmptyStrings();
                return columns;
            }
        return {};
    }
};
} // namespace

// Three processes per row: each ratio spans them, a peer doing an eighth of
// our work counts eight times, and a row is flagged only when its 8x/1x
// passes the allowed in every process.
TEST_F (BenchFamilyTable, RatiosBoundsAndFlagsFollowTheFigures)
{
    const auto build = fakeBuild ({"kvDynamicEq", "kvGate", "levelDemo"});
    const auto result = run ({"bash", ZORV_BENCH_FAMILY, build.getFullPathName(), "3", "9", "3"});
    ASSERT_EQ (result.code, 0) << result.err;

    // Runs 1 to 3: 8x at 95, 85 and 100; the peer at 15, 20 and 15, counted eight times.
    EXPECT_EQ (rowOf (result.out, "kvDynamicEq"),
               juce::StringArray ({"kvDynamicEq", "The", "Peer", "x8", "12.00-16.00", "8.50-10.00", "9.00",
                                   "-1.00", "/", "-3.00", "-2.00", "/", "-4.00"}))
        << result.out;
    // Runs 4 to 6: 8x at 95, 92 and 100, over 9 each time.
    EXPECT_EQ (rowOf (result.out, "kvGate"),
               juce::StringArray ({"kvGate", "The", "Peer", "1.50", "9.20-10.00", "9.00", "-1.00", "/",
                                   "-3.00", "-2.00", "/", "-4.00", "8x", "too", "dear"}))
        << result.out;
    // The level demo is its own converter reference, so it has no bound to break.
    EXPECT_EQ (rowOf (result.out, "levelDemo"),
               juce::StringArray ({"levelDemo", "The", "Peer", "1.50", "8.50-10.00", "-", "-1.00", "/",
                                   "-3.00", "-2.00", "/", "-4.00"}))
        << result.out;
    EXPECT_TRUE (rowOf (result.out, "kvCompressor").joinIntoString (" ").contains ("not built"))
        << result.out;

    // One process holds ours, ours at 8x with our settings, the fair peer with
    // its own, and the level demo at 1x and 8x, in that order.
    juce::StringArray arguments;
    arguments.addLines (file ("build/host/bench-4.args").loadFileAsString());
    arguments.removeEmptyStrings();
    const auto gate = bundleOf ("kvGate").getFullPathName();
    const auto demo = bundleOf ("levelDemo").getFullPathName();
    juce::StringArray ours, peer;
    for (const auto& line :
         juce::StringArray::fromLines (juce::File (ZORV_BENCH_PEERS "/kvGate.txt").loadFileAsString()))
        if (line.startsWith ("ours:"))
            ours.addTokens (line.fromFirstOccurrenceOf ("ours:", false, false), " ", "");
        else if (line.startsWith ("fair:"))
            peer.addTokens (line.fromFirstOccurrenceOf ("fair: ", false, false).replace ("|", " "), " ", "");
    ours.removeEmptyStrings();
    ASSERT_FALSE (ours.isEmpty());
    ASSERT_FALSE (peer.isEmpty());

    juce::StringArray expected{"bench", gate};
    for (const auto& setting : ours)
        expected.addArray ({"--set", setting});
    expected.addArray ({"--vs", gate});
    for (const auto& setting : ours)
        expected.addArray ({"--vs-set", setting});
    expected.addArray ({"--vs-set", "Oversampling=3", "--vs", peer[0]});
    for (int i = 1; i < peer.size(); ++i)
        expected.addArray ({"--vs-set", peer[i]});
    expected.addArray ({"--vs", demo, "--vs", demo, "--vs-set", "Oversampling=3"});
    ASSERT_GE (arguments.size(), expected.size()) << arguments.joinIntoString (" ");
    arguments.removeRange (expected.size(), arguments.size());
    EXPECT_EQ (arguments, expected);
}
