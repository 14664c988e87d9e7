/*
 * End-to-end tests of the kvhost tool, with each command run as its own process against the level
 * demo bundle. They check the one-line error rule: exit code 2 for argument errors and 1 for
 * failures at run time, one stderr line starting "kvhost: ", and no output file left behind. They
 * also check the facts printed by info, and render's settings, state save and load, and
 * block-boundary automation sample by sample. Bench is checked for the settings of each entry and
 * the layout of its report, and editor for its snapshots. Editor tests that need a display run
 * under an Xvfb wrapper and skip when Xvfb or the peer bundle is not installed.
 */
#include "KvhostRun.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

using namespace KvhostRun;

namespace
{
// "key: value" lines of kvhost info.
std::map<juce::String, juce::String> fields (const juce::String& text)
{
    // Lines without ": " are ignored; a repeated key keeps its last value. The split is at the
    // first ": ", so a value may itself contain ": ".
    std::map<juce::String, juce::String> result;
    for (const auto& line : juce::StringArray::fromLines (text))
        if (line.contains (": "))
            result[line.upToFirstOccurrenceOf (": ", false, false)] =
                line.fromFirstOccurrenceOf (": ", false, false);
    return result;
}

// The value of name="..." in a line of kvhost info.
juce::String attribute (const juce::String& line, const juce::String& name)
{
    // The leading space in the pattern means a name must follow a space, so "id" does not match
    // the tail of a longer attribute name. A missing attribute yields an empty string.
    return line.fromFirstOccurrenceOf (" " + name + "=\"", false, false)
        .upToFirstOccurrenceOf ("\"", false, false);
}
} // namespace

