#pragma once

#include "basics/ComponentBase.h"
#include "basics/Sample.h"

#include <type_traits>

namespace Zorv
{
// A stereo component made of one mono component M per channel. M may process
// plain T samples or Mono<T> samples.
template <typename T, typename M>
class StereoComponent : public ComponentBase<Stereo<T>>
{
public:
    M left;
    M right;

    Stereo<T> process (Stereo<T> x) override
    {
        const T l = processChannel (left, x.left);
        const T r = processChannel (right, x.right);
        return {l, r};
    }

    void update() override
    {
        left.update();
        right.update();
    }

    // The pair's own sampleRate stays untouched: only the channels carry the rate.
    // The final update() is virtual so that a subclass can apply shared settings.
    void reset (float newSampleRate) override
    {
        left.reset (newSampleRate);
        right.reset (newSampleRate);
        this->update();
    }

private:
    static T processChannel (M& channel, T x)
    {
        if constexpr (std::is_base_of_v<ComponentBase<Mono<T>>, M>)
            return channel.process (Mono<T>{x}).value;
        else
            return channel.process (x);
    }
};
} // namespace Zorv
