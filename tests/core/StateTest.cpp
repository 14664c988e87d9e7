/*
 * Checks how a plug-in processor writes and reads its saved state: a binary wrapper around one
 * line of XML holding one PARAM element per parameter. Each test builds a processor and often sets
 * some parameters. It then hands setStateInformation a blob, either one from getStateInformation
 * or one that stateBlobOf builds from XML text. Values are read back from the parameter tree or
 * from the DSP object. Restored values reach the DSP object only after a block runs or
 * prepareToPlay is called, so the tests that inspect it call one of these first.
 */
#include "StateBlob.h"
#include "TestRig.h"
#include "levelDemo/levelDemo.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Builds XML text in the same one-line form the processor saves: the declaration, one space, then
// the root element wrapping the given PARAM elements.
juce::String paramXml (const juce::String& root, const juce::String& params)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + root + ">" + params + "</" + root + ">";
}

// Returns the parameter's value in its own range rather than normalised, so a Gain restored from
// "-6" reads back as -6.
float valueOf (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    return state.getRawParameterValue (id)->load();
}
} // namespace

TEST (State, BlobIsOneLineOfXmlInTheBinaryWrapper)
{
    KvPluginInstance<levelDemo> processor ("levelDemo");
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);

    // A blob needs 8 header bytes and a trailing terminator, so more than 9 bytes means the XML
    // text is not empty.
    ASSERT_GT (blob.getSize(), 9u);
    const auto* bytes = static_cast<const std::uint8_t*> (blob.getData());
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    // The length field is little-endian. For example, bytes 0x2A 0x01 0x00 0x00 give 0x12A = 298.
    const auto length = std::uint32_t (bytes[4]) | std::uint32_t (bytes[5]) << 8 |
                        std::uint32_t (bytes[6]) << 16 | std::uint32_t (bytes[7]) << 24;
    // The total size is the 8-byte header plus the text plus one zero byte, so a 307-byte blob
    // must carry 298 bytes of text.
    EXPECT_EQ (length, blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    // The text is read with its explicit length, so the terminator is not part of it.
    const juce::String text (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (bytes + 8)), length);
    EXPECT_FALSE (text.containsChar ('\n'));
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <levelDemo>"));
    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    juce::StringArray ids;
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_EQ (child->getNumAttributes(), 2);
        ids.add (child->getStringAttribute ("id"));
    }
    // Sorting makes the check independent of the order in which the processor writes its
    // parameters.
    ids.sort (false);
    EXPECT_EQ (ids.joinIntoString (","), "Gain,Oversampling,Theme,UI_Scale");
}

TEST (State, RoundTripRestoresEveryParameterAndVariable)
{
    TestRigProcessor source;
    // The ids follow testRig's labels: spaces become underscores, and members of knob groups,
    // radio sets and toggle sets carry a kg:, rb: or tg: prefix with the group name.
    const std::pair<const char*, float> settings[] = {
        {"kg:Low_Mid:Gain", 3.5f}, {"kg:Low_Mid:Q", 4.0f}, {"Threshold", -33.25f}, {"SC_HPF", 1234.5f},
        {"Make_Up", 6.0f},         {"SC_Listen", 1.0f},    {"Detector", 1.0f},     {"UI_Scale", 6.0f},
        {"Theme", 1.0f},           {"Oversampling", 2.0f}, {"rb:Mode:Bell", 0.0f}, {"rb:Mode:Shelf", 1.0f},
        {"tg:Solo:Low", 1.0f},     {"tg:Solo:High", 0.0f}};
    for (const auto& [id, value] : settings)
        source.setValue (id, value);
    juce::MemoryBlock blob;
    source.getStateInformation (blob);

    TestRigProcessor restored;
    // Preparing before the restore means the restore must reset the DSP object at the restored
    // oversampling rate, which the last assertion checks.
    restored.prepareToPlay (48000.0, 512);
    restored.setStateInformation (blob.getData(), int (blob.getSize()));
    for (const auto& [id, value] : settings)
        EXPECT_FLOAT_EQ (valueOf (restored.valueTreeState, id), value) << id;

    restored.applyChanges();
    auto& rig = restored.rig();
    EXPECT_FLOAT_EQ (rig.groupGain, 3.5f);
    EXPECT_FLOAT_EQ (rig.threshold, -33.25f);
    EXPECT_FLOAT_EQ (rig.frequency, 1234.5f);
    EXPECT_FLOAT_EQ (rig.makeUp, 6.0f);
    EXPECT_TRUE (rig.listen);
    EXPECT_EQ (rig.detector, 1);
    // Shelf is on and Bell is off, so the mode becomes Shelf's index, 1, in {Wideband, Shelf,
    // Bell}.
    EXPECT_EQ (rig.mode, 1);
    EXPECT_TRUE (rig.soloLow);
    EXPECT_FALSE (rig.soloHigh);
    EXPECT_EQ (restored.sampleRateConverter.oversamplingChoice, 3);
    // Oversampling value 2 selects factor 4, so the last reset ran at 4 × 48000 = 192000 Hz.
    EXPECT_EQ (restored.sampleRateConverter.oversamplingFactor, 4u);
    EXPECT_EQ (rig.resetRates.back(), 4.0f * 48000.0f);
}