// Every case must exit normally with its expected code, print exactly one stderr line holding its
// message, and leave no out.wav behind.
TEST_F (Kvhost, BadArgumentsMissingFilesAndNonBundlesFailWithOneLine)
{
    const auto textFile = file ("notes.txt");
    textFile.replaceWithText ("not audio");
    const auto fakeBundle = file ("fake.vst3");
    // An empty directory with a .vst3 name passes the bundle check and then fails to load.
    fakeBundle.createDirectory();
    // Real audio as input means the later render cases fail on the option under test rather than
    // on reading the input.
    const auto input = writeAudio ("in.wav", noise (2, 1000));
    const auto out = file ("out.wav").getFullPathName();
    const auto missing = file ("missing").getFullPathName();
    const auto text = textFile.getFullPathName();

    // Code 2 marks malformed arguments; code 1 marks missing files, unloadable plug-ins, unknown
    // parameters and values out of range.
    const struct
    {
        juce::StringArray arguments;
        int code;
        const char* message;
    } cases[] = {
        {{}, 2, "no command"},
        {{"frobnicate"}, 2, "unknown command"},
        {{"info"}, 2, "needs one plug-in"},
        {{"info", bundle, bundle}, 2, "needs one plug-in"},
        {{"info", bundle, "--bogus", "1"}, 2, "unknown option --bogus"},
        {{"info", missing + ".vst3"}, 1, "no such file"},
        {{"info", text}, 1, "not a VST3 bundle"},
        {{"info", fakeBundle.getFullPathName()}, 1, "cannot load plug-in"},
        {{"info", "lv2:"}, 1, "no LV2 URI"},
        {{"info", "lv2:urn:zorv:no-such-plugin"}, 1, "cannot load plug-in"},
        {{"render", bundle}, 2, "needs --in and --out"},
        {{"render", bundle, "--in"}, 2, "needs a value"},
        {{"render", bundle, "--in", missing + ".wav", "--out", out}, 1, "no such file"},
        {{"render", bundle, "--in", text, "--out", out}, 1, "not a readable WAV, AIFF or FLAC file"},
        {{"render", bundle, "--in", input, "--out", out, "--block", "0"}, 2, "--block"},
        {{"render", bundle, "--in", input, "--out", out, "--block", "1.5"}, 2, "--block"},
        {{"render", bundle, "--in", input, "--out", out, "--channels", "3"}, 2, "--channels"},
        {{"render", bundle, "--in", input, "--out", out, "--rate", "fast"}, 2, "--rate"},
        {{"render", bundle, "--in", input, "--out", out, "--tempo", "0"}, 2, "--tempo"},
        {{"render", bundle, "--in", input, "--out", out, "--bits", "8"}, 2, "--bits must be 16, 24 or 32f"},
        {{"render", bundle, "--in", input, "--out", out, "--bits", "32"}, 2, "--bits must be 16, 24 or 32f"},
        {{"render", bundle, "--in", input, "--out", out, "--set", "Gain"}, 2, "expected id=value"},
        {{"render", bundle, "--in", input, "--out", out, "--set", "Gain=loud"}, 2, "expected id=value"},
        {{"render", bundle, "--in", input, "--out", out, "--set", "Volume=1"}, 1, "no parameter Volume"},
        {{"render", bundle, "--in", input, "--out", out, "--set", "Gain=30"}, 1, "outside the range"},
        {{"render", bundle, "--in", input, "--out", out, "--set", "Oversampling=4"}, 1, "outside the range"},
        {{"render", bundle, "--in", input, "--out", out, "--set-at", "x:Gain=1"},
         2,
         "expected block:id=value"},
        {{"render", bundle, "--in", input, "--out", out, "--set-at", "2:Nope=1"}, 1, "no parameter Nope"},
        {{"render", bundle, "--in", input, "--out", out, "--sidechain", missing}, 1, "no such file"},
        {{"render", bundle, "--in", input, "--out", out, "--load-state", missing}, 1, "cannot read state"},
        {{"render", bundle, "--in", input, "--out", missing + "/out.wav"}, 1, "cannot write"},
        {{"bench", bundle, "--seconds", "-1"}, 2, "--seconds"},
        {{"bench", bundle, "--vs-set", "Gain=1"}, 2, "--vs-set must follow the --vs"},
        {{"bench", bundle, "--vs-set", "Gain=1", "--vs", bundle}, 2, "--vs-set must follow the --vs"},
        {{"bench", bundle, "--rounds", "0"}, 2, "--rounds"},
        {{"bench", bundle, "--vs", missing + ".vst3"}, 1, "no such file"},
        {{"bench", bundle, "--seconds", "0.05", "--set", "Gain=-30"}, 1, "outside the range"},
        {{"bench", bundle, "--seconds", "0.05", "--vs", bundle, "--vs", bundle, "--vs-set", "Gain=-30"},
         1,
         "outside the range"},
        {{"editor", bundle}, 2, "needs either --png or --cycles"},
        {{"editor", bundle, "--png", out, "--cycles", "2"}, 2, "needs either --png or --cycles"},
        {{"editor", bundle, "--cycles", "0"}, 2, "--cycles"},
        {{"editor", bundle, "--cycles", "1.5"}, 2, "--cycles"},
        {{"editor", bundle, "--png", out, "--scale", "60"}, 2, "--scale"},
        {{"editor", bundle, "--png", out, "--theme", "Blue"}, 2, "--theme"},
    };

    for (const auto& c : cases)
    {
        const auto result = kvhost (c.arguments);
        const auto described = c.arguments.joinIntoString (" ");
        // ASSERT stops at the first case that crashes, since its code and output are then
        // meaningless.
        ASSERT_TRUE (result.exited) << described << " did not exit normally";
        EXPECT_EQ (result.code, c.code) << described;
        ASSERT_EQ (result.errLines().size(), 1) << described << ":\n" << result.err;
        EXPECT_TRUE (result.err.startsWith ("kvhost: ")) << result.err;
        EXPECT_TRUE (result.err.contains (c.message)) << described << ": " << result.err;
        // out is this same path, so this also covers failures found after the input has been read.
        EXPECT_FALSE (file ("out.wav").exists()) << described;
    }
}

