#pragma once

#include <atomic>

namespace Zorv
{
// A value shared between the audio and message threads where only the latest
// value matters. Unlike std::atomic it is copyable, so records holding one can
// still be copied while they are being built.
template <typename T>
class RelaxedAtomic
{
public:
    RelaxedAtomic (T initial = T{}) noexcept : value (initial) {}
    RelaxedAtomic (const RelaxedAtomic& other) noexcept : value (other.load()) {}
    RelaxedAtomic& operator= (const RelaxedAtomic& other) noexcept { return *this = other.load(); }
    RelaxedAtomic& operator= (T newValue) noexcept
    {
        value.store (newValue, std::memory_order_relaxed);
        return *this;
    }

    T load() const noexcept { return value.load (std::memory_order_relaxed); }
    operator T () const noexcept { return load(); }

private:
    std::atomic<T> value;
};
} // namespace Zorv
