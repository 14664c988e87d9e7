// The component state a DAW hands back is outside input. JUCE's VST3 client
// appends its private data to it (an int64 0, a ValueTree holding the host
// bypass, the tree's size as an int64, "JUCEPrivateData") and reads that back
// first; sizes that do not fit and trees whose counts are not backed by bytes
// must neither crash nor hang either plug-in, and a state the bundle saved
// itself must still restore.

#include "BundleHost.h"

#include "host/ComponentState.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <ostream>
#include <thread>

namespace
{
constexpr const char* privateDataMagic = "JUCEPrivateData";

struct Bundle
{
    const char* name;
    const char* path;
};

void PrintTo (const Bundle& bundle, std::ostream* out)
{
    *out << bundle.name;
}

const Bundle bundles[] = {{"levelDemo", LEVELDEMO_BUNDLE}, {"kvCompressor", KVCOMPRESSOR_BUNDLE}};

// Ends the test binary with a message when a call has not returned long after
// it should have, so that a hang fails the test instead of stalling the run.
class HangWatch
{
public:
    explicit HangWatch (juce::String what) : description (std::move (what)), watcher ([this] { watch(); }) {}
    ~HangWatch()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }
        wake.notify_one();
        watcher.join();
    }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock (mutex);
        if (!wake.wait_for (lock, std::chrono::seconds (30), [this] { return done; }))
        {
            std::fprintf (stderr, "did not return: %s\n", description.toRawUTF8());
            std::_Exit (EXIT_FAILURE);
        }
    }

    juce::String description;
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::thread watcher;
};

juce::MemoryBlock bytesOf (const juce::MemoryOutputStream& out)
{
    return {out.getData(), out.getDataSize()};
}

// What the VST3 client appends to the processor's blob, with the size field as given.
juce::MemoryBlock withTrailer (const juce::MemoryBlock& processorBlob, const juce::MemoryBlock& privateTree,
                               juce::uint64 sizeField)
{
    juce::MemoryOutputStream out;
    out << processorBlob;
    out.writeInt64 (0);
    out << privateTree;
    out.writeInt64 ((juce::int64)sizeField);
    out.write (privateDataMagic, std::strlen (privateDataMagic));
    return bytesOf (out);
}

juce::MemoryBlock withTrailer (const juce::MemoryBlock& processorBlob, const juce::MemoryBlock& privateTree)
{
    return withTrailer (processorBlob, privateTree, privateTree.getSize());
}

// The two states of the bug report: the level demo's blob with Gain at 3 dB,
// behind a trailer whose size field is 0x7fffffff, and behind a tree claiming
// 0x7fffffff properties.
juce::MemoryBlock reportedProcessorBlob()
{
    const juce::String xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <levelDemo><PARAM id=\"Gain\" value=\"3\"/></levelDemo>";
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt ((int)xml.getNumBytesAsUTF8());
    out.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    out.writeByte (0);
    return bytesOf (out);
}

juce::MemoryBlock rawBytes (std::initializer_list<int> bytes)
{
    juce::MemoryOutputStream out;
    for (auto b : bytes)
        out.writeByte ((char)b);
    return bytesOf (out);
}

juce::MemoryBlock treeHeader (int numProperties)
{
    juce::MemoryOutputStream out;
    out.writeString (privateDataMagic);
    out.writeCompressedInt (numProperties);
    return bytesOf (out);
}

juce::MemoryBlock concat (std::initializer_list<juce::MemoryBlock> parts)
{
    juce::MemoryOutputStream out;
    for (const auto& part : parts)
        out << part;
    return bytesOf (out);
}

juce::MemoryBlock reportedCrashState()
{
    const auto tree = concat ({treeHeader (1), rawBytes ({'B', 'y', 'p', 'a', 's', 's', 0, 1, 1, 3})});
    return withTrailer (reportedProcessorBlob(), tree, 0x7fffffff);
}

juce::MemoryBlock reportedHangState()
{
    const auto tree = concat ({treeHeader (0x7fffffff), rawBytes ({'B', 'y', 'p', 'a', 's', 's', 0})});
    return withTrailer (reportedProcessorBlob(), tree);
}

// A "Bypass" property holding a var whose own header is given, then nothing.
juce::MemoryBlock bypassVar (std::initializer_list<int> varBytes)
{
    return concat ({treeHeader (1), rawBytes ({'B', 'y', 'p', 'a', 's', 's', 0}), rawBytes (varBytes)});
}

// n trees nested in each other, each the only child of the one before.
juce::MemoryBlock nestedTrees (int depth)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < depth; ++i)
    {
        out.writeString ("T");
        out.writeCompressedInt (0);
        out.writeCompressedInt (1);
    }
    out.writeString ("T");
    out.writeCompressedInt (0);
    out.writeCompressedInt (0);
    return bytesOf (out);
}