TEST (State, RadioSetTakesItsLastOptionThatIsOnOrItsFirst)
{
    struct Case
    {
        const char* params;
        int mode;
    };
    // In each case the mode is the index of the last option whose value is 1, or 0 when none is.
    // Shelf and Bell both on gives 2. All off, or only Wideband on, gives 0.
    for (const auto& c :
         {Case{"<PARAM id=\"rb:Mode:Wideband\" value=\"0\"/><PARAM id=\"rb:Mode:Shelf\" value=\"0\"/>"
               "<PARAM id=\"rb:Mode:Bell\" value=\"0\"/>",
               0},
          Case{"<PARAM id=\"rb:Mode:Wideband\" value=\"0\"/><PARAM id=\"rb:Mode:Shelf\" value=\"1\"/>"
               "<PARAM id=\"rb:Mode:Bell\" value=\"1\"/>",
               2},
          Case{"<PARAM id=\"rb:Mode:Wideband\" value=\"1\"/><PARAM id=\"rb:Mode:Shelf\" value=\"0\"/>"
               "<PARAM id=\"rb:Mode:Bell\" value=\"0\"/>",
               0}})
    {
        // The mode starts at 1, which no case expects, so a restore that changed nothing would
        // fail.
        TestRigProcessor processor;
        processor.setValue ("rb:Mode:Bell", 0.0f);
        processor.setValue ("rb:Mode:Shelf", 1.0f);
        processor.applyChanges();
        ASSERT_EQ (processor.rig().mode, 1);
        const auto blob = Zorv::Test::stateBlobOf (paramXml ("testRig", c.params));
        processor.setStateInformation (blob.getData(), int (blob.getSize()));
        processor.applyChanges();
        EXPECT_EQ (processor.rig().mode, c.mode) << c.params;
    }
}

// The root tag "LEVELDEMO" is accepted for a plug-in named "levelDemo".
TEST (State, RootTagIsComparedWithoutCase)
{
    KvPluginInstance<levelDemo> processor ("levelDemo");
    const auto blob = Zorv::Test::stateBlobOf (paramXml ("LEVELDEMO", "<PARAM id=\"Gain\" value=\"-6\"/>"));
    processor.setStateInformation (blob.getData(), int (blob.getSize()));
    EXPECT_FLOAT_EQ (valueOf (processor.valueTreeState, "Gain"), -6.0f);
    // Only prepareToPlay pushes the restored Gain into the DSP object, where -6 dB becomes
    // 10^(-6/20) ≈ 0.5011872.
    processor.prepareToPlay (44100.0, 64);
    auto& demo = static_cast<levelDemo&> (processor.plugin);
    EXPECT_FLOAT_EQ (demo.levelDb, -6.0f);
    EXPECT_NEAR (demo.levelGain, 0.5011872f, 1e-6f);
}

