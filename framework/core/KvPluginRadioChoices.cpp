#include "core/KvPluginRadioChoices.h"

#include "core/Names.h"

namespace Zorv
{
RadioChoices::RadioChoices (juce::AudioProcessorValueTreeState& state, const Plugin& plugin)
{
    for (const auto& record : plugin.radioButtonSets)
    {
        auto set = std::make_unique<Set>();
        for (const auto& option : record.options)
            if (auto* parameter = state.getParameter (mangleName ("rb", record.name, option)))
                set->options.push_back (parameter);
        for (size_t i = 0; i < set->options.size(); ++i)
            if (isOn (*set->options[i]))
                set->latest = static_cast<int> (i);
        sets.push_back (std::move (set));
    }
    for (auto& set : sets)
        for (auto* parameter : set->options)
            parameter->addListener (this);
}

RadioChoices::~RadioChoices()
{
    for (auto& set : sets)
        for (auto* parameter : set->options)
            parameter->removeListener (this);
}

void RadioChoices::write (juce::AudioProcessorParameter& p, bool on)
{
    p.beginChangeGesture();
    p.setValueNotifyingHost (on ? 1.0f : 0.0f);
    p.endChangeGesture();
}

void RadioChoices::beginRestore() noexcept
{
    restoring = true;
}

void RadioChoices::endRestore()
{
    restoring = false;
    for (auto& set : sets)
    {
        int chosen = -1;
        for (size_t i = 0; i < set->options.size(); ++i)
            if (isOn (*set->options[i]))
                chosen = static_cast<int> (i);
        if (chosen >= 0) // none on stays so: the first plays, and the state saves as it came
            choose (*set, chosen);
    }
}

// The new option is on before any other goes off, so a reader never finds
// none on; another thread choosing meanwhile stops this one's writes.
void RadioChoices::choose (Set& set, int option)
{
    set.latest = option;
    auto& chosen = *set.options[static_cast<size_t> (option)];
    if (!isOn (chosen))
        write (chosen, true); // comes back here through the listener
    for (size_t k = 0; k < set.options.size() && set.latest.load() == option; ++k)
        if (static_cast<int> (k) != option && isOn (*set.options[k]))
            write (*set.options[k], false);
}

void RadioChoices::parameterValueChanged (int parameterIndex, float newValue)
{
    // An option turned off changes nothing else: with none on, the first plays.
    if (newValue < 0.5f || restoring.load())
        return;
    for (auto& set : sets)
        for (size_t i = 0; i < set->options.size(); ++i)
            if (set->options[i]->getParameterIndex() == parameterIndex)
            {
                choose (*set, static_cast<int> (i));
                return;
            }
}
} // namespace Zorv
