/*
 * Builds the editor from the plug-in's records. Each record gets a control, named with the
 * record's name with spaces turned to underscores, or mangled for groups and sets, and that name
 * is also the parameter ID its attachment binds to. The constructor sizes the editor at 100 % and
 * scales it by the "UI Scale" choice. Once `constructed` is set, it runs the first layout. From
 * then on a timer feeds the meters and runs the layout again whenever the plug-in raises
 * `uiDirty`. Title-bar boxes report to `comboBoxChanged`, and toggle and radio sets report to
 * `changeListenerCallback`.
 */
#include "ui/KvPluginAudioProcessorEditor.h"

#include "basics/Sample.h"
#include "core/Names.h"

#include <cmath>

namespace
{
// These are opaque black and white in ARGB. The theme switch only acts on a plug-in whose colours
// are both one of these two.
constexpr std::uint32_t black = 0xff000000u;
constexpr std::uint32_t white = 0xffffffffu;
} // namespace

// The processor's editor is made here, where the editor is known, so that the
// processor does not depend on the editor.
juce::AudioProcessorEditor* KvPluginAudioProcessor::createEditor()
{
    return new KvPluginAudioProcessorEditor (*this);
}

bool KvPluginAudioProcessor::hasEditor() const
{
    return true;
}

KvPluginAudioProcessorEditor::KvPluginAudioProcessorEditor (KvPluginAudioProcessor& p)
    : juce::AudioProcessorEditor (p), audioProcessor (p), meterGroup (p.plugin.uiSpec, p.plugin.meters)
{
    auto& plugin = audioProcessor.plugin;
    // The look-and-feel colours are set before any child exists, so every child made below starts
    // with them.
    setLookAndFeel (&editorLookAndFeel);
    _updateColours();

    // Every record gets a label, spacers included. `_initKnob` decides whether the slider is shown
    // and attached.
    const auto makeKnobRow = [this] (std::vector<Zorv::KnobSpec>& records, auto& sliders, auto& labels)
    {
        for (auto& record : records)
        {
            const auto id = Zorv::spacesToUnderscores (record.name);
            auto slider = std::make_unique<juce::Slider> (id);
            labels.push_back (_makeLabel (id));
            _initKnob (record, slider);
            sliders.push_back (std::move (slider));
        }
    };
    makeKnobRow (plugin.knobs, knobSliders, knobLabels);
    makeKnobRow (plugin.smallKnobs, smallKnobSliders, smallKnobLabels);
    for (auto& group : plugin.knobGroups)
        _initKnobGroup (group);

    for (auto& record : plugin.toggles)
    {
        const auto id = Zorv::spacesToUnderscores (record.name);
        auto toggle = std::make_unique<Zorv::Toggle> (id);
        // A toggle with no target is neither shown, labelled nor attached.
        if (record.target != nullptr)
        {
            addAndMakeVisible (*toggle);
            toggle->setClickingTogglesState (true);
            toggle->setButtonText (record.name);
            buttonAttachments.push_back (
                std::make_unique<ButtonAttachment> (audioProcessor.valueTreeState, id, *toggle));
        }
        toggleControls.push_back (std::move (toggle)); // a toggle without target keeps its cell
    }

    for (auto& record : plugin.toggleSets)
    {
        auto set = _makeSmallToggleSet (record);
        // Member j of the record is bound to `set->toggles[j]`, so the set must hold its toggles
        // in the record's member order.
        for (size_t j = 0; j < record.members.size(); ++j)
            buttonAttachments.push_back (std::make_unique<ButtonAttachment> (
                audioProcessor.valueTreeState, Zorv::mangleName ("tg", record.name, record.members[j].name),
                *set->toggles[j]));
        toggleSetControls.push_back (std::move (set));
        toggleSetLabels.push_back (_makeLabel (record.name));
    }

    for (auto& record : plugin.dropDowns)
        _initDropDown (record, false);
    for (auto& record : plugin.radioButtonSets)
        _initRadioButton (record);
    // The title-bar boxes are stored in `uiOptions` order. Index 0 is read as the UI scale and
    // index 1 as the theme.
    for (auto& record : audioProcessor.uiOptions)
        _initDropDown (record, true);

    titleLabel.setText (audioProcessor.getName() + " " + ZORV_VERSION, juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::right);
    addAndMakeVisible (titleLabel);

    // The size is computed unscaled, then multiplied by the scale. `_scaleOfSelection` reads
    // `titleBoxes[0]`, so at least one UI option must exist.
    _calcEditorSize();
    uiScale = _scaleOfSelection();
    setBounds (getX(), getY(), static_cast<int> (float (editorWidth) * uiScale),
               static_cast<int> (float (editorHeight) * uiScale));

    _updateTheme();
    addAndMakeVisible (meterGroup);

    // The refresh rate is in hertz: 30 gives a 33 ms interval. Zero or a negative rate leaves the
    // meters and relayout without a timer.
    const int rate = static_cast<int> (plugin.uiSpec.refreshRate);
    if (rate > 0)
        startTimer (1000 / rate);
    else
        stopTimer();

    // Until this flag is set, `resized` and `_updateTheme` skip the layout. This constructor then
    // runs the layout once, itself.
    constructed = true;
    _updateUi();
}

