/*
 * Moves meter peaks from the audio thread to the editor: blockPeaks collect a block's peaks,
 * publishPeakLevels merges them into the shared slots and sets them back to rest, and
 * takePeakLevel drains a slot. finaliseSpecs takes every record's default from the variable it
 * points at, so it must run after those hold their starting values.
 */
#include "core/Plugin.h"

#include <cmath>

namespace Zorv
{
namespace
{
template <typename Visit>
void forEachKnob (Plugin& p, Visit&& visit)
{
    for (auto& group : p.knobGroups)
        for (auto& knob : group.members)
            visit (knob);
    for (auto& knob : p.knobs)
        visit (knob);
    for (auto& knob : p.smallKnobs)
        visit (knob);
}
} // namespace

Plugin::Plugin()
{
    meters.push_back ({"IN", 0.0f, -36.0f, false, false, 0.25f, 2.0f, true});
    meters.push_back ({"OUT", 0.0f, -36.0f, false, true, 0.25f, 2.0f, true});
}

Plugin::~Plugin() = default;

Stereo<float> Plugin::takePeakLevel (std::size_t meterIndex) noexcept
{
    return peakLevels[meterIndex].exchange (resting (meters[meterIndex].gainReduction));
}

void Plugin::publishPeakLevels() noexcept
{
    // Stops at maxMeters, since the slot and block arrays hold no more.
    for (std::size_t i = 0; i < meters.size() && i < maxMeters; ++i)
    {
        const bool gainReduction = meters[i].gainReduction;
        peakLevels[i].raise (blockPeaks[i], [=] (Stereo<float> held, Stereo<float> x)
                             { return keeps (gainReduction, held, x); });
        // Start the next block at rest so a quiet block cannot publish the last loud peak again.
        blockPeaks[i] = resting (gainReduction);
    }
}

void Plugin::activateParameter (std::string_view name) noexcept
{
    setKnobActive (name, true);
}
void Plugin::deactivateParameter (std::string_view name) noexcept
{
    setKnobActive (name, false);
}

void Plugin::setKnobActive (std::string_view name, bool active) noexcept
{
    // Only the first knob with that name in knobs, then smallKnobs, changes; grouped knobs are not
    // searched, and an unknown name does nothing.
    for (auto* row : {&knobs, &smallKnobs})
        for (auto& knob : *row)
            if (knob.name == name)
            {
                knob.active = active;
                uiDirty = true;
                return;
            }
}

void Plugin::finaliseSpecs()
{
    forEachKnob (*this,
                 [] (KnobSpec& knob)
                 {
                     if (knob.target != nullptr)
                         knob.defaultValue = *knob.target;
                     // Geometric mean: min 20 and max 20000 give a centre of about 632.
                     if (knob.logScale)
                         knob.centre = std::sqrt (knob.min * knob.max);
                 });
    for (auto& toggle : toggles)
        if (toggle.target != nullptr)
            toggle.defaultValue = *toggle.target;
    for (auto* choices : {&dropDowns, &radioButtonSets})
        for (auto& choice : *choices)
            if (choice.target != nullptr)
                choice.defaultIndex = *choice.target;
    for (auto& set : toggleSets)
        for (auto& toggle : set.members)
            if (toggle.target != nullptr)
                toggle.defaultValue = *toggle.target;
    for (std::size_t i = 0; i < meters.size() && i < maxMeters; ++i)
    {
        takePeakLevel (i); // a gain-reduction slot rests at unity, a level slot at 0
        blockPeaks[i] = resting (meters[i].gainReduction);
    }
    // Set last, once every default and meter slot is in place.
    ready = true;
}
} // namespace Zorv
