#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// JUCE's message manager on the test thread, which is where a DAW creates and
// drives plug-ins; hosted instances are deleted by their tests before TearDown.
class HostTestEnvironment : public ::testing::Environment
{
public:
    // A plug-in's JUCE connects to the X server when it loads, to :0 when DISPLAY
    // is unset, and ends the process if that server goes away. Without a display
    // of their own these tests point it at one that no server uses.
    static void pinDisplay()
    {
        const char* display = std::getenv ("DISPLAY");
        if (display == nullptr || *display == '\0')
            setenv ("DISPLAY", ":65500", 1);
    }

    void SetUp() override
    {
        pinDisplay();
        juce::MessageManager::getInstance();
    }
    void TearDown() override
    {
        juce::DeletedAtShutdown::deleteAll();
        juce::MessageManager::deleteInstance();
    }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment (new HostTestEnvironment);
} // namespace
