/*
 * Tests the level demo's saved state: the processor blob inside the component state, its byte
 * layout, round trips into a fresh instance, and how hand-made, cut, corrupt or out-of-range blobs
 * are taken, refused, clamped or defaulted. The free helpers build blobs byte by byte and read the
 * id/value pairs back out of a saved state. LevelDemoState judges a restore by what the plug-in
 * does, rendering a constant input to read its gain and latency. It also compares every normalised
 * host parameter before and after setState, so a refused blob must change nothing.
 */
#include "LevelDemoFixture.h"

#include "host/ComponentState.h"

#include <cstring>
#include <limits>
#include <map>

namespace
{
// Used both to build test blobs and to check the header of a saved one.
constexpr juce::uint32 magic = 0x21324356; // "VC2!" read little-endian

// The processor's blob as the family writes it: magic, the text's length, the
// text and a terminating zero.
juce::MemoryBlock blobWith (const juce::String& xmlText, juce::uint32 magicNumber = magic)
{
    juce::MemoryOutputStream out;
    // MemoryOutputStream writes ints little-endian. The length counts UTF-8 bytes and excludes the
    // terminating zero, so the blob is 8 + length + 1 bytes long.
    out.writeInt ((int)magicNumber);
    out.writeInt ((int)xmlText.getNumBytesAsUTF8());
    out.write (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// A header, as written by the family (little-endian), before any bytes.
juce::MemoryBlock withHeader (juce::uint32 magicNumber, juce::int32 length, const juce::MemoryBlock& body)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int)magicNumber);
    // The length is written as given even when it disagrees with the body, which lets the corrupt
    // cases pair a valid text with a wrong header.
    out.writeInt (length);
    out.write (body.getData(), body.getSize());
    return out.getMemoryBlock();
}

juce::String levelDemoXml (const juce::String& root, const juce::String& gain)
{
    // Besides Gain, this turns oversampling on (choice 2), picks Theme 1 ("Dark") and UI_Scale
    // index 4 ("150%"), which RootTagMayDifferInCase checks after the restore.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + root + "><PARAM id=\"Gain\" value=\"" + gain +
           "\"/><PARAM id=\"Oversampling\" value=\"2.0\"/><PARAM id=\"Theme\" value=\"1.0\"/>"
           "<PARAM id=\"UI_Scale\" value=\"4.0\"/></" +
           root + ">";
}
// The "id" and "value" of each PARAM child in a component state's blob.
std::map<juce::String, double> savedValues (const juce::MemoryBlock& componentState)
{
    const auto blob = Zorv::Host::splitComponentState (componentState).processorState;
    std::map<juce::String, double> values;
    // Nine bytes are the 8-byte header plus the terminating zero, so a blob this short holds no
    // text.
    if (blob.getSize() <= 9)
        return values;
    // The text starts after the magic and the length and runs up to the terminating zero; the
    // stored length field is not read.
    const auto xml = juce::parseXML (juce::String (
        juce::CharPointer_UTF8 (static_cast<const char*> (blob.getData()) + 8), blob.getSize() - 9));
    if (xml != nullptr)
        for (auto* child : xml->getChildIterator())
            values[child->getStringAttribute ("id")] = child->getDoubleAttribute ("value");
    return values;
}
} // namespace

// Adds ways to observe a restore to the bundle fixture.
class LevelDemoState : public LevelDemoBundle
{
protected:
    juce::MemoryBlock processorBlob()
    {
        return Zorv::Host::splitComponentState (plugin->getState()).processorState;
    }

    // What the plug-in does with its settings now: the level it applies and
    // the latency it reports. A restore is applied at the start of a block.
    struct Observed
    {
        double gain;
        int latency;
    };
    Observed observe()
    {
        // Four blocks of a constant 0.25 on both channels, with the gain read at the last sample.
        const auto output = render (constant (2, 4 * blockSize, 0.25f)).samples;
        EXPECT_TRUE (allFinite (output));
        // The latency is read after the render, so it reflects the settings the blocks ran with.
        return {output.getSample (0, 4 * blockSize - 1) / 0.25, plugin->latencySamples()};
    }

    void expectObserved (double gainDb, int latency, const juce::String& what)
    {
        const auto now = observe();
        // The tolerance is relative, one part in a million of the expected gain.
        EXPECT_NEAR (now.gain, gainOf (gainDb), 1e-6 * gainOf (gainDb)) << what;
        EXPECT_EQ (now.latency, latency) << what;
    }

    // The host parameters' values, normalised.
    std::vector<float> parameterValues()
    {
        std::vector<float> values;
        // The host's bypass parameter is included, so it must survive a restore or refusal too.
        for (auto* p : instance().getParameters())
            values.push_back (p->getValue());
        return values;
    }
};