TEST_F (Kvhost, InfoPrintsTheLevelDemosFacts)
{
    const auto result = kvhost ({"info", bundle});
    ASSERT_EQ (result.code, 0) << result.err;
    auto facts = fields (result.out);
    EXPECT_EQ (facts["name"], "levelDemo");
    EXPECT_EQ (facts["vendor"], "Zorv");
    EXPECT_EQ (facts["version"], "0.2.0");
    EXPECT_EQ (facts["category"], "Fx");
    EXPECT_EQ (facts["format"], "VST3");
    EXPECT_TRUE (facts["sdk"].startsWith ("VST 3.")) << facts["sdk"];
    EXPECT_EQ (facts["latency"], "0");
    EXPECT_EQ (facts["input bus 0"], "name=\"Input\" layout=\"Stereo\" channels=2 enabled=yes");
    EXPECT_EQ (facts["input bus 1"], "name=\"SideChain\" layout=\"Mono\" channels=1 enabled=yes");
    EXPECT_EQ (facts["output bus 0"], "name=\"Output\" layout=\"Stereo\" channels=2 enabled=yes");

    // The family's four parameters in creation order, then the VST3 client's bypass.
    const struct
    {
        const char* name;
        const char* min;
        const char* max;
        const char* steps;
        const char* defaultText;
    } parameters[] = {
        {"Gain", "-24.00", "24.00", "continuous", "0.00"},
        {"UI_Scale", "50%", "200%", "7", "100%"},
        {"Theme", "Light", "Dark", "2", "Light"},
        {"Oversampling", "disable", "FIR 8X HQ", "4", "disable"},
        {"Bypass", "Off", "On", "2", "Off"},
    };
    // Five counts the four family parameters plus the bypass.
    ASSERT_EQ (facts["parameters"], "5");
    for (int i = 0; i < 5; ++i)
    {
        // The facts are keyed "parameter 0" to "parameter 4".
        const auto line = "x" + facts["parameter " + juce::String (i)];
        const auto& expected = parameters[i];
        EXPECT_EQ (attribute (line, "name"), expected.name) << line;
        EXPECT_EQ (attribute (line, "min"), expected.min) << line;
        EXPECT_EQ (attribute (line, "max"), expected.max) << line;
        // steps is unquoted, so it is matched between spaces; that keeps "2" from matching a
        // longer number.
        EXPECT_TRUE (line.contains (juce::String (" steps=") + expected.steps + " ")) << line;
        EXPECT_EQ (attribute (line, "default"), expected.defaultText) << line;
        // A freshly loaded instance reports each value at its default.
        EXPECT_EQ (attribute (line, "value"), expected.defaultText) << line;
        EXPECT_TRUE (attribute (line, "id").containsOnly ("0123456789")) << line;
    }
}

TEST_F (Kvhost, RenderAppliesSettingsStateAndAutomation)
{
    // Automation starts at block 5 of 256 samples, which is sample 1280.
    constexpr int length = 4000, block = 256, automatedBlock = 5;
    const auto input = noise (2, length);
    const auto in = writeAudio ("in.wav", input);
    const auto state = file ("state.bin").getFullPathName();
    // Linear factors for -6 dB and +6 dB, about 0.501 and 1.995.
    const double minus6 = std::pow (10.0, -6.0 / 20.0), plus6 = std::pow (10.0, 6.0 / 20.0);

    // The state is saved after Gain=-6 is applied, so it carries that setting.
    const auto saved = kvhost ({"render", bundle, "--in", in, "--out", file ("a.wav").getFullPathName(),
                                "--set", "Gain=-6", "--block", juce::String (block), "--save-state", state});
    ASSERT_EQ (saved.code, 0) << saved.err;
    EXPECT_TRUE (saved.out.contains ("latency: 0")) << saved.out;

    // The saved state alone brings the -6 dB back; then automation moves it at a block boundary.
    const auto restored =
        kvhost ({"render", bundle, "--in", in, "--out", file ("b.wav").getFullPathName(), "--load-state",
                 state, "--block", juce::String (block), "--set-at",
                 juce::String (automatedBlock) + ":Gain=6", "--tempo", "90", "--sidechain", in});
    ASSERT_EQ (restored.code, 0) << restored.err;

    const auto a = readAudio ("a.wav"), b = readAudio ("b.wav");
    ASSERT_EQ (a.getNumChannels(), 2);
    // The length is unchanged and the plug-in reports latency 0, so output sample i lines up with
    // input sample i.
    ASSERT_EQ (a.getNumSamples(), length);
    ASSERT_EQ (b.getNumSamples(), length);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < length; ++i)
        {
            const double x = input.getSample (channel, i);
            ASSERT_NEAR (a.getSample (channel, i), x * minus6, 1e-6) << i;
            // For example, i = 1279 must match x * minus6 and i = 1280 must match x * plus6. The
            // 1e-6 tolerance allows for float32 files.
            ASSERT_NEAR (b.getSample (channel, i), x * (i < automatedBlock * block ? minus6 : plus6), 1e-6)
                << i;
        }
}