KvPluginAudioProcessorEditor::~KvPluginAudioProcessorEditor()
{
    // The timer is stopped first so that no tick runs during teardown. The look-and-feel is
    // cleared so the component holds no pointer to the member look-and-feel when that member is
    // destroyed.
    stopTimer();
    setLookAndFeel (nullptr);
}

std::unique_ptr<juce::Label> KvPluginAudioProcessorEditor::_makeLabel (const std::string& name)
{
    auto label = std::make_unique<juce::Label> (name);
    // The component name keeps the underscores, while the visible text shows spaces.
    label->setText (juce::String (name).replaceCharacter ('_', ' '), juce::dontSendNotification);
    label->setJustificationType (juce::Justification::centred);
    addAndMakeVisible (*label);
    return label;
}

void KvPluginAudioProcessorEditor::_initKnob (Zorv::KnobSpec& spec, std::unique_ptr<juce::Slider>& slider)
{
    if (spec.target == nullptr)
        return; // a spacer: invisible and unattached, it still takes its cell
    slider->setLookAndFeel (&knobLookAndFeel);
    slider->setTextValueSuffix (spec.unit);
    slider->setSliderStyle (juce::Slider::Rotary);
    addAndMakeVisible (*slider);
    sliderAttachments.push_back (
        std::make_unique<SliderAttachment> (audioProcessor.valueTreeState, slider->getName(), *slider));
    // The knob travels continuously over the record's range; the parameter
    // keeps its own step and gives the value box its text.
    slider->setRange (spec.min, spec.max, 0.0);
    // JUCE's skew maps the slider's position p to min + (max − min) · p^(1/s). Solving for the
    // centre at p = 0.5 gives s = log 0.5 / log((centre − min) / (max − min)). For min 20, max
    // 20000 and centre 1000, the ratio is 0.049 and s ≈ 0.23. A centre of 0 means no skew.
    if (spec.centre != 0.0f)
        slider->setSkewFactor (
            std::log (0.5) / std::log ((double (spec.centre) - spec.min) / (double (spec.max) - spec.min)),
            false);
}

void KvPluginAudioProcessorEditor::_initKnobGroup (Zorv::KnobGroupSpec& group)
{
    // Each group gets one inner vector of sliders and one of labels, so the layout can index them
    // as [group][member].
    groupSliders.emplace_back();
    groupLabels.emplace_back();
    groupTitleLabels.push_back (_makeLabel (group.name));
    for (auto& member : group.members)
    {
        // The "kg" mangled name is also the parameter ID that `_initKnob`'s attachment uses.
        auto slider = std::make_unique<juce::Slider> (Zorv::mangleName ("kg", group.name, member.name));
        groupLabels.back().push_back (_makeLabel (member.name));
        _initKnob (member, slider);
        groupSliders.back().push_back (std::move (slider));
    }
}

std::unique_ptr<Zorv::ToggleSet> KvPluginAudioProcessorEditor::_makeSmallToggleSet (Zorv::ToggleSetSpec& spec)
{
    auto set = std::make_unique<Zorv::ToggleSet> (spec, audioProcessor.plugin.uiSpec);
    set->setTitle (spec.name);
    set->setName (spec.name);
    // The editor only marks the UI dirty when a set broadcasts. The set's values reach the
    // processor through the parameters.
    set->addChangeListener (this);
    addAndMakeVisible (*set);
    return set;
}

void KvPluginAudioProcessorEditor::_initRadioButton (Zorv::OptionsSpec& spec)
{
    auto set = std::make_unique<Zorv::RadioButtonSet> (spec, audioProcessor.plugin.uiSpec,
                                                       audioProcessor.valueTreeState);
    set->setTitle (spec.name);
    set->setName (spec.name);
    set->addChangeListener (this);
    addAndMakeVisible (*set);
    radioSetControls.push_back (std::move (set));
    radioSetLabels.push_back (_makeLabel (spec.name));
}

void KvPluginAudioProcessorEditor::_initDropDown (Zorv::OptionsSpec& spec, bool titleBar)
{
    auto box = std::make_unique<juce::ComboBox>();
    box->setTitle (spec.name);
    // Item IDs are the option index plus 1, matching the ID the ComboBoxAttachment selects for a
    // choice index. An empty option is skipped but still uses up its ID.
    for (size_t i = 0; i < spec.options.size(); ++i)
        if (!spec.options[i].empty())
            box->addItem (spec.options[i], static_cast<int> (i) + 1);
    box->setLookAndFeel (&titleBarLookAndFeel);
    box->setName (spec.name);
    if (titleBar)
        box->addListener (this); // the title bar's choices act on the editor itself
    // The default choice is the third item. For the scale box this is ID 3, which is 100 %. The
    // attachment created below may then select the parameter's stored value instead.
    if (box->getNumItems() > 2)
        box->setSelectedItemIndex (2, juce::dontSendNotification);
    addAndMakeVisible (*box);
    auto caption = _makeLabel (spec.name);
    comboBoxAttachments.push_back (std::make_unique<ComboBoxAttachment> (
        audioProcessor.valueTreeState, Zorv::spacesToUnderscores (spec.name), *box));
    if (titleBar)
    {
        box->setColour (juce::ComboBox::backgroundColourId, juce::Colour (titleBarGrey));
        box->setColour (juce::ComboBox::textColourId, juce::Colours::white);
        titleBoxes.push_back (std::move (box));
        titleLabels.push_back (std::move (caption));
    }
    else
    {
        dropDownBoxes.push_back (std::move (box));
        dropDownLabels.push_back (std::move (caption));
    }
}