// The "id" and "value" of each PARAM in a processor's blob (magic, length, XML, zero).
std::map<juce::String, juce::String> paramValues (const juce::MemoryBlock& blob)
{
    std::map<juce::String, juce::String> values;
    if (blob.getSize() <= 9)
        return values;
    const auto xml = juce::parseXML (juce::String (
        juce::CharPointer_UTF8 (static_cast<const char*> (blob.getData()) + 8), blob.getSize() - 9));
    if (xml != nullptr)
        for (auto* child : xml->getChildIterator())
            values[child->getStringAttribute ("id")] = child->getStringAttribute ("value");
    return values;
}

// Normalised values as the host sees them: a restored value comes back through
// the plug-in's own range, so it may differ from the one set in the last digits.
void expectNear (const std::vector<float>& actual, const std::vector<float>& expected,
                 const juce::String& what)
{
    ASSERT_EQ (actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], 1e-3) << what << ", parameter " << i;
}

class StateTrailer : public ::testing::TestWithParam<Bundle>
{
protected:
    void SetUp() override { plugin = load(); }

    std::unique_ptr<Zorv::Host::HostedPlugin> load() const { return BundleHost::load (GetParam().path); }

    static std::vector<float> valuesOf (Zorv::Host::HostedPlugin& hosted)
    {
        std::vector<float> values;
        for (auto* p : hosted.instance().getParameters())
            values.push_back (p->getValue());
        return values;
    }

    void restore (const juce::MemoryBlock& state, const juce::String& what)
    {
        const HangWatch watch (juce::String (GetParam().name) + ": " + what);
        plugin->setState (state);
    }

    // Every parameter off its default, on one of its steps, the bypass on.
    static void moveOffDefaults (Zorv::Host::HostedPlugin& hosted)
    {
        auto* bypass = hosted.instance().getBypassParameter();
        for (auto* p : hosted.instance().getParameters())
        {
            auto value = p == bypass ? 1.0f : std::fmod (p->getDefaultValue() + 0.37f, 1.0f);
            if (const auto steps = p->getNumSteps();
                steps < juce::AudioProcessor::getDefaultNumParameterSteps())
                value = std::round (value * float (steps - 1)) / float (steps - 1);
            p->setValueNotifyingHost (value);
        }
    }

    // The state another instance of the bundle saves with its parameters moved.
    juce::MemoryBlock savedChangedState()
    {
        auto other = load();
        moveOffDefaults (*other);
        return other->getState();
    }

    // What the processor's blob alone does to a fresh instance.
    std::vector<float> valuesFromProcessorBlob (const juce::MemoryBlock& blob)
    {
        auto fresh = load();
        fresh->setState (blob);
        return valuesOf (*fresh);
    }

    // Still renders: finite output, carrying the input's signal.
    void expectRenders (const juce::String& what)
    {
        const auto input = BundleHost::sine (0.25, 1000.0, 4096, 48000.0);
        Zorv::Host::RenderSettings settings;
        juce::String error;
        const auto output = Zorv::Host::render (*plugin, input, nullptr, settings, error);
        ASSERT_TRUE (output) << what << ": " << error;
        double squares = 0.0;
        for (int c = 0; c < output->samples.getNumChannels(); ++c)
            for (int i = 0; i < output->samples.getNumSamples(); ++i)
            {
                const auto sample = output->samples.getSample (c, i);
                ASSERT_TRUE (std::isfinite (sample)) << what;
                squares += (double)sample * sample;
            }
        EXPECT_GT (squares, 0.0) << what;
    }

    // A state the bundle saved restores every value into this instance, which
    // saves the same state again.
    void expectRoundTrip (const juce::String& what)
    {
        const auto saved = savedChangedState();
        const auto before = valuesOf (*plugin);
        restore (saved, "round trip " + what);
        auto reference = load();
        moveOffDefaults (*reference);
        EXPECT_NE (valuesOf (*plugin), before) << what;
        expectNear (valuesOf (*plugin), valuesOf (*reference), what);
        const auto savedAgain = Zorv::Host::splitComponentState (plugin->getState());
        const auto savedFirst = Zorv::Host::splitComponentState (saved);
        EXPECT_EQ (paramValues (savedAgain.processorState), paramValues (savedFirst.processorState)) << what;
        EXPECT_EQ (savedAgain.privateData, savedFirst.privateData) << what;
        expectRenders (what);
    }

    std::unique_ptr<Zorv::Host::HostedPlugin> plugin;
};

TEST_P (StateTrailer, SavedStateRoundTrips)
{
    const auto split = Zorv::Host::splitComponentState (savedChangedState());
    EXPECT_GT (split.privateData.getSize(), 0u) << "the client's trailer is there";
    expectRoundTrip ("saved state");
}

