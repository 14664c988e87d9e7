#pragma once

// The records a DSP class fills to declare its controls, meters and layout.
// Their pointers are non-owning and point into the DSP object that holds them.

#include "basics/RelaxedAtomic.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Zorv
{
struct KnobSpec
{
    float* target = nullptr;
    std::string name;
    std::string unit;
    float min = 0.0f;
    float max = 1.0f;
    float centre = 0.0f; // value at mid-travel; 0 means linear travel
    bool logScale = false;
    RelaxedAtomic<bool> active = true; // written by update() on the audio thread
    float defaultValue = 0.0f;
};

struct KnobGroupSpec
{
    std::string name;
    std::vector<KnobSpec> members;
};

struct OptionsSpec
{
    int* target = nullptr;
    std::string name;
    std::vector<std::string> options;
    bool hideLabel = false;
    int defaultIndex = 0;
    int radioGroupId = 0;
};

struct ToggleSpec
{
    bool* target = nullptr;
    std::string name;
    bool defaultValue = false;
};

struct ToggleSetSpec
{
    std::string name;
    std::vector<ToggleSpec> members;
};

struct MeterSpec
{
    std::string name;
    float topDb = 0.0f;
    float bottomDb = -36.0f;
    bool gainReduction = false;
    bool showScale = false;
    // Written by update() on the audio thread while the editor's meters read them.
    RelaxedAtomic<float> releaseTime = 0.25f; // seconds
    RelaxedAtomic<float> holdTime = 2.0f;     // seconds
    bool showRms = true;
};

// Lengths are pixels at UI scale 100 %.
struct UiSpec
{
    std::uint32_t foregroundColour = 0xffffffff;
    std::uint32_t backgroundColour = 0xff000000;
    float margin = 10.0f;
    int maxKnobRows = 3;
    int maxKnobColumns = 6;
    float fontSize = 16.0f;
    float labelHeight = 20.0f;
    float controlRowHeight = 45.0f;
    float toggleHeight = 25.0f;
    float sideColumnWidth = 125.0f;
    float knobWidth = 150.0f;
    float knobHeight = 200.0f;
    float smallKnobWidth = 75.0f;
    float smallKnobRowHeight = 115.0f;
    float titleBarHeight = 22.0f;
    int meterDots = 12;
    float meterWidth = 35.0f;
    float refreshRate = 50.0f; // Hz
    float groupColumnWidth = 200.0f;
    float groupColumnExtra = 40.0f;
    float groupKnobSize = 100.0f;
    float groupRowHeight = 130.0f;
    float groupMargin = 10.0f;
    int groupSplitCount = 4;
    bool showMeters = true;
    bool showTitleBar = true;
    bool showSmallKnobs = true;
};
} // namespace Zorv
