// The "Bad Grid Layout" box needs a display: this binary runs under Xvfb.

#include "UiRigs.h"
#include "host/cli/WindowManagerAtoms.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Exactly 18 knobs, the most that a 3 x 6 grid holds.
struct eighteenKnobsRig : manyKnobsRig
{
    eighteenKnobsRig() : manyKnobsRig (18) {}
};

// Every top-level window that is an AlertWindow, in JUCE's window order.
std::vector<juce::AlertWindow*> alertWindows()
{
    std::vector<juce::AlertWindow*> windows;
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            windows.push_back (alert);
    return windows;
}

void dismissAll()
{
    for (auto* alert : alertWindows())
        alert->triggerButtonClick ("OK");
    // Pumping messages lets the closing take effect before anyone counts windows again.
    dispatchMessages();
}

struct KnobGridWarning : ::testing::Test
{
    static void SetUpTestSuite() { Zorv::Host::createWindowManagerAtoms(); }
    // A failed test would otherwise leave a modal box open for the next one.
    void TearDown() override { dismissAll(); }
};

TEST_F (KnobGridWarning, OpensAtConstructionAndAtEveryLayout)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr) << "needs a display";
    RigProcessor<manyKnobsRig> p; // 19 knobs in at most 3 x 6
    auto e = p.openEditor();
    dispatchMessages();
    auto windows = alertWindows();
    ASSERT_EQ (windows.size(), 1u);
    EXPECT_EQ (windows[0]->getName(), "Bad Grid Layout");
    EXPECT_EQ (windows[0]->getAlertType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (windows[0]->getNumButtons(), 1);
    EXPECT_TRUE (windows[0]->isCurrentlyModal());
    // The first knob is hidden or has no bounds, so no grid was laid out.
    EXPECT_FALSE (e->knobSliders[0]->isVisible() && !e->knobSliders[0]->getBounds().isEmpty());
    dismissAll(); // with its one button
    EXPECT_TRUE (alertWindows().empty());

    // With the timer stopped, the only layout pass is the explicit call, which uiDirty marks as
    // needed.
    e->stopTimer();
    p.dsp().uiDirty = true;
    e->timerCallback(); // a layout pass
    dispatchMessages();
    EXPECT_EQ (alertWindows().size(), 1u);
}

TEST_F (KnobGridWarning, EighteenKnobsFit)
{
    RigProcessor<eighteenKnobsRig> p;
    auto e = p.openEditor();
    dispatchMessages();
    EXPECT_TRUE (alertWindows().empty());
    // The last of the 18 knobs gets room.
    EXPECT_FALSE (e->knobSliders[17]->getBounds().isEmpty());
}
} // namespace
