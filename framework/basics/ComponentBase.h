#pragma once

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
} // namespace Zorv
