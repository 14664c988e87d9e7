/*
 * Stacks named toggles in a column, one row per toggle. ToggleSet's toggles act on their own, and
 * each click sends a change message. RadioButtonSet keeps one option on: where the state has a
 * parameter for an option, the parameters decide the choice and showChoice mirrors it onto the
 * buttons; otherwise the buttons' own states decide. shown holds the last choice put on screen so
 * showChoice can report a move. writing marks the set's own parameter writes, so parameterChanged
 * sends no message of its own for them.
 */
#include "ui/ToggleSets.h"

#include "core/Names.h"

#include <algorithm>

namespace Zorv
{
ToggleSetBase::ToggleSetBase (UiSpec& spec) : uiSpec (&spec) {}

// The click flips the state before onClick runs. The returned reference stays valid because each
// toggle lives in its own unique_ptr.
Toggle& ToggleSetBase::addToggle (const std::string& name)
{
    auto toggle = std::make_unique<Toggle> (name);
    addAndMakeVisible (*toggle);
    toggle->setButtonText (name);
    toggle->setClickingTogglesState (true);
    toggles.push_back (std::move (toggle));
    return *toggles.back();
}

void ToggleSetBase::resized()
{
    if (toggles.empty() || getWidth() == 0 || getHeight() == 0)
        return;
    const int inset = static_cast<int> (3.0f * uiScale);
    const int w = std::max (getWidth() - 2 * inset, 0);
    int y = 0;
    int remaining = getHeight();
    for (size_t i = 0; i < toggles.size(); ++i)
    {
        auto& toggle = *toggles[i];
        toggle.colour = juce::Colour (uiSpec->foregroundColour);
        toggle.fontHeight = uiSpec->fontSize * uiScale;
        // With three toggles, toggleHeight 20, uiScale 2 and height 100, the rows are 40, 40 and
        // 20. Less an inset of 6 at top and bottom, the buttons are 28, 28 and 8 high.
        const int r = std::min (static_cast<int> (uiSpec->toggleHeight * uiScale), remaining);
        toggle.setBounds (inset, inset + y, w, std::max (r - 2 * inset, 0));
        updateToggleStates (i);
        y += r;
        remaining -= r;
    }
    repaint();
}

ToggleSet::ToggleSet (const ToggleSetSpec& spec, UiSpec& ui) : ToggleSetBase (ui)
{
    for (const auto& member : spec.members)
        addToggle (member.name).onClick = [this] { sendChangeMessage(); };
}

RadioButtonSet::RadioButtonSet (const OptionsSpec& record, UiSpec& ui,
                                juce::AudioProcessorValueTreeState& state)
    : ToggleSetBase (ui)
{
    for (size_t i = 0; i < record.options.size(); ++i)
    {
        addToggle (record.options[i]).onClick = [this, i] { toggleClicked (i); };
        // An option with no parameter in the state gets null in both lists, which stay
        // index-aligned with toggles.
        auto* parameter = state.getParameter (mangleName ("rb", record.name, record.options[i]));
        parameters.push_back (parameter);
        attachments.push_back (parameter == nullptr
                                   ? nullptr
                                   : std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float)
                                                                                  { parameterChanged(); }));
    }
    showChoice(); // opening the editor writes nothing and needs no relayout
}

bool RadioButtonSet::isOn (size_t index) const
{
    return parameters[index] != nullptr ? parameters[index]->getValue() >= 0.5f
                                        : toggles[index]->getToggleState();
}

int RadioButtonSet::chosenOption() const
{
    // The last option that is on wins; none on gives 0.
    int chosen = 0;
    for (size_t i = 0; i < toggles.size(); ++i)
        if (isOn (i))
            chosen = static_cast<int> (i);
    return chosen;
}

bool RadioButtonSet::showChoice()
{
    const int chosen = chosenOption();
    for (size_t k = 0; k < toggles.size(); ++k)
        toggles[k]->setToggleState (static_cast<int> (k) == chosen, juce::dontSendNotification);
    const bool moved = chosen != shown;
    shown = chosen;
    return moved;
}

void RadioButtonSet::toggleClicked (size_t index)
{
    const auto chosen = static_cast<size_t> (chosenOption());
    // Only a click that turns on an option other than the current choice moves it.
    if (toggles[index]->getToggleState() && chosen != index)
    {
        if (attachments[index] != nullptr)
        {
            // The processor turns the other options off.
            writing = true;
            attachments[index]->setValueAsCompleteGesture (1.0f);
            writing = false;
        }
        else
        {
            // Without a parameter the buttons are the state, so the others are turned off here.
            for (size_t k = 0; k < toggles.size(); ++k)
                toggles[k]->setToggleState (k == index, juce::dontSendNotification);
        }
        showChoice();
        sendChangeMessage();
        return;
    }
    // The chosen option clicked again stays on; turning an option off never
    // selects it.
    showChoice();
}

void RadioButtonSet::updateToggleStates (size_t index)
{
    const int chosen = chosenOption();
    toggles[index]->setToggleState (static_cast<int> (index) == chosen, juce::dontSendNotification);
    shown = chosen;
}

void RadioButtonSet::parameterChanged()
{
    // A choice from the host or a state restore: the next layout shows what
    // follows from it.
    if (showChoice() && !writing)
        sendChangeMessage();
}
} // namespace Zorv