// Blobs a host might hand over that must change nothing.
TEST (State, RefusedBlobsChangeNothing)
{
    // Every bad blob is derived from this valid one, which sets Gain to -6, so a wrongly accepted
    // blob would show as -6 instead of 12.
    const auto good = Zorv::Test::stateBlobOf (paramXml ("levelDemo", "<PARAM id=\"Gain\" value=\"-6\"/>"));
    auto badMagic = good;
    static_cast<char*> (badMagic.getData())[0] = 'X';
    auto zeroLength = good;
    std::memset (static_cast<char*> (zeroLength.getData()) + 4, 0, 4);
    auto negativeLength = good;
    // All four length bytes set to 0xff give 0xFFFFFFFF, which is -1 when read as a signed 32-bit
    // value.
    std::memset (static_cast<char*> (negativeLength.getData()) + 4, 0xff, 4);
    auto invalidUtf8 = good;
    // Byte 20 lies 12 bytes into the XML text, and 0xff never occurs in valid UTF-8.
    static_cast<unsigned char*> (invalidUtf8.getData())[20] = 0xff;

    struct Case
    {
        const char* what;
        juce::MemoryBlock blob;
        // A size of -1 stands for the whole blob. Other sizes hand over only a prefix, as with
        // "header only" at 8 bytes and "truncated XML" at 30.
        int size;
    };
    const Case cases[] = {
        {"empty", {}, 0},
        {"header only", good, 8},
        {"truncated XML", good, 30},
        {"another magic", badMagic, int (badMagic.getSize())},
        {"zero length", zeroLength, int (zeroLength.getSize())},
        {"negative length", negativeLength, int (negativeLength.getSize())},
        {"invalid UTF-8", invalidUtf8, int (invalidUtf8.getSize())},
        {"another plug-in",
         Zorv::Test::stateBlobOf (paramXml ("kvCompressor", "<PARAM id=\"Gain\" value=\"-6\"/>")), -1},
        {"not XML", Zorv::Test::stateBlobOf ("Gain=-6"), -1},
        {"deep nesting", Zorv::Test::stateBlobOf (juce::String::repeatedString ("<a>", 100000)), -1},
        {"instruction inside an element",
         Zorv::Test::stateBlobOf (
             "<levelDemo><PARAM id=\"Gain\" value=\"-6\"/>?<?xml version=\"1.0\"?>6</levelDemo>"),
         -1},
        {"comment",
         Zorv::Test::stateBlobOf (paramXml ("levelDemo", "<!-- --><PARAM id=\"Gain\" value=\"-6\"/>")), -1},
    };
    for (const auto& c : cases)
    {
        KvPluginInstance<levelDemo> processor ("levelDemo");
        // Gain's range is -24 to 24 dB, so the normalised value 0.75 is -24 + 0.75 × 48 = 12 dB,
        // which every refused blob must leave in place.
        processor.valueTreeState.getParameter ("Gain")->setValueNotifyingHost (0.75f);
        const int size = c.size < 0 ? int (c.blob.getSize()) : c.size;
        processor.setStateInformation (c.blob.getData(), size);
        EXPECT_FLOAT_EQ (valueOf (processor.valueTreeState, "Gain"), 12.0f) << c.what;
    }
}

TEST (State, ValuesAreClampedAndBadOnesTakeTheDefault)
{
    struct Case
    {
        const char* gain;
        const char* oversampling;
        float expectedGain;
        float expectedOversampling;
    };
    // Out-of-range numbers are clamped: Gain 1e9 becomes 24 and Oversampling 7 becomes 3. Values
    // that are not finite or not fully numeric fall back to the default of 0. Surrounding spaces
    // are accepted, so " 5.5 " reads as 5.5.
    for (const auto& c :
         {Case{"1e9", "7", 24.0f, 3.0f}, Case{"-1e9", "-3", -24.0f, 0.0f}, Case{"nan", "inf", 0.0f, 0.0f},
          Case{"12abc", "", 0.0f, 0.0f}, Case{" 5.5 ", "2", 5.5f, 2.0f}})
    {
        KvPluginInstance<levelDemo> processor ("levelDemo");
        processor.valueTreeState.getParameter ("Gain")->setValueNotifyingHost (0.75f);
        const auto blob = Zorv::Test::stateBlobOf (
            paramXml ("levelDemo", juce::String ("<PARAM id=\"Gain\" value=\"") + c.gain +
                                       "\"/><PARAM id=\"Oversampling\" value=\"" + c.oversampling +
                                       "\"/><PARAM id=\"Bogus\" value=\"1\"/>"));
        processor.setStateInformation (blob.getData(), int (blob.getSize()));
        EXPECT_FLOAT_EQ (valueOf (processor.valueTreeState, "Gain"), c.expectedGain) << c.gain;
        EXPECT_FLOAT_EQ (valueOf (processor.valueTreeState, "Oversampling"), c.expectedOversampling)
            << c.oversampling;

        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        // The unknown id "Bogus" is dropped on restore and never written back.
        EXPECT_FALSE (saved.toString().contains ("Bogus"));
    }
}

TEST (State, MissingParametersReturnToTheirDefaults)
{
    KvPluginInstance<levelDemo> processor ("levelDemo");
    // Gain at normalised 1.0 is 24 dB. Because the blob omits Gain, the restore brings it back to
    // its default of 0 instead of keeping it.
    processor.valueTreeState.getParameter ("Gain")->setValueNotifyingHost (1.0f);
    processor.valueTreeState.getParameter ("Theme")->setValueNotifyingHost (1.0f);
    const auto blob = Zorv::Test::stateBlobOf (paramXml ("levelDemo", "<PARAM id=\"Theme\" value=\"1\"/>"));
    processor.setStateInformation (blob.getData(), int (blob.getSize()));
    EXPECT_FLOAT_EQ (valueOf (processor.valueTreeState, "Gain"), 0.0f);
    EXPECT_FLOAT_EQ (valueOf (processor.valueTreeState, "Theme"), 1.0f);
}