TEST_F (LevelDemoState, BlobIsOneLineOfXmlBehindMagicAndLength)
{
    set ("Gain", -6.0);
    // UI_Scale is set by its shown percentage but saved as option index 4; Gain is saved in dB,
    // not normalised.
    set ("UI_Scale", 150.0);
    set ("Theme", 1.0);
    set ("Oversampling", 2.0);
    // Blocks run before the state is saved.
    observe();

    const auto componentState = plugin->getState();
    const auto split = Zorv::Host::splitComponentState (componentState);
    EXPECT_GT (split.privateData.getSize(), 0u) << "the VST3 client's own data follows the blob";

    const auto& blob = split.processorState;
    ASSERT_GT (blob.getSize(), 9u);
    const auto* bytes = static_cast<const char*> (blob.getData());
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), magic);
    const auto length = (size_t)juce::ByteOrder::littleEndianInt (bytes + 4);
    // The length field must equal the blob size less the 8 header bytes and the terminating zero.
    EXPECT_EQ (length, blob.getSize() - 9);
    EXPECT_EQ (bytes[8 + length], 0);

    const juce::String text (juce::CharPointer_UTF8 (bytes + 8), length);
    // The XML must be written on one line.
    EXPECT_FALSE (text.containsAnyOf ("\r\n")) << text;
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <levelDemo>")) << text;

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "levelDemo");
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        // Each PARAM carries exactly an id and a value.
        EXPECT_EQ (child->getNumAttributes(), 2);
    }
    const std::map<juce::String, double> expected = {
        {"Gain", -6.0}, {"UI_Scale", 4.0}, {"Theme", 1.0}, {"Oversampling", 2.0}};
    EXPECT_EQ (savedValues (componentState), expected);
}

// Every case with oversampling on must restore converterLatency, and the one case with it off must
// restore no latency.
TEST_F (LevelDemoState, RoundTripRestoresEveryValue)
{
    const struct
    {
        double gain, scale, theme, oversampling;
        int latency;
    } cases[] = {
        {-6.0, 100.0, 0.0, 0.0, 0},
        {12.5, 50.0, 1.0, 2.0, converterLatency},
        {-24.0, 200.0, 1.0, 3.0, converterLatency},
        {24.0, 175.0, 0.0, 1.0, converterLatency},
    };
    for (const auto& c : cases)
    {
        set ("Gain", c.gain);
        set ("UI_Scale", c.scale);
        set ("Theme", c.theme);
        set ("Oversampling", c.oversampling);
        observe();
        const auto saved = plugin->getState();
        const auto values = parameterValues();

        // The saving instance stays alive while a fresh one is loaded and restored.
        auto original = std::move (plugin);
        plugin = load();
        plugin->setState (saved);
        // The normalised values must match exactly, bypass included.
        EXPECT_EQ (parameterValues(), values) << c.gain;
        expectObserved (c.gain, c.latency, "restored " + juce::String (c.gain));
        // Saving the restored instance again gives the same id/value pairs; the comparison goes
        // through savedValues, so the VST3 client's private data is not compared.
        EXPECT_EQ (savedValues (plugin->getState()), savedValues (saved)) << "saved again";
    }
}

TEST_F (LevelDemoState, RootTagMayDifferInCase)
{
    for (const auto* root : {"LEVELDEMO", "leveldemo", "LevelDemo", "levelDemo"})
    {
        set ("Gain", 3.0);
        set ("Oversampling", 0.0);
        // The starting point differs in both gain and latency, so the restore has to change both.
        expectObserved (3.0, 0, "before");
        plugin->setState (blobWith (levelDemoXml (root, "-6.0")));
        expectObserved (-6.0, converterLatency, root);
        EXPECT_EQ (parameter ("Theme").getCurrentValueAsText(), "Dark") << root;
        EXPECT_EQ (parameter ("UI_Scale").getCurrentValueAsText(), "150%") << root;
    }
}

TEST_F (LevelDemoState, AnotherPluginsBlobIsRefused)
{
    set ("Gain", 3.0);
    expectObserved (3.0, 0, "before");
    const auto values = parameterValues();
    // These roots differ by more than case: other names, a longer or shorter name, and the child
    // tag. Each one must be refused and leave everything unchanged.
    for (const auto* root : {"kvCompressor", "kvGate", "levelDemo2", "level", "PARAM"})
    {
        plugin->setState (blobWith (levelDemoXml (root, "-6.0")));
        EXPECT_EQ (parameterValues(), values) << root;
        expectObserved (3.0, 0, root);
    }
}

