// update() runs on the thread that processes, at the start of a block, while
// the message thread changes parameters and the editor reads the meters.

#include "RmsMeterRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
// The plug-in, noting which thread each update() runs on.
class updateWatchingMeter : public kvRmsMeter
{
public:
    void update() override
    {
        if (std::this_thread::get_id() == audioThread.load())
            ++onAudioThread;
        else
            ++elsewhere;
        kvRmsMeter::update();
    }

    std::atomic<std::thread::id> audioThread{};
    std::atomic<int> onAudioThread{0};
    std::atomic<int> elsewhere{0};
};
} // namespace

TEST (RmsMeterThreads, UpdateRunsOnlyOnTheAudioThreadWhileTheEditorAndHostChangeThings)
{
    RigProcessor<updateWatchingMeter> p;
    p.prepareToPlay (48000.0, 64);
    auto editor = p.openEditor();
    editor->stopTimer();

    std::atomic<bool> running{true};
    std::atomic<bool> started{false};
    std::thread audio (
        [&]
        {
            p.dsp().audioThread = std::this_thread::get_id();
            started = true;
            const auto signal = RmsMeterRig::sine (0.5, 1000.0, 48000.0);
            long position = 0;
            while (running)
            {
                RmsMeterRig::feed (p, signal, position, 64, 64);
                position += 64;
            }
        });
    while (!started)
        std::this_thread::yield();
    const int before = p.dsp().elsewhere.load();

    // Every change on the message thread, with editor ticks between them.
    for (int i = 0; i < 200; ++i)
    {
        p.setValue ("RMS_Time", float (1 + (i * 37) % 1000));
        p.setValue ("Decay", float (i % 10) / 10.0f);
        p.setValue ("Hold", float (i % 7));
        editor->timerCallback();
        std::this_thread::sleep_for (std::chrono::microseconds (500));
    }
    p.setValue ("RMS_Time", 123.0f);
    p.setValue ("Hold", 4.0f);
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    running = false;
    audio.join();

    EXPECT_EQ (p.dsp().elsewhere.load(), before);
    EXPECT_GT (p.dsp().onAudioThread.load(), 0);
    // The last change arrived, on both channels and in both records.
    EXPECT_EQ (p.dsp().rmsDetector.left.numBlocks.load(), 123);
    EXPECT_EQ (p.dsp().rmsDetector.right.numBlocks.load(), 123);
    for (const auto& record : p.dsp().meters)
        EXPECT_EQ (record.holdTime.load(), 4.0f);
    // And the editor's meters still read something sensible.
    editor->timerCallback();
    for (auto& meter : editor->meterGroup.meters)
        EXPECT_TRUE (std::isfinite (meter->leftMeter().level));
}
