#pragma once

#include "basics/Sample.h"

#include <cstddef>

namespace Zorv
{
// Root of every DSP component on sample type T (float, Mono<float> or Stereo<float>).
// Components are held by value as members, so the destructor is protected and
// non-virtual: nothing is ever deleted through this base.
template <typename T>
class ComponentBase
{
public:
    float sampleRate = 1.0f;

    virtual T process (T x) = 0;
    virtual void update() {}
    virtual void reset (float newSampleRate)
    {
        sampleRate = newSampleRate;
        update();
    }

protected:
    ComponentBase() = default;
    ComponentBase (const ComponentBase&) = default;
    ComponentBase& operator= (const ComponentBase&) = default;
    ~ComponentBase() = default;
};

// A stereo component's process() over samples 0 .. n - 1 in place, called as
// Component's own so that it needs no virtual call and can be inlined.
template <typename Component>
[[gnu::always_inline]] inline void processEachSample (Component& component, float* left, float* right,
                                                      std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
    {
        const auto y = component.Component::process (Stereo<float>{left[i], right[i]});
        left[i] = y.left;
        right[i] = y.right;
    }
}
} // namespace Zorv