TEST (State, RestoreAlwaysResetsAtTheStoredOversampling)
{
    for (int index : {0, 2})
    {
        TestRigProcessor processor;
        // Value 3 gives factor 8 (2^3), which the prepare below confirms.
        processor.setValue ("Oversampling", 3.0f);
        processor.prepareToPlay (48000.0, 256);
        ASSERT_EQ (processor.sampleRateConverter.oversamplingFactor, 8u);
        const auto resets = processor.rig().resetRates.size();

        const auto blob = Zorv::Test::stateBlobOf (
            paramXml ("testRig", "<PARAM id=\"Oversampling\" value=\"" + juce::String (index) + "\"/>"));
        processor.setStateInformation (blob.getData(), int (blob.getSize()));
        processor.applyChanges();
        // Index 0 gives factor 1 with the converter bypassed. Index 2 gives factor 4, so exactly
        // one new reset runs at 48000 × 4 = 192000 Hz.
        const unsigned factor = index == 0 ? 1u : 4u;
        EXPECT_EQ (processor.sampleRateConverter.oversamplingFactor, factor);
        EXPECT_EQ (processor.sampleRateConverter.bypassed, index == 0);
        ASSERT_EQ (processor.rig().resetRates.size(), resets + 1);
        EXPECT_EQ (processor.rig().resetRates.back(), 48000.0f * float (factor));
    }
}

// Whatever a restore left in the parameter tree, the next saved state holds
// every parameter once, in the processor's order, with its value; read back
// and saved again, it is the same bytes.
TEST (State, ASavedStateHoldsEveryParameterWithItsValueInOneOrder)
{
    struct Case
    {
        const char* what;
        const char* params;
    };
    const Case cases[] = {
        {"nothing", ""},
        {"only Gain", "<PARAM id=\"Gain\" value=\"-6\"/>"},
        {"not finite", "<PARAM id=\"Gain\" value=\"nan\"/><PARAM id=\"Oversampling\" value=\"inf\"/>"},
        {"not numbers", "<PARAM id=\"UI_Scale\" value=\"big\"/><PARAM id=\"Theme\" value=\"\"/>"},
        {"no values", "<PARAM id=\"Theme\"/><PARAM id=\"Gain\"/>"},
        {"another order", "<PARAM id=\"Oversampling\" value=\"1\"/><PARAM id=\"Theme\" value=\"1\"/>"
                          "<PARAM id=\"UI_Scale\" value=\"4\"/><PARAM id=\"Gain\" value=\"3.5\"/>"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        KvPluginInstance<levelDemo> processor ("levelDemo");
        processor.valueTreeState.getParameter ("Gain")->setValueNotifyingHost (0.75f);
        const auto blob = Zorv::Test::stateBlobOf (paramXml ("levelDemo", c.params));
        processor.setStateInformation (blob.getData(), int (blob.getSize()));
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);

        // The first 8 bytes are the header and the last byte is the terminator, so the text is
        // size - 9 bytes starting at offset 8.
        const auto xml = juce::parseXML (juce::String::fromUTF8 (
            static_cast<const char*> (saved.getData()) + 8, int (saved.getSize()) - 9));
        ASSERT_NE (xml, nullptr);
        const auto& parameters = processor.getParameters();
        ASSERT_EQ (xml->getNumChildElements(), parameters.size());
        for (int i = 0; i < parameters.size(); ++i)
        {
            const auto* child = xml->getChildElement (i);
            const auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
            ASSERT_NE (parameter, nullptr);
            EXPECT_EQ (child->getStringAttribute ("id"), parameter->paramID) << i;
            ASSERT_TRUE (child->hasAttribute ("value")) << parameter->paramID;
            EXPECT_EQ (child->getDoubleAttribute ("value"),
                       valueOf (processor.valueTreeState, parameter->paramID))
                << parameter->paramID;
        }

        // Restoring the saved bytes into a fresh processor and saving again must reproduce them
        // exactly.
        KvPluginInstance<levelDemo> reloaded ("levelDemo");
        reloaded.setStateInformation (saved.getData(), int (saved.getSize()));
        juce::MemoryBlock savedAgain;
        reloaded.getStateInformation (savedAgain);
        EXPECT_EQ (savedAgain, saved) << savedAgain.toString() << "\ninstead of\n" << saved.toString();
    }
}