// Any cut inside the text leaves XML without its closing tag.
TEST_F (LevelDemoState, TruncatedBlobsAreIgnored)
{
    const auto blob = blobWith (levelDemoXml ("levelDemo", "-6.0"));
    // textEnd is the index of the terminating zero, so the loop tries every size from empty up to
    // the text cut one byte short, header cuts included.
    const auto textEnd = blob.getSize() - 1;
    set ("Gain", 3.0);
    expectObserved (3.0, 0, "before");
    const auto values = parameterValues();

    for (size_t size = 0; size < textEnd; ++size)
    {
        plugin->setState (juce::MemoryBlock (blob.getData(), size));
        // ASSERT stops at the first cut that is accepted.
        ASSERT_EQ (parameterValues(), values) << "cut to " << size << " bytes";
    }
    expectObserved (3.0, 0, "after the cut blobs");
}

TEST_F (LevelDemoState, CorruptBlobsAreIgnored)
{
    const auto valid = blobWith (levelDemoXml ("levelDemo", "-6.0"));
    // The valid text with its terminating zero but without the header; textLength excludes that
    // zero.
    const juce::MemoryBlock validText (static_cast<const char*> (valid.getData()) + 8, valid.getSize() - 8);
    const auto textLength = (juce::int32)valid.getSize() - 9;

    // A length of 0 or a negative length must be refused even though valid text follows it. The
    // last case is 64 zero bytes.
    std::vector<std::pair<juce::String, juce::MemoryBlock>> cases = {
        {"another magic number", withHeader (0x21324357, textLength, validText)},
        {"magic in the wrong byte order", withHeader (0x56433221, textLength, validText)},
        {"length 0", withHeader (magic, 0, validText)},
        {"negative length", withHeader (magic, -1, validText)},
        {"most negative length", withHeader (magic, std::numeric_limits<juce::int32>::min(), validText)},
        {"text that is not XML", blobWith ("this is not XML at all")},
        {"XML without an element", blobWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> ")},
        {"unclosed root", blobWith ("<levelDemo><PARAM id=\"Gain\" value=\"-6\"/>")},
        {"zero bytes", juce::MemoryBlock (64, true)},
    };
    // The fixed seed makes the same random cases on every run.
    juce::Random random (11);
    for (int i = 0; i < 40; ++i)
    {
        // nextInt with a range excludes its end, so sizes run from 1 to 399 bytes.
        juce::MemoryBlock bytes ((size_t)random.nextInt ({1, 400}));
        random.fillBitsRandomly (bytes.getData(), bytes.getSize());
        cases.emplace_back ("random bytes " + juce::String (i), bytes);
        // The same bytes behind the right magic and a length equal to their full size, with no
        // terminating zero.
        cases.emplace_back ("random text " + juce::String (i),
                            withHeader (magic, (juce::int32)bytes.getSize(), bytes));
    }

    set ("Gain", 3.0);
    expectObserved (3.0, 0, "before");
    const auto values = parameterValues();
    for (const auto& [what, blob] : cases)
    {
        plugin->setState (blob);
        EXPECT_EQ (parameterValues(), values) << what;
    }
    expectObserved (3.0, 0, "after the corrupt blobs");
}

// A blob is outside input: each value is clamped to its parameter's range or
// option count, and a missing or non-finite one takes the default.
TEST_F (LevelDemoState, RestoredValuesAreClampedOrDefaulted)
{
    // Expected results: a non-finite Gain takes the 0 dB default; 1e9 clamps to 24 and -100 to
    // -24; Oversampling 9 clamps to the last option (converter on), -2 clamps to option 0 (off),
    // NaN takes the off default; a missing Gain takes 0 dB.
    const struct
    {
        const char* gainText; // null: no Gain element
        const char* oversamplingText;
        double gainDb;
        int latency;
    } cases[] = {
        {"nan", "2", 0.0, converterLatency},
        {"inf", "2", 0.0, converterLatency},
        {"-inf", "2", 0.0, converterLatency},
        {"1e9", "2", 24.0, converterLatency},
        {"-100", "2", -24.0, converterLatency},
        {"-6", "9", -6.0, converterLatency},
        {"-6", "-2", -6.0, 0},
        {"-6", "nan", -6.0, 0},
        {nullptr, "1", 0.0, converterLatency},
    };
    for (const auto& c : cases)
    {
        set ("Gain", 3.0);
        set ("Oversampling", 0.0);
        // Each case starts from 3 dB with the converter off, so a clamp or a default shows as a
        // change.
        observe();
        juce::String xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <levelDemo>";
        if (c.gainText != nullptr)
            xml << "<PARAM id=\"Gain\" value=\"" << c.gainText << "\"/>";
        xml << "<PARAM id=\"Oversampling\" value=\"" << c.oversamplingText << "\"/></levelDemo>";
        plugin->setState (blobWith (xml));

        const juce::String what =
            juce::String (c.gainText == nullptr ? "no Gain" : c.gainText) + ", " + c.oversamplingText;
        expectObserved (c.gainDb, c.latency, what);
        // The shown text must follow the clamped or default value, for example "24.00" for 1e9.
        EXPECT_EQ (parameter ("Gain").getCurrentValueAsText(), juce::String (c.gainDb, 2)) << what;
    }
}
