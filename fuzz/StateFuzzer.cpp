// libFuzzer target: any bytes handed to setStateInformation. Each input is
// restored into a running level demo; the sanitizers catch bad memory use and
// the checks below catch values that escape their ranges.

#include "core/KvPluginAudioProcessor.h"
#include "levelDemo/levelDemo.h"

#include <cmath>
#include <cstdlib>

namespace
{
struct Fixture
{
    Fixture() { processor.prepareToPlay (48000.0, 64); }
    juce::ScopedJuceInitialiser_GUI juce;
    KvPluginInstance<levelDemo> processor{"levelDemo"};
    juce::AudioBuffer<float> buffer{3, 64};
    juce::MidiBuffer midi;
};

void require (bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static Fixture fixture;
    auto& processor = fixture.processor;
    processor.setStateInformation (data, static_cast<int> (size));

    fixture.buffer.clear();
    fixture.buffer.setSample (0, 0, 1.0f);
    processor.processBlock (fixture.buffer, fixture.midi);

    auto& demo = static_cast<levelDemo&> (processor.plugin);
    require (std::isfinite (demo.levelDb) && demo.levelDb >= -24.0f && demo.levelDb <= 24.0f);
    require (processor.sampleRateConverter.oversamplingChoice >= 1 &&
             processor.sampleRateConverter.oversamplingChoice <= 4);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < fixture.buffer.getNumSamples(); ++i)
            require (std::isfinite (fixture.buffer.getSample (c, i)));
    return 0;
}
