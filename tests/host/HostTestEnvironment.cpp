#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

namespace
{
// JUCE's message manager on the test thread, which is where a DAW creates and
// drives plug-ins; hosted instances are deleted by their tests before TearDown.
class HostTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { juce::MessageManager::getInstance(); }
    void TearDown() override
    {
        juce::DeletedAtShutdown::deleteAll();
        juce::MessageManager::deleteInstance();
    }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment (new HostTestEnvironment);
} // namespace