TEST_F (Kvhost, RenderReportsTheConverterLatencyAndRendersMono)
{
    const auto in = writeAudio ("in.wav", noise (2, 2048));
    // Stereo input with --channels 1 tests downmixing to mono; --rate overrides the file's 48000
    // Hz.
    const auto result = kvhost ({"render", bundle, "--in", in, "--out", file ("mono.wav").getFullPathName(),
                                 "--channels", "1", "--set", "Oversampling=2", "--rate", "44100"});
    ASSERT_EQ (result.code, 0) << result.err;
    // The latency line reflects the Oversampling setting, which is nonzero here, unlike the 0
    // reported without it.
    EXPECT_TRUE (result.out.contains ("latency: 23")) << result.out;
    EXPECT_TRUE (result.out.contains ("44100 Hz")) << result.out;
    EXPECT_EQ (readAudio ("mono.wav").getNumChannels(), 1);
}

// Each --vs-set belongs to the --vs before it: the level changes show which
// instance ran with which gain, in the order given.
TEST_F (Kvhost, BenchTimesEveryEntryWithItsOwnSettings)
{
    // Three entries are timed: the plug-in with Gain=-6, vs 1 with Gain=12, and vs 2 with its
    // default gain.
    const auto result =
        kvhost ({"bench", bundle, "--seconds", "0.2", "--rounds", "2", "--level-after", "0.05", "--set",
                 "Gain=-6", "--vs", bundle, "--vs-set", "Gain=12", "--vs", bundle});
    ASSERT_EQ (result.code, 0) << result.err;
    const auto lines = juce::StringArray::fromLines (result.out.trimEnd());
    // Nine lines: a header, three timing lines (1 to 3), two ratio lines (4 and 5) and three level
    // lines (6 to 8).
    ASSERT_EQ (lines.size(), 9) << result.out;
    EXPECT_TRUE (lines[0].contains ("the cheapest of 2 interleaved rounds")) << lines[0];

    const char* roles[] = {"plugin", "vs 1", "vs 2"};
    const double gainsDb[] = {-6.0, 12.0, 0.0};
    for (int i = 0; i < 3; ++i)
    {
        const auto& line = lines[1 + i];
        EXPECT_TRUE (line.startsWith (juce::String (roles[i]) + " levelDemo: ")) << line;
        // getDoubleValue reads only the leading number, so each value is parsed from just after
        // its marker text.
        const double factor = line.fromFirstOccurrenceOf ("real-time factor ", false, false).getDoubleValue();
        const double nanoseconds = line.fromFirstOccurrenceOf (", ", false, false).getDoubleValue();
        EXPECT_GT (factor, 0.0) << line;
        EXPECT_GT (nanoseconds, 0.0) << line;

        const auto& level = lines[6 + i];
        const auto prefix = juce::String ("level change of ") + roles[i] + ": ";
        ASSERT_TRUE (level.startsWith (prefix)) << level;
        // Each entry's measured level change must be within 0.01 dB of the gain it was given.
        EXPECT_NEAR (level.fromFirstOccurrenceOf (prefix, false, false).getDoubleValue(), gainsDb[i], 0.01)
            << level;
    }
    for (int i : {1, 2})
    {
        const auto prefix = "ratio " + juce::String (i) + ": ";
        ASSERT_TRUE (lines[3 + i].startsWith (prefix)) << lines[3 + i];
        EXPECT_GT (lines[3 + i].fromFirstOccurrenceOf (prefix, false, false).getDoubleValue(), 0.0);
    }
}

TEST_F (Kvhost, EditorWithoutADisplayFailsWithOneLine)
{
    const auto png = file ("editor.png");
    // Unsetting DISPLAY leaves the process with no X server to connect to.
    const auto result = kvhost ({"editor", bundle, "--png", png.getFullPathName()}, "env -u DISPLAY");
    ASSERT_TRUE (result.exited);
    EXPECT_EQ (result.code, 1);
    ASSERT_EQ (result.errLines().size(), 1) << result.err;
    EXPECT_TRUE (result.err.contains ("no X display")) << result.err;
    EXPECT_FALSE (png.exists());
}

class KvhostUnderXvfb : public Kvhost
{
protected:
    void SetUp() override
    {
        Kvhost::SetUp();
        // The base SetUp runs first, so the folder exists and TearDown still removes it after a
        // skip.
        if (!juce::File ("/usr/bin/Xvfb").existsAsFile())
            GTEST_SKIP() << "needs Debian's xvfb";
    }

    // The wrapper path is quoted as a single prefix word in front of the kvhost path.
    Outcome editor (juce::StringArray words) { return kvhost (words, shellQuoted (ZORV_WITH_XVFB)); }

