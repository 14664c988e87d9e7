#pragma once

#include "core/KvPluginAudioProcessor.h"
#include "ui/LookAndFeels.h"
#include "ui/MeterGroup.h"
#include "ui/Toggle.h"
#include "ui/ToggleSets.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

// The editor of every plug-in of the family, generated from the DSP object's
// records: knob grid, knob groups, small knobs, drop-downs, toggles, sets,
// meters and a title bar with "UI Scale", "Theme" and "Oversampling".
//
// Every control is attached to its host parameter and to nothing else: the
// processor carries parameter values into the DSP object on the audio thread,
// so the editor never writes a DSP variable. What it reads while audio runs
// (peaks, RMS readings, the UI-dirty flag, mono and the knobs' active flags)
// is atomic.
class KvPluginAudioProcessorEditor : public juce::AudioProcessorEditor,
                                     public juce::Timer,
                                     public juce::ComboBox::Listener,
                                     public juce::ChangeListener
{
public:
    explicit KvPluginAudioProcessorEditor (KvPluginAudioProcessor& p);
    ~KvPluginAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    // Meters from the peaks and RMS readings of the last interval, and the
    // relayout the DSP object asked for.
    void timerCallback() override;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    KvPluginAudioProcessor& audioProcessor;
    Zorv::MeterGroup meterGroup;
    // Captions and the title of this editor only, so that editors in different
    // themes keep their own colours.
    juce::LookAndFeel_V4 editorLookAndFeel;
    Zorv::KnobLookAndFeel knobLookAndFeel;
    Zorv::TitleBarLookAndFeel titleBarLookAndFeel;
    std::vector<std::unique_ptr<juce::Slider>> knobSliders;
    std::vector<std::unique_ptr<juce::Label>> knobLabels;
    std::vector<std::unique_ptr<juce::Slider>> smallKnobSliders;
    std::vector<std::unique_ptr<juce::Label>> smallKnobLabels;
    std::vector<std::unique_ptr<juce::Label>> groupTitleLabels;
    std::vector<std::vector<std::unique_ptr<juce::Slider>>> groupSliders;
    std::vector<std::vector<std::unique_ptr<juce::Label>>> groupLabels;
    std::vector<std::unique_ptr<Zorv::Toggle>> toggleControls;
    std::vector<std::unique_ptr<juce::ComboBox>> dropDownBoxes;
    std::vector<std::unique_ptr<juce::Label>> dropDownLabels;
    std::vector<std::unique_ptr<Zorv::RadioButtonSet>> radioSetControls;
    std::vector<std::unique_ptr<juce::Label>> radioSetLabels;
    std::vector<std::unique_ptr<Zorv::ToggleSet>> toggleSetControls;
    std::vector<std::unique_ptr<juce::Label>> toggleSetLabels;
    std::vector<std::unique_ptr<juce::ComboBox>> titleBoxes; // "UI Scale", "Theme", "Oversampling"
    std::vector<std::unique_ptr<juce::Label>> titleLabels;
    std::vector<std::unique_ptr<SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<ButtonAttachment>> buttonAttachments;
    std::vector<std::unique_ptr<ComboBoxAttachment>> comboBoxAttachments;
    std::vector<juce::Rectangle<int>> frameRects;  // drawn as rounded frames
    std::vector<juce::Rectangle<int>> filledRects; // filled dark grey: the title bar
    int editorHeight = 0;                          // at UI scale 100 %
    int editorWidth = 0;
    float uiScale = 1.0f;
    const float titleFontFactor = 0.7f;
    float scaledMargin = 10.0f;
    bool constructed = false;
    juce::Label titleLabel;

private:
    // The title bar and its boxes, in both themes.
    static constexpr juce::uint32 titleBarGrey = 0xff555555;

    std::unique_ptr<juce::Label> _makeLabel (const std::string& name);
    void _initKnob (Zorv::KnobSpec& spec, std::unique_ptr<juce::Slider>& slider);
    void _initKnobGroup (Zorv::KnobGroupSpec& group);
    std::unique_ptr<Zorv::ToggleSet> _makeSmallToggleSet (Zorv::ToggleSetSpec& spec);
    void _initDropDown (Zorv::OptionsSpec& spec, bool titleBar);
    void _initRadioButton (Zorv::OptionsSpec& spec);

    // The knob-grid search; a grid too small for n knobs opens the "Bad Grid
    // Layout" warning and leaves rows and cols at 0.
    void _calcSliderRowsCols (size_t n, size_t& rows, size_t& cols, size_t maxRows, size_t maxCols);
    void _calcEditorSize();
    float _scaleOfSelection() const;

    void _updateUi();
    void _placeTitleBar (juce::Rectangle<int>& area);
    void _placeMeters (juce::Rectangle<int>& area);
    void _placeSetColumn (juce::Rectangle<int>& area);
    void _placeControlRow (juce::Rectangle<int>& area);
    void _placeSmallKnobs (juce::Rectangle<int>& area);
    void _placeKnobGroups (juce::Rectangle<int>& area);
    void _placeGruopKnobColumn (juce::Rectangle<int>& column, size_t count, size_t group, bool second);
    void _placeGroupKnob (juce::Rectangle<int>& column, size_t group, size_t member);
    void _placeKnobGrid (juce::Rectangle<int>& area);

    void _updateTheme();
    void _updateColours();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvPluginAudioProcessorEditor)
};
