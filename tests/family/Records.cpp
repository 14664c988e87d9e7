/*
 * Turns a DSP object's records into the flat, ordered list of Parameter entries. Three file-local
 * helpers each append one kind of entry (float, choice or boolean) to a single output vector that
 * parametersOf threads through every loop, so the vector's order is simply the order of those
 * loops. Identifiers come either from spacesToUnderscores on a record's name or from mangleName
 * with a two-letter prefix plus the set and member names.
 */
#include "Records.h"

#include "core/Names.h"

#include <algorithm>

namespace FamilyPlugin
{
namespace
{
// Identifiers are the records' names with spaces as underscores; a nameless
// record is a spacer in the layout and no parameter.
void addKnobs (const std::vector<Zorv::KnobSpec>& knobs, std::vector<Parameter>& out)
{
    for (const auto& knob : knobs)
        if (!knob.name.empty())
            out.push_back (
                {Zorv::spacesToUnderscores (knob.name), Kind::Float, knob.min, knob.max, knob.defaultValue});
}

void addChoice (const std::string& name, const std::vector<std::string>& options, int defaultIndex,
                std::vector<Parameter>& out)
{
    // A choice's range runs over option indices, so seven UI Scale options give min 0, max 6 and
    // default 2.
    out.push_back ({Zorv::spacesToUnderscores (name), Kind::Choice, 0.0f, float (options.size() - 1),
                    float (defaultIndex), options});
}

void addSwitch (const std::string& name, bool on, std::vector<Parameter>& out,
                const std::string& radioSet = {})
{
    // The name is used exactly as given, so callers convert or mangle it first; only radio buttons
    // pass a non-empty radioSet tag.
    out.push_back ({name, Kind::Bool, 0.0f, 1.0f, on ? 1.0f : 0.0f, {}, radioSet});
}
} // namespace

std::vector<Parameter> parametersOf (const Zorv::Plugin& dsp)
{
    std::vector<Parameter> out;
    for (const auto& group : dsp.knobGroups)
        for (const auto& member : group.members)
            out.push_back ({Zorv::mangleName ("kg", group.name, member.name), Kind::Float, member.min,
                            member.max, member.defaultValue});
    addKnobs (dsp.knobs, out);
    addKnobs (dsp.smallKnobs, out);
    for (const auto& toggle : dsp.toggles)
        if (!toggle.name.empty())
            addSwitch (Zorv::spacesToUnderscores (toggle.name), toggle.defaultValue, out);
    for (const auto& dropDown : dsp.dropDowns)
        if (!dropDown.name.empty())
            addChoice (dropDown.name, dropDown.options, dropDown.defaultIndex, out);

    addChoice ("UI Scale", {"50%", "75%", "100%", "125%", "150%", "175%", "200%"}, 2, out);
    addChoice ("Theme", {"Light", "Dark"}, 0, out);
    addChoice ("Oversampling", {"disable", "FIR 2X HQ", "FIR 4X HQ", "FIR 8X HQ"}, 0, out);

    // Each option becomes its own switch tagged with the set's name, and only the one at
    // defaultIndex starts on.
    for (const auto& set : dsp.radioButtonSets)
        for (size_t i = 0; i < set.options.size(); ++i)
            addSwitch (Zorv::mangleName ("rb", set.name, set.options[i]), int (i) == set.defaultIndex, out,
                       set.name);
    for (const auto& set : dsp.toggleSets)
        for (const auto& member : set.members)
            addSwitch (Zorv::mangleName ("tg", set.name, member.name), member.defaultValue, out);

    // A toggle named exactly "Bypass" was already added by the toggle loop, so the fallback is
    // appended only when none exists, keeping one bypass last or among the toggles.
    const bool ownBypass = std::any_of (dsp.toggles.begin(), dsp.toggles.end(),
                                        [] (const auto& toggle) { return toggle.name == "Bypass"; });
    if (!ownBypass)
        addSwitch ("Bypass", false, out);
    return out;
}
} // namespace FamilyPlugin