    juce::Image snapshot (const juce::String& plugin, const juce::StringArray& options)
    {
        const auto png = file ("snapshot.png");
        // Deleting first keeps a PNG from an earlier call from passing as this one's.
        png.deleteFile();
        juce::StringArray words{"editor", plugin, "--png", png.getFullPathName()};
        words.addArray (options);
        const auto result = editor (words);
        EXPECT_EQ (result.code, 0) << result.err;
        // A missing or unreadable file gives an invalid image, which callers check with isValid.
        return juce::ImageFileFormat::loadFrom (png);
    }

    static double meanBrightness (const juce::Image& image)
    {
        double sum = 0.0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                sum += image.getPixelAt (x, y).getBrightness();
        // The mean is taken over every pixel, with brightness on a 0 to 1 scale.
        return sum / (image.getWidth() * image.getHeight());
    }
};

TEST_F (KvhostUnderXvfb, EditorRefusesPluginsWithoutAnEditorInOneLine)
{
    const auto png = file ("editor.png");
    const struct
    {
        juce::String plugin;
        const char* message;
    } cases[] = {
        {"lv2:http://gareus.org/oss/lv2/nodelay", "has no editor"}, // Debian's x42-plugins: no UI
        {file ("missing.vst3").getFullPathName(), "no such file"},
    };
    for (const auto& c : cases)
    {
        const auto result = editor ({"editor", c.plugin, "--png", png.getFullPathName()});
        ASSERT_TRUE (result.exited);
        EXPECT_EQ (result.code, 1) << c.plugin;
        ASSERT_EQ (result.errLines().size(), 1) << result.err;
        EXPECT_TRUE (result.err.contains (c.message)) << result.err;
        // A refused editor must write no PNG.
        EXPECT_FALSE (png.exists());
    }
}

// The choices go through the host parameter interface before the editor opens.
TEST_F (KvhostUnderXvfb, EditorShowsTheChosenScaleAndTheme)
{
    // Scale and theme are the only changes between the three snapshots, so any difference comes
    // from them.
    const auto normal = snapshot (bundle, {"--scale", "100", "--theme", "Light"});
    const auto large = snapshot (bundle, {"--scale", "200", "--theme", "Light"});
    const auto dark = snapshot (bundle, {"--scale", "100", "--theme", "Dark"});
    ASSERT_TRUE (normal.isValid() && large.isValid() && dark.isValid());
    // 200 percent scale should double each dimension, within 2 percent of the normal size.
    EXPECT_NEAR (large.getWidth(), 2 * normal.getWidth(), 0.02 * normal.getWidth());
    EXPECT_NEAR (large.getHeight(), 2 * normal.getHeight(), 0.02 * normal.getHeight());
    // The theme changes colours only, not the window size.
    EXPECT_EQ (dark.getBounds(), normal.getBounds());
    // The dark theme must be at least 0.2 darker on the 0 to 1 brightness scale.
    EXPECT_LT (meanBrightness (dark), meanBrightness (normal) - 0.2);
}

// A hosted editor is a native window embedded in the host's; this shows the
// capture reads it from the X server, with a peer's editor from Debian.
TEST_F (KvhostUnderXvfb, EditorSavesWhatAPeersEmbeddedWindowShows)
{
    const juce::File peer ("/usr/lib/vst3/ZamComp.vst3");
    if (!peer.isDirectory())
        GTEST_SKIP() << "needs Debian's zam-plugins";

    const auto image = snapshot (peer.getFullPathName(), {});
    ASSERT_TRUE (image.isValid());
    EXPECT_GT (image.getWidth(), 100);
    EXPECT_GT (image.getHeight(), 50);
    std::set<juce::uint32> colours;
    // Sampling every third pixel in each direction is enough to tell a drawn editor from a flat
    // fill.
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            colours.insert (image.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 20u) << "an editor shows more than a flat window";

    // Its editor has no framework choices to set.
    const auto scaled = editor (
        {"editor", peer.getFullPathName(), "--png", file ("peer.png").getFullPathName(), "--scale", "150"});
    // --scale is applied through a UI_Scale parameter, which this peer lacks, so the command fails
    // with code 1.
    EXPECT_EQ (scaled.code, 1);
    EXPECT_TRUE (scaled.err.contains ("no parameter UI_Scale")) << scaled.err;
}
