#include "ui/ToggleSets.h"

#include "core/Names.h"

#include <algorithm>

namespace Zorv
{
ToggleSetBase::ToggleSetBase (UiSpec& spec) : uiSpec (&spec) {}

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
        auto* parameter = state.getParameter (mangleName ("rb", record.name, record.options[i]));
        parameters.push_back (parameter);
        attachments.push_back (
            parameter == nullptr ? nullptr
                                 : std::make_unique<juce::ParameterAttachment> (
                                       *parameter, [this, i] (float value) { parameterChanged (i, value); }));
    }
    // The first layout shows the parameters; opening the editor needs no relayout.
    writing = true;
    for (auto& attachment : attachments)
        if (attachment != nullptr)
            attachment->sendInitialUpdate();
    writing = false;
}

bool RadioButtonSet::isOn (size_t index) const
{
    return parameters[index] != nullptr ? parameters[index]->getValue() >= 0.5f
                                        : toggles[index]->getToggleState();
}

int RadioButtonSet::chosenOption() const
{
    int chosen = 0;
    for (size_t i = 0; i < toggles.size(); ++i)
        if (isOn (i))
            chosen = static_cast<int> (i);
    return chosen;
}

void RadioButtonSet::setOption (size_t index, bool on)
{
    if (attachments[index] != nullptr)
    {
        writing = true;
        attachments[index]->setValueAsCompleteGesture (on ? 1.0f : 0.0f); // writes only a change
        writing = false;
    }
    toggles[index]->setToggleState (on, juce::dontSendNotification);
}

void RadioButtonSet::toggleClicked (size_t index)
{
    const int chosen = chosenOption();
    if (toggles[index]->getToggleState())
    {
        // The new option goes on before the old one goes off, so the
        // processor sees either the old or the new choice, never another.
        setOption (index, true);
        for (size_t k = 0; k < toggles.size(); ++k)
            if (k != index)
                setOption (k, false);
        if (chosen != static_cast<int> (index))
            sendChangeMessage();
    }
    else if (chosen == static_cast<int> (index))
    {
        // The chosen option was clicked again: it stays on, its parameter untouched.
        toggles[index]->setToggleState (true, juce::dontSendNotification);
    }
    else
    {
        setOption (index, false); // turning an option off never selects it
    }
}

void RadioButtonSet::updateToggleStates (size_t index)
{
    // Only options other than the chosen one go off, and the first goes on only
    // when none is on, so the processor's choice never changes here.
    setOption (index, static_cast<int> (index) == chosenOption());
}

void RadioButtonSet::parameterChanged (size_t index, float value)
{
    const bool on = value >= 0.5f;
    const bool changed = toggles[index]->getToggleState() != on;
    toggles[index]->setToggleState (on, juce::dontSendNotification);
    if (writing || !changed)
        return;
    // A change from the host or a state restore: an option turned on is chosen
    // like a click, and the next layout shows the choice.
    if (on)
        for (size_t k = 0; k < toggles.size(); ++k)
            if (k != index)
                setOption (k, false);
    sendChangeMessage();
}
} // namespace Zorv
