/*
 * Connects host parameters to the DSP variables their records point at. Construction builds one
 * binding per targeted record, plus one radio binding per radio set, each holding the parameter
 * atomics. pull() compares each atomic with the value last applied and writes only the
 * differences, reporting whether any changed. Records without a target get no binding, so pull
 * never touches them.
 */
#include "core/KvPluginParameterSync.h"

#include "basics/Math.h"
#include "core/Names.h"

#include <cmath>
#include <limits>

namespace Zorv
{
// Each helper sets exactly one target pointer; pull chooses the conversion by whichever pointer is
// non-null.
ParameterSync::ParameterSync (juce::AudioProcessorValueTreeState& state, Plugin& plugin)
{
    const auto floatBinding = [] (float* target)
    {
        Binding b;
        b.floatTarget = target;
        return b;
    };
    const auto boolBinding = [] (bool* target)
    {
        Binding b;
        b.boolTarget = target;
        return b;
    };
    const auto intBinding = [] (int* target)
    {
        Binding b;
        b.intTarget = target;
        return b;
    };

    // The order of state restore: groups, knobs, small knobs, toggles,
    // drop-downs, radio sets, toggle sets.
    for (auto& group : plugin.knobGroups)
        for (auto& knob : group.members)
            if (knob.target != nullptr)
                bind (state, mangleName ("kg", group.name, knob.name), floatBinding (knob.target));
    // Unnamed knobs are spacers with no parameter, matching createParameters.
    for (auto* row : {&plugin.knobs, &plugin.smallKnobs})
        for (auto& knob : *row)
            if (knob.target != nullptr && !knob.name.empty())
                bind (state, spacesToUnderscores (knob.name), floatBinding (knob.target));
    for (auto& toggle : plugin.toggles)
        if (toggle.target != nullptr)
            bind (state, spacesToUnderscores (toggle.name), boolBinding (toggle.target));
    for (auto& choice : plugin.dropDowns)
        if (choice.target != nullptr)
            bind (state, spacesToUnderscores (choice.name), intBinding (choice.target));
    for (auto& set : plugin.radioButtonSets)
    {
        if (set.target == nullptr)
            continue;
        RadioBinding radio;
        radio.target = set.target;
        for (auto& option : set.options)
            if (auto* value = state.getRawParameterValue (mangleName ("rb", set.name, option)))
                radio.options.push_back (value);
        radios.push_back (std::move (radio));
    }
    for (auto& set : plugin.toggleSets)
        for (auto& toggle : set.members)
            if (toggle.target != nullptr)
                bind (state, mangleName ("tg", set.name, toggle.name), boolBinding (toggle.target));
}

// An id with no parameter trips the assertion in debug builds and is silently skipped otherwise.
void ParameterSync::bind (juce::AudioProcessorValueTreeState& state, const std::string& id, Binding binding)
{
    binding.value = state.getRawParameterValue (id);
    jassert (binding.value != nullptr);
    if (binding.value == nullptr)
        return;
    // NaN equals nothing, not even NaN, so the first comparison in pull always differs.
    binding.applied = std::numeric_limits<float>::quiet_NaN(); // the first pull copies every value
    bindings.push_back (binding);
}

bool ParameterSync::pull() noexcept
{
    bool changed = false;
    for (auto& b : bindings)
    {
        const float v = b.value->load (std::memory_order_relaxed);
        // A non-finite value leaves applied unchanged, so it is copied once it becomes finite.
        if (v == b.applied || !std::isfinite (v))
            continue;
        b.applied = v;
        // Bools take any non-zero value as true; ints are converted with a saturating cast, so 2.0
        // becomes 2.
        if (b.floatTarget != nullptr)
            *b.floatTarget = v;
        else if (b.boolTarget != nullptr)
            *b.boolTarget = v != 0.0f;
        else
            *b.intTarget = Math::saturatingCast<int> (v);
        changed = true;
    }
    for (auto& radio : radios)
    {
        // The last option that is on wins: with options 1 and 3 both on, 3 is used. applied starts
        // at -1, so the first pull always writes.
        int index = 0; // the first option when none is on
        for (std::size_t i = 0; i < radio.options.size(); ++i)
            if (radio.options[i]->load (std::memory_order_relaxed) >= 0.5f)
                index = static_cast<int> (i);
        if (index == radio.applied)
            continue;
        radio.applied = index;
        *radio.target = index;
        changed = true;
    }
    return changed;
}
} // namespace Zorv
