#pragma once

#include "core/Specs.h"
#include "ui/Toggle.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace Zorv
{
// A column of toggles that tells its listeners when the user changes it.
class ToggleSetBase : public juce::Component, public juce::ChangeBroadcaster
{
public:
    explicit ToggleSetBase (UiSpec& uiSpec);

    // Places the toggles top to bottom, one toggleHeight row each.
    void resized() override;

    std::vector<std::unique_ptr<Toggle>> toggles;
    UiSpec* uiSpec;
    float uiScale = 1.0f;

protected:
    Toggle& addToggle (const std::string& name);

    // Called for every toggle after the column layout placed it.
    virtual void updateToggleStates (size_t) {}
};

// Independent toggles; their parameters follow them through the editor's
// button attachments.
class ToggleSet : public ToggleSetBase
{
public:
    ToggleSet (const ToggleSetSpec& spec, UiSpec& uiSpec);
};

// Mutually exclusive toggles over the "rb" parameters of one radio-button
// record. The processor keeps those parameters exclusive and plays the last
// one that is on (the first when none is); the set shows that choice and
// writes only a user's choice, so no layout pass can change what plays.
class RadioButtonSet : public ToggleSetBase
{
public:
    RadioButtonSet (const OptionsSpec& spec, UiSpec& uiSpec, juce::AudioProcessorValueTreeState& parameters);

    // The option the processor plays: the last one that is on, else the first.
    int chosenOption() const;

protected:
    void updateToggleStates (size_t index) override;

private:
    bool isOn (size_t index) const;
    bool showChoice(); // true when the choice shown moved
    void toggleClicked (size_t index);
    void parameterChanged();

    std::vector<juce::RangedAudioParameter*> parameters; // null where no parameter exists
    std::vector<std::unique_ptr<juce::ParameterAttachment>> attachments;
    bool writing = false; // the set's own parameter writes, which need no relayout
    int shown = -1;
};
} // namespace Zorv