float KvPluginAudioProcessorEditor::_scaleOfSelection() const
{
    // ID 1 gives 0.5, ID 3 gives 1.0 and ID 5 gives 1.5: a quarter step per ID. With nothing
    // selected, the ID is 0, which gives 0.25.
    return float (titleBoxes[0]->getSelectedId() - 1) * 0.25f + 0.5f;
}

//==============================================================================
void KvPluginAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Only the sets broadcast to the editor; the processor applies their
    // parameters, and the next tick lays the editor out again.
    audioProcessor.plugin.uiDirty = true;
}

void KvPluginAudioProcessorEditor::comboBoxChanged (juce::ComboBox* box)
{
    // With fewer than three title-bar options, this method never acts.
    if (titleBoxes.size() < 3)
        return; // still under construction, which applies the choices itself
    if (box == titleBoxes[0].get())
    {
        // Changing the bounds calls `resized`, which lays the editor out again at the new scale.
        // The oversampling box needs no case here, as its attachment carries the choice.
        uiScale = _scaleOfSelection();
        setBounds (getX(), getY(), static_cast<int> (float (editorWidth) * uiScale),
                   static_cast<int> (float (editorHeight) * uiScale));
    }
    else if (box == titleBoxes[1].get())
    {
        _updateTheme();
    }
}

void KvPluginAudioProcessorEditor::timerCallback()
{
    auto& plugin = audioProcessor.plugin;
    // A meter past the plug-in's meter count or `maxMeters` shows zero peaks. Only the first two
    // meters get RMS readings. Non-finite readings show as zero.
    for (size_t i = 0; i < meterGroup.meters.size(); ++i)
    {
        Zorv::Stereo<float> peak{0.0f, 0.0f};
        if (i < plugin.meters.size() && i < Zorv::Plugin::maxMeters)
        {
            const auto taken = plugin.takePeakLevel (i);
            peak = {Zorv::finiteOrZero (taken.left), Zorv::finiteOrZero (taken.right)};
        }
        Zorv::Stereo<float> rms{0.0f, 0.0f};
        if (i < 2)
            rms = {Zorv::finiteOrZero (plugin.rmsSensors[i].left.currentRms()),
                   Zorv::finiteOrZero (plugin.rmsSensors[i].right.currentRms())};
        meterGroup.meters[i]->refresh (peak, rms);
    }
    // Taken before the pass, so a request raised during it is served next tick.
    if (plugin.uiDirty.exchange (false))
        _updateUi();
}

//==============================================================================
void KvPluginAudioProcessorEditor::_updateTheme()
{
    auto& ui = audioProcessor.plugin.uiSpec;
    const auto blackOrWhite = [] (std::uint32_t c) { return c == black || c == white; };
    // A plug-in with its own colours keeps them and ignores the theme box. When the theme does
    // apply, the chosen colours are written into the plug-in's `uiSpec`, so every later read sees
    // the theme.
    if (!blackOrWhite (ui.backgroundColour) || !blackOrWhite (ui.foregroundColour))
        return; // a plug-in with colours of its own keeps them
    // The theme box's IDs are 1 for Light and 2 for Dark. Any other ID leaves the colours as they
    // are.
    switch (titleBoxes[1]->getSelectedId())
    {
        case 1: // Light
            ui.foregroundColour = black;
            ui.backgroundColour = white;
            break;
        case 2: // Dark
            ui.foregroundColour = white;
            ui.backgroundColour = black;
            break;
        default:
            break;
    }
    _updateColours();
    // During construction the layout is skipped here, because the constructor runs it at its end.
    if (constructed)
        _updateUi();
}

void KvPluginAudioProcessorEditor::_updateColours()
{
    const auto& ui = audioProcessor.plugin.uiSpec;
    const juce::Colour fg (ui.foregroundColour);
    const juce::Colour bg (ui.backgroundColour);
    knobLookAndFeel.fillColour = bg;
    knobLookAndFeel.outlineColour = fg;
    knobLookAndFeel.setColour (juce::Slider::textBoxBackgroundColourId, bg);
    knobLookAndFeel.setColour (juce::Slider::textBoxTextColourId, fg);
    editorLookAndFeel.setColour (juce::Label::textColourId, fg);

    // The value boxes take their colours when they are rebuilt.
    for (auto* sliders : {&knobSliders, &smallKnobSliders})
        for (auto& slider : *sliders)
            slider->sendLookAndFeelChange();
    for (auto& group : groupSliders)
        for (auto& slider : group)
            slider->sendLookAndFeelChange();
}