TEST_P (StateTrailer, ReportedStatesNeitherCrashNorHang)
{
    const auto refusedValues = valuesOf (*plugin);
    const auto appliedValues = valuesFromProcessorBlob (reportedProcessorBlob());

    restore (reportedCrashState(), "trailer size 0x7fffffff");
    EXPECT_EQ (valuesOf (*plugin), refusedValues) << "a trailer that does not fit refuses the state";
    expectRenders ("after the trailer size 0x7fffffff");

    restore (reportedHangState(), "0x7fffffff properties");
    EXPECT_EQ (valuesOf (*plugin), appliedValues) << "the blob is read without the unreadable tree";
    expectRenders ("after 0x7fffffff properties");

    expectRoundTrip ("after the reported states");
}

// Size fields that point before the state's start, or wrap around, refuse it whole.
TEST_P (StateTrailer, SizeFieldsThatDoNotFitRefuseTheState)
{
    const auto state = savedChangedState();
    const auto saved = Zorv::Host::splitComponentState (state);
    const auto& blob = saved.processorState;
    const auto& trailer = saved.privateData; // int64 0, tree, size, magic
    const auto treeSize = trailer.getSize() - 2 * sizeof (juce::int64) - std::strlen (privateDataMagic);
    const juce::MemoryBlock treeOnly (static_cast<const char*> (trailer.getData()) + sizeof (juce::int64),
                                      treeSize);
    ASSERT_EQ (withTrailer (blob, treeOnly), state) << "the trailer as the client writes it";
    const auto beforeTree =
        blob.getSize() + treeSize; // the most that fits: all bytes before the int64 0 are blob

    const juce::uint64 max = std::numeric_limits<juce::uint64>::max();
    const struct
    {
        juce::uint64 sizeField;
        const char* what;
    } cases[] = {
        {0x7fffffff, "0x7fffffff"},
        {0x80000000, "0x80000000"},
        {0xffffffff, "0xffffffff"},
        {0x7fffffffffffffff, "0x7fffffffffffffff"},
        {0x8000000000000000, "0x8000000000000000"},
        {max, "2^64 - 1"},
        {max - 7, "2^64 - 8"},
        {max - 30, "2^64 - 31"},
        {max - beforeTree, "2^64 - the bytes before it"},
        {beforeTree + 1, "one byte more than there is"},
        {beforeTree + 8, "the int64 0 counted in"},
    };

    const auto before = valuesOf (*plugin);
    for (const auto& c : cases)
    {
        restore (withTrailer (blob, treeOnly, c.sizeField), c.what);
        EXPECT_EQ (valuesOf (*plugin), before) << c.what;
    }

    // Too short to hold the int64 0, the size field and the magic.
    for (size_t size = std::strlen (privateDataMagic); size < 2 * sizeof (juce::int64) + 15; ++size)
    {
        juce::MemoryOutputStream out;
        out.writeRepeatedByte (0, size - std::strlen (privateDataMagic));
        out.write (privateDataMagic, std::strlen (privateDataMagic));
        restore (bytesOf (out), juce::String (size) + " bytes ending in the magic");
        EXPECT_EQ (valuesOf (*plugin), before) << size;
    }
    expectRenders ("after the size fields");

    restore (state, "the saved state");
    EXPECT_NE (valuesOf (*plugin), before) << "the saved state is read after the refused ones";
}

// A tree whose counts or sizes are not backed by its bytes is skipped; the
// processor's blob in front of it is still read and the bypass stays as it was.
TEST_P (StateTrailer, TreesClaimingMoreThanTheirBytesAreSkipped)
{
    const struct
    {
        juce::MemoryBlock tree;
        const char* what;
    } cases[] = {
        {concat ({treeHeader (0x7fffffff), rawBytes ({'B', 'y', 'p', 'a', 's', 's', 0})}),
         "0x7fffffff properties"},
        {concat ({treeHeader (0), rawBytes ({4, 0xff, 0xff, 0xff, 0x7f})}), "0x7fffffff children"},
        {concat ({treeHeader (0), rawBytes ({4, 0xff, 0xff, 0xff, 0x0f, 'T', 0, 0, 0})}),
         "2^28 - 1 children, one there"},
        {bypassVar ({4, 0xff, 0xff, 0xff, 0x7f, 8}), "a binary value of 2^31 - 2 bytes"},
        {bypassVar ({1, 6, 7, 4, 0xff, 0xff, 0xff, 0x7f}), "an array of 0x7fffffff elements"},
        {nestedTrees (100000), "trees nested 100000 deep"},
    };

    // The processor's blob moves every parameter but the bypass, which only the tree holds.
    const auto processorBlob = Zorv::Host::splitComponentState (savedChangedState()).processorState;
    const auto applied = valuesFromProcessorBlob (processorBlob);
    ASSERT_NE (applied, valuesOf (*plugin));
    for (const auto& c : cases)
    {
        plugin = load();
        restore (withTrailer (processorBlob, c.tree), c.what);
        EXPECT_EQ (valuesOf (*plugin), applied) << c.what;
        expectRenders (c.what);
    }
}

INSTANTIATE_TEST_SUITE_P (Bundles, StateTrailer, ::testing::ValuesIn (bundles),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
